// The main window's size and place, as the text "WIDTHxHEIGHT+X+Y".
#pragma once

#include <QSize>
#include <QString>
#include <QStringView>

class QWidget;

namespace app {

inline constexpr int window_width = 450;
inline constexpr int window_height = 250;

// The window centred on a screen of `screen` size, halves cut toward zero
// ("450x250+735+415" on 1920 x 1080).
QString window_geometry(QSize screen);

// Sizes and places `window` by such a text; false, leaving the window alone,
// when the text is not one.
bool apply_geometry(QWidget& window, QStringView geometry);

}  // namespace app
