// Turns the interrupt signal (SIGINT) into a Qt signal on the GUI thread. The
// signal handler itself only passes the news on; whatever the program does
// about it runs later in the event loop. When the watcher goes, SIGINT has the
// effect it had before (its default, or an InterruptHold's). At most one watcher
// may live at a time.
#pragma once

#include <QObject>
#include <memory>

namespace app {

// While it lives, SIGINT (on Windows the console's Control+C and Control+Break; closing
// the console waits for the process to end itself) does nothing; then the earlier effect
// comes back. A job that outlives its window holds the interrupt so that a second
// Control+C cannot kill it half-way through a file.
// Create it before any watcher and let it go after the last one.
class InterruptHold {
public:
    InterruptHold();
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;
    InterruptHold(InterruptHold&&) = delete;
    InterruptHold& operator=(InterruptHold&&) = delete;
    ~InterruptHold();

private:
#ifndef _WIN32
    void (*previous_)(int);
#endif
};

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
