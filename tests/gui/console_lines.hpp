// The lines of a console as the user sees them: text, colour and underline.
#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <string>
#include <vector>

namespace gui_test {

// How one shown line looks: its text, colour and underline.
struct Shown {
    std::string text;
    QColor colour;  // invalid when the line has no colour of its own
    bool underlined = false;
};

inline std::vector<Shown> shown_lines(const QPlainTextEdit& text_area) {
    std::vector<Shown> lines;
    for (QTextBlock block = text_area.document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty() && !block.next().isValid()) {
            break;  // the empty block after the last "\n"
        }
        const QTextCharFormat format = block.begin().fragment().charFormat();
        lines.push_back({block.text().toStdString(),
                         format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor(),
                         format.fontUnderline()});
    }
    return lines;
}

}  // namespace gui_test
