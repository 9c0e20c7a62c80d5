// The command line's answer to SIGINT (Control+C): the files being written are
// finished, no further file is started, and the program then ends with status
// 130. No temporary file is left behind.
#pragma once

namespace cli {

class InterruptFlag {
public:
    // At most one at a time; SIGINT has its earlier effect again when it goes.
    InterruptFlag();
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;
    InterruptFlag(InterruptFlag&&) = delete;
    InterruptFlag& operator=(InterruptFlag&&) = delete;
    ~InterruptFlag();

    bool raised() const noexcept;

private:
    void (*previous_)(int);
};

inline constexpr int exit_interrupted = 130;

}  // namespace cli
