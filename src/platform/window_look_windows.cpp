/*
 * On Windows the look names Qt's windowsvista style and two Chinese UI font families, in the order
 * listed.
 */
#include <array>

#include "platform/window_look.hpp"

namespace platform {

namespace {

// Static storage, so the span that window_look returns stays valid for the whole program.
constexpr std::array<std::string_view, 2> chinese_ui_fonts = {"Microsoft YaHei UI", "Microsoft YaHei"};

}  // namespace

WindowLook window_look() noexcept {
    return {"windowsvista", chinese_ui_fonts};
}

}  // namespace platform
