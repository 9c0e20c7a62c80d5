/*
 * Builds the console's text area under the frame's widgets, maps each level name to a text colour,
 * and attaches a queue handler to the logger. Logging threads then only push records onto the
 * shared queue. A 100 ms timer on the GUI thread drains the queue and appends each record as a
 * coloured line, scrolling to the end. The destructor detaches the handler.
 */
#include "status/console_ui.hpp"

#include <QBoxLayout>
#include <QColor>
#include <QScrollBar>
#include <QTextCursor>

namespace status {
namespace {

QTextCharFormat foreground(const char* colour_name, bool underline = false) {
    QTextCharFormat format;
    // Named colours as in a web page: "green" is #008000, not the bright Qt::green.
    format.setForeground(QColor(QString::fromLatin1(colour_name)));
    if (underline) {
        format.setFontUnderline(true);
    }
    return format;
}

// Uses the frame's box layout when it has one, so the console stacks below its widgets; otherwise
// a new vertical layout is made with the frame as its parent.
QBoxLayout& stacking_layout(QWidget& frame) {
    if (auto* box = qobject_cast<QBoxLayout*>(frame.layout())) {
        return *box;
    }
    return *new QVBoxLayout(&frame);
}

}  // namespace

ConsoleUi::ConsoleUi(QWidget& frame, logging::Logger& logger)
    : QObject(&frame),
      frame(&frame),
      log_queue(std::make_shared<LogQueue>()),
      queue_handler(std::make_shared<QueueHandler>(log_queue)),
      logger_(logger) {
    // The frame owns the text area; scrolled_text is a QPointer, so display sees null once the
    // widget has been deleted and drops records from then on.
    scrolled_text = new ScrolledText(console_lines, &frame);
    // Stretch 1 gives the console the spare height of the layout.
    stacking_layout(frame).addWidget(scrolled_text, 1);

    tags_.emplace("INFO", foreground("black"));
    tags_.emplace("GOOD", foreground("green"));
    tags_.emplace("DEBUG", foreground("gray"));
    tags_.emplace("WARNING", foreground("orange"));
    tags_.emplace("ERROR", foreground("red"));
    tags_.emplace("CRITICAL", foreground("red", true));

    // The queued records are unformatted; display asks this same handler to format them, so the
    // text is made on the GUI thread.
    queue_handler->set_formatter(logging::format_message);
    logger_.add_handler(queue_handler);

    poll_timer_.setInterval(poll_interval_ms);
    connect(&poll_timer_, &QTimer::timeout, this, &ConsoleUi::poll_log_queue);
    poll_timer_.start();
}

ConsoleUi::~ConsoleUi() {
    // Once this returns no thread is inside the handler: the logger dispatches under the same lock.
    logger_.remove_handler(queue_handler);
}

void ConsoleUi::display(const logging::Record& record) {
    if (scrolled_text == nullptr) {
        return;
    }
    const std::string text = queue_handler->format(record) + "\n";
    // A level name with no tag is written in the default format.
    const auto tag = tags_.find(record.level_name);
    QTextCursor cursor(scrolled_text->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromStdString(text), tag != tags_.end() ? tag->second : QTextCharFormat());
    // Scrolling to the maximum after each line keeps the newest record in view.
    scrolled_text->verticalScrollBar()->setValue(scrolled_text->verticalScrollBar()->maximum());
}

void ConsoleUi::poll_log_queue() {
    // Drains until empty, so a burst logged between two ticks is all shown at the next tick.
    while (auto record = log_queue->get_nowait()) {
        display(*record);
    }
}

}  // namespace status
