#include "platform/console.hpp"

namespace platform {

// Linux passes the bytes on as they are.
struct Utf8Console::Streams {};

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace platform
