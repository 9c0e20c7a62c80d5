// A read-only text area with a vertical scroll bar that asks for a given number
// of lines of height in the system's fixed-width font. The user can scroll and
// select its text but cannot change it.
#pragma once

#include <QPlainTextEdit>

namespace status {

class ScrolledText : public QPlainTextEdit {
    Q_OBJECT
public:
    ScrolledText(int lines, QWidget* parent);

    int lines() const { return lines_; }
    QSize sizeHint() const override;

private:
    int lines_;
};

}  // namespace status
