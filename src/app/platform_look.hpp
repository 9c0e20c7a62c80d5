// The window's look where the platform asks for more than Qt's defaults.
#pragma once

namespace app {

// What platform::window_look asks for (on Windows: Qt's Windows style and the
// Chinese UI fonts; elsewhere nothing).
// Call once the application object exists.
void use_platform_look();

}  // namespace app
