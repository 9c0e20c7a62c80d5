/*
 * Outside Windows the look is empty: Qt's default style and no extra font families.
 */
#include "platform/window_look.hpp"

namespace platform {

WindowLook window_look() noexcept {
    return {};
}

}  // namespace platform
