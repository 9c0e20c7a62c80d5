/*
 * Sets up a read-only, fixed-font text area with a scroll bar always on, whose preferred height
 * fits its line count.
 */
#include "status/scrolled_text.hpp"

#include <QFontDatabase>
#include <QTextDocument>

namespace status {

ScrolledText::ScrolledText(int lines, QWidget* parent) : QPlainTextEdit(parent), lines_(lines) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setReadOnly(true);
    // Read-only alone would drop keyboard selection; copying a line must still work.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize ScrolledText::sizeHint() const {
    const QSize base = QPlainTextEdit::sizeHint();
    const auto document_margin = static_cast<int>(document()->documentMargin());
    // The height is line spacing times the line count, plus the frame and the document margin at
    // the top and at the bottom. Example: 12 lines of 15 pixels, a 1-pixel frame and a 4-pixel
    // margin give 180 + 10 = 190. The width stays the base class's.
    const int height = lines_ * fontMetrics().lineSpacing() + 2 * (frameWidth() + document_margin);
    return {base.width(), height};
}

}  // namespace status
