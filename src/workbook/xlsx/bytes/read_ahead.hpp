// Inflating a part on a thread of its own, a few buffers ahead of its parser, so
// that the two overlap instead of taking turns. Memory stays bounded by the
// buffers, whatever the size of the part.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace workbook::xlsx {

// The sizes that every part is read ahead with: fixed working memory, like the
// parsers' own buffers, so it is not charged to the budget.
inline constexpr std::size_t read_ahead_buffer_size = std::size_t{256} << 10U;
inline constexpr std::size_t read_ahead_buffers = 4;

class ReadAhead {
public:
    using Read = std::function<std::size_t(std::span<char>)>;

    // `read` fills the buffer it is given and returns the count, 0 at the end; it
    // runs on the read-ahead thread only, and must outlive this object.
    explicit ReadAhead(Read read, std::size_t buffer_size = read_ahead_buffer_size,
                       std::size_t buffers = read_ahead_buffers);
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
        std::vector<char> bytes;  // headroom, then the data
        std::size_t count = 0;
        bool last = false;  // the end of the data, or a failure
    };

    void produce();
    // Waits for the buffer after the ones held; throws a failure of `read`. Null at the end.
    Buffer* wait_for(std::size_t held);
    void release_front();

    Read read_;
    std::size_t buffer_size_;
    std::vector<Buffer> buffers_;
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
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace workbook::xlsx
