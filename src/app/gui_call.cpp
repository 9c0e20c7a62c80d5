#include "app/gui_call.hpp"

#include <QMetaObject>
#include <QThread>

namespace app {

GuiCall::GuiCall() : shared_(std::make_shared<Shared>()) {}

GuiCall::~GuiCall() {
    close();
}

bool GuiCall::run(const std::function<void()>& request) {
    if (QThread::currentThread() == receiver_.thread()) {
        // Waiting for ourselves would never end.
        if (is_closed()) {
            return false;
        }
        request();
        return true;
    }
    {
        const std::scoped_lock lock(shared_->mutex);
        if (shared_->closed) {
            return false;
        }
    }
    // The request's own state outlives this call: the GUI thread may look at it after we stopped waiting.
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        &receiver_,
        [shared = shared_, done, request] {
            {
                const std::scoped_lock lock(shared->mutex);
                if (shared->closed) {
                    return;
                }
            }
            // `close` runs on this thread too, so the window cannot go while the request runs.
            request();
            {
                const std::scoped_lock lock(shared->mutex);
                *done = true;
            }
            shared->answered.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(shared_->mutex);
    shared_->answered.wait(lock, [&] { return *done || shared_->closed; });
    return *done;
}

void GuiCall::close() {
    {
        const std::scoped_lock lock(shared_->mutex);
        shared_->closed = true;
    }
    shared_->answered.notify_all();
}

bool GuiCall::is_closed() const {
    const std::scoped_lock lock(shared_->mutex);
    return shared_->closed;
}

}  // namespace app
