// The window's look where the platform asks for more than Qt's defaults.
#pragma once

namespace app {

// On Windows: Qt's Windows style and the system's Chinese UI font. Elsewhere nothing.
// Call once the application object exists.
void use_platform_look();

}  // namespace app
