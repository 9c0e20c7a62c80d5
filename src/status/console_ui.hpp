// The status console of a progress page: shows the program logger's records,
// one coloured line each. Records arrive from any thread through `log_queue`
// and are shown on the GUI thread, at most about 100 ms after they were logged.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "logging/logging.hpp"
#include "logging/program_logging.hpp"
#include "status/log_queue.hpp"
#include "status/queue_handler.hpp"
#include "status/scrolled_text.hpp"

namespace status {

inline constexpr int poll_interval_ms = 100;
inline constexpr int console_lines = 12;

class ConsoleUi : public QObject {
    Q_OBJECT
public:
    // Builds the console below what `frame` already holds and attaches it to `logger`.
    // The console belongs to `frame` and detaches itself when the frame goes.
    explicit ConsoleUi(QWidget& frame, logging::Logger& logger = logging::program_logger());
    ConsoleUi(const ConsoleUi&) = delete;
    ConsoleUi& operator=(const ConsoleUi&) = delete;
    ConsoleUi(ConsoleUi&&) = delete;
    ConsoleUi& operator=(ConsoleUi&&) = delete;
    ~ConsoleUi() override;

    // GUI thread only.
    void display(const logging::Record& record);
    // Shows every waiting record; the poll timer calls it every 100 ms.
    void poll_log_queue();

    QPointer<QWidget> frame;
    QPointer<ScrolledText> scrolled_text;
    const std::shared_ptr<LogQueue> log_queue;
    const std::shared_ptr<QueueHandler> queue_handler;

private:
    logging::Logger& logger_;
    std::map<std::string, QTextCharFormat, std::less<>> tags_;
    QTimer poll_timer_;
};

}  // namespace status
