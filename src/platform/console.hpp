// Standard output and error that carry UTF-8 text to whoever reads them.
#pragma once

#include <memory>

namespace platform {

// While it lives, UTF-8 written to std::cout and std::cerr arrives intact: on a Windows
// console as UTF-16 (whole characters only), redirected to a file or a pipe as the very
// bytes, as on Linux. A Windows GUI program started from a console first attaches to it;
// started otherwise, its output goes nowhere and nothing fails. On Windows it unties the C++
// streams from C's (std::ios::sync_with_stdio(false)), so that a later call cannot replace its buffers.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
    Utf8Console(Utf8Console&&) = delete;
    Utf8Console& operator=(Utf8Console&&) = delete;

private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};

}  // namespace platform
