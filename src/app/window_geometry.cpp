/*
 * Builds and reads the "WIDTHxHEIGHT+X+Y" text. window_geometry centres the fixed window size on a
 * screen. apply_geometry turns such a text back into a resize and a move.
 */
#include "app/window_geometry.hpp"

#include <QRegularExpression>
#include <QWidget>

namespace app {

QString window_geometry(QSize screen) {
    // Integer division truncates toward zero, as the placement asks.
    const int x = (screen.width() - window_width) / 2;
    const int y = (screen.height() - window_height) / 2;
    return QString::asprintf("%dx%d+%d+%d", window_width, window_height, x, y);
}

bool apply_geometry(QWidget& window, QStringView geometry) {
    // Width and height are bare digits, while the offsets may be negative. A screen 400 wide gives
    // (400-450)/2 = -25, so the text is "450x250+-25+…".
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$"));
    const auto match = pattern.match(geometry);
    if (!match.hasMatch()) {
        return false;
    }
    window.resize(match.capturedView(1).toInt(), match.capturedView(2).toInt());
    window.move(match.capturedView(3).toInt(), match.capturedView(4).toInt());
    return true;
}

}  // namespace app
