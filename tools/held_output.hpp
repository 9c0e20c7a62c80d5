// What one file's conversion says (its log records, its preview on standard
// output, its trace on standard error), held in the order it was said, so that
// it can be given out whole once the file's CSV is in place.
#pragma once

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "logging/logging.hpp"

namespace cli {

class HeldOutput {
public:
    // Holds the records that `shown_by` would show, at its level now.
    explicit HeldOutput(const logging::Logger& shown_by);

    logging::Logger& logger() { return logger_; }
    std::ostream& preview() { return preview_; }
    std::ostream& trace() { return trace_; }

    // Gives everything out in the order it came: the records through `logger`,
    // the preview to `out`, the trace to `err`. Empties what is held.
    void release(logging::Logger& logger, std::ostream& out, std::ostream& err);

private:
    enum class To : std::uint8_t { logger, out, err };
    struct Said {
        To to;
        int level;
        std::string text;
    };
    class Holder;

    // The streams' text so far goes in first: it was written before what comes now.
    void take_streams();

    std::vector<Said> said_;
    std::ostringstream preview_;
    std::ostringstream trace_;
    logging::Logger logger_;
};

}  // namespace cli
