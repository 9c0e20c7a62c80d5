// Lets another thread have the GUI thread carry out a request and wait for it.
//
// A blocking call into an event loop that has ended would never return, so the
// window tells the helper when it goes (`close`): from then on every request,
// waiting or new, is answered "gone" at once and is never carried out.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace app {

class GuiCall {
public:
    // Built on the GUI thread, which carries out the requests.
    GuiCall();
    GuiCall(const GuiCall&) = delete;
    GuiCall& operator=(const GuiCall&) = delete;
    GuiCall(GuiCall&&) = delete;
    GuiCall& operator=(GuiCall&&) = delete;
    ~GuiCall();

    // Runs `request` on the GUI thread and waits until it has run: true. False,
    // without running it, when the window has gone.
    bool run(const std::function<void()>& request);

    template <typename T>
    std::optional<T> call(const std::function<T()>& request) {
        std::optional<T> result;
        if (!run([&result, &request] { result = request(); })) {
            return std::nullopt;
        }
        return result;
    }

    // GUI thread: the window has gone.
    void close();
    bool is_closed() const;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        bool closed = false;
    };
    std::shared_ptr<Shared> shared_;
    QObject receiver_;
};

}  // namespace app
