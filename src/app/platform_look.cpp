/*
 * Applies what platform::window_look asks for to the whole application: a named Qt style, and font
 * families put in front of the current font's family. An empty style or family list leaves that
 * part as it is.
 */
#include "app/platform_look.hpp"

#include <QApplication>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QStyleFactory>

#include "platform/window_look.hpp"

namespace app {

namespace {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void use_platform_look() {
    const platform::WindowLook look = platform::window_look();
    if (!look.style.empty()) {
        // An unknown style name makes the factory return null, and the current style then stays.
        if (QStyle* style = QStyleFactory::create(to_qstring(look.style))) {
            QApplication::setStyle(style);
        }
    }
    if (!look.font_families.empty()) {
        QFont font = QApplication::font();
        QStringList families;
        for (const std::string_view family : look.font_families) {
            families.append(to_qstring(family));
        }
        // The current family goes last, so Qt falls back to it for any character that none of the
        // listed families can show.
        families.append(font.family());
        font.setFamilies(families);
        QApplication::setFont(font);
    }
}

}  // namespace app
