// What the window should look like where the platform asks for more than Qt's
// defaults. Only names: the window program applies them with Qt.
#pragma once

#include <span>
#include <string_view>

namespace platform {

struct WindowLook {
    std::string_view style;                           // a Qt style's name; empty for Qt's default
    std::span<const std::string_view> font_families;  // tried before the default font's own family
};

// On Windows: Qt's Windows style and the Chinese UI fonts (the system's message
// font draws Chinese through fallbacks). Elsewhere nothing.
WindowLook window_look() noexcept;

}  // namespace platform
