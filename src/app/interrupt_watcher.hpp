// Turns the interrupt signal (SIGINT) into a Qt signal on the GUI thread. The
// signal handler itself only passes the news on; whatever the program does
// about it runs later in the event loop. While no watcher lives, SIGINT has its
// default effect. At most one watcher may live at a time.
#pragma once

#include <QObject>
#include <memory>

namespace app {

class InterruptWatcher : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatcher(QObject* parent);
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;
    InterruptWatcher(InterruptWatcher&&) = delete;
    InterruptWatcher& operator=(InterruptWatcher&&) = delete;
    ~InterruptWatcher() override;

Q_SIGNALS:
    void interrupted();

private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

}  // namespace app
