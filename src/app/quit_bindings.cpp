/*
 * Ties three quit routes to one callback: a close event on the window (caught by the event
 * filter), Control+Q while the window is active, and an InterruptWatcher's signal. All three call
 * `quit_`, so they behave alike.
 */
#include "app/quit_bindings.hpp"

#include <QEvent>
#include <QKeySequence>
#include <QWidget>
#include <utility>

#include "app/interrupt_watcher.hpp"

namespace app {

QuitBindings::QuitBindings(QWidget& root, std::function<void()> quit)
    : QObject(&root), root_(root), quit_(std::move(quit)) {
    root_.installEventFilter(this);

    shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &root_);
    shortcut_->setContext(Qt::WindowShortcut);
    connect(shortcut_, &QShortcut::activated, this, [this] { quit_(); });

    // The watcher is this object's child and is destroyed with it, which puts SIGINT back. Only
    // one set of bindings may exist at a time, because only one watcher may.
    auto* watcher = new InterruptWatcher(this);
    connect(watcher, &InterruptWatcher::interrupted, this, [this] { quit_(); });
}

QuitBindings::~QuitBindings() {
    delete shortcut_.data();
}

bool QuitBindings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &root_ && event->type() == QEvent::Close) {
        quit_();
        // The close is consumed so the window does not close itself; `quit_` decides what happens
        // to it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace app
