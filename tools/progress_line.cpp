#include "progress_line.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "conversion/job.hpp"

namespace cli {
namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(200);
constexpr std::string_view clear_line = "\r\x1b[K";

// Keeps the end of a long path, where its name is, within `limit` bytes, cut
// at a character boundary.
std::string_view tail_of(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    text.remove_prefix(text.size() - limit);
    while (!text.empty() && (static_cast<unsigned char>(text.front()) & 0xC0U) == 0x80U) {
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

// Runs before the root logger's handlers write the record.
class ProgressLine::Clearing : public logging::Handler {
public:
    explicit Clearing(std::FILE* terminal) : terminal_(terminal) {}

protected:
    void emit(const logging::Record& /*record*/) override {
        std::fwrite(clear_line.data(), 1, clear_line.size(), terminal_);
    }

private:
    std::FILE* terminal_;
};

ProgressLine::ProgressLine(logging::Logger& logger, std::size_t total, std::FILE* terminal)
    : logger_(logger), terminal_(terminal), clearing_(std::make_shared<Clearing>(terminal)), total_(total) {
    // The first line at once: on a busy machine the thread may first run after a file has ended.
    draw();
    thread_ = std::thread([this] { run(); });
    logger_.add_handler(clearing_);
}

ProgressLine::~ProgressLine() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    logger_.remove_handler(clearing_);
    std::fwrite(clear_line.data(), 1, clear_line.size(), terminal_);
    std::fflush(terminal_);
}

void ProgressLine::started(std::string_view file, const workbook::ReadProgress* reading) {
    const std::lock_guard lock(mutex_);
    current_ = file;
    reading_ = reading;
}

void ProgressLine::finished(bool converted) {
    {
        const std::lock_guard lock(mutex_);
        ++done_;
        failed_ += converted ? 0 : 1;
    }
    wake_.notify_one();
}

std::string ProgressLine::text(std::size_t done, std::size_t total, std::size_t failed, double seconds,
                               std::string_view current, std::optional<unsigned> percent) {
    std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "]";
    line += " 失败 / failed " + std::to_string(failed) + " · " + conversion::elapsed_text(seconds) + "s";
    // Before the name, so that it stays in its place whatever the name's length.
    if (percent) {
        line += " · " + std::to_string(*percent) + "%";
    }
    if (!current.empty()) {
        line += " · ";
        line += tail_of(current, 60);
    }
    return line;
}

std::optional<unsigned> ProgressLine::percent_of(const workbook::ReadProgress& reading) {
    const std::uint64_t total = reading.total();
    if (total == 0) {
        return std::nullopt;
    }
    const std::uint64_t done = reading.done();
    if (done >= total) {
        return 100U;
    }
    // In floating point, as a damaged package may declare any size; 100 only once it is all read.
    return std::min(99U, static_cast<unsigned>(static_cast<double>(done) / static_cast<double>(total) * 100));
}

void ProgressLine::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, redraw_interval);
        if (!stopping_) {
            draw();
        }
    }
}

void ProgressLine::draw() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::optional<unsigned> percent = reading_ != nullptr ? percent_of(*reading_) : std::nullopt;
    const std::string line = std::string(clear_line) + text(done_, total_, failed_, seconds, current_, percent);
    std::fwrite(line.data(), 1, line.size(), terminal_);
    std::fflush(terminal_);
}

}  // namespace cli
