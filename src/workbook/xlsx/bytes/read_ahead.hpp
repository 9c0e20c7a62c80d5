// Inflating a part on a thread of its own, a few buffers ahead of its parser, so
// that the two overlap instead of taking turns. Memory stays bounded by the
// buffers, whatever the size of the part. A small part is inflated on the
// parser's own thread as it asks: starting a thread costs more than it saves.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace workbook::xlsx {

// The sizes that every part is read ahead with: fixed working memory, like the
// parsers' own buffers, so it is not charged to the budget.
inline constexpr std::size_t read_ahead_buffer_size = std::size_t{256} << 10U;
inline constexpr std::size_t read_ahead_buffers = 4;
// Parts up to this size (inflated, as the package declares it) are read on demand.
inline constexpr std::uint64_t on_demand_part_limit = read_ahead_buffer_size;

struct ReadAheadShape {
    std::size_t buffer_size = read_ahead_buffer_size;
    std::size_t buffers = read_ahead_buffers;
    // No thread: a buffer is filled on the caller's thread when it needs the next.
    bool on_demand = false;
};

// The shape for a part of `declared_size` inflated bytes: on demand, in one
// buffer that holds it whole, up to on_demand_part_limit; read ahead beyond.
ReadAheadShape read_ahead_shape(std::uint64_t declared_size);

class ReadAhead {
public:
    using Read = std::function<std::size_t(std::span<char>)>;

    // `read` fills the buffer it is given and returns the count, 0 at the end; it
    // runs on the read-ahead thread only (on demand: on the caller's), and must
    // outlive this object.
    explicit ReadAhead(Read read, ReadAheadShape shape = {});
    ReadAhead(Read read, std::size_t buffer_size, std::size_t buffers)
        : ReadAhead(std::move(read), ReadAheadShape{buffer_size, buffers, false}) {}
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ReadAhead(ReadAhead&&) = delete;
    ReadAhead& operator=(ReadAhead&&) = delete;
    // Stops the thread when the caller needs nothing more.
    ~ReadAhead();

    // The same contract as `read`: fills `out` as far as the data goes, 0 at its
    // end; what `read` threw is thrown here, in order.
    std::size_t read(std::span<char> out);

    // The rest of the data without copying it: the next filled buffer, with
    // `keep` (at most `headroom` bytes that the caller still needs, wherever they
    // are) copied in front of it. The bytes stay valid until the next call of
    // borrow or read. Empty at the end; `keep` stays valid then.
    static constexpr std::size_t headroom = std::size_t{64} << 10U;
    std::span<const char> borrow(std::span<const char> keep);

    // The bytes its buffers hold.
    std::size_t memory_bytes() const noexcept { return buffers_.size() * buffer_size_; }

private:
    struct Buffer {
        std::unique_ptr<char[]> bytes;  // NOLINT(*-avoid-c-arrays): headroom, then the data; untouched until used
        std::size_t count = 0;
        bool last = false;  // the end of the data, or a failure
    };

    void produce();
    // Fills the next buffer with `read_`; false once it holds the end (or a failure).
    bool fill_next();
    // Returns once a buffer after the `held` ones is ready (on demand: filled).
    void await_ready(std::size_t held);
    // Waits for the buffer after the ones held; throws a failure of `read`. Null at the end.
    Buffer* wait_for(std::size_t held);
    void release_front();

    Read read_;
    std::size_t buffer_size_;
    bool on_demand_;
    std::vector<Buffer> buffers_;
    std::size_t fill_ = 0;  // the next buffer to fill
    std::mutex mutex_;
    std::condition_variable filled_;
    std::condition_variable emptied_;
    std::size_t ready_ = 0;  // buffers filled and not yet taken
    std::size_t take_ = 0;   // the next buffer to take from
    std::size_t taken_ = 0;  // bytes of it already taken
    bool lent_ = false;      // the buffer to take from is lent out whole by borrow()
    bool stop_ = false;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts once everything above is ready; none on demand
};

}  // namespace workbook::xlsx
