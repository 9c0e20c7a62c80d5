// Cuts an inflating part into slices that each end just before a start tag of
// one name (the rows of a worksheet, the items of a shared string table), so
// that several threads can read one part at once. The inflating runs on a
// thread of its own, a few slices ahead.
//
// A cut is only a guess at the XML's structure ("<row" can also stand in a
// comment): whoever reads a slice checks that it starts and ends between two
// such elements, and the part is read in one piece when one does not.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "workbook/xml/read_again.hpp"

namespace workbook::xlsx {

// How a large part is read in slices.
struct SliceOptions {
    std::size_t threads = 0;  // readers, the calling thread among them; 0: one per core
    std::size_t slice_size = std::size_t{4} << 20U;
    std::size_t max_slice = std::size_t{64} << 20U;
    std::uint64_t min_part_size = std::uint64_t{16} << 20U;  // smaller parts are read in one piece
};

struct Slice {
    std::vector<char> buffer;  // reused from slice to slice; its first `size` bytes are the slice
    std::size_t size = 0;
    std::size_t index = 0;  // 0 for the slice that starts the part
    bool last = false;      // the slice that ends the part

    std::span<const char> bytes() const noexcept { return {buffer.data(), size}; }
};

// Thrown by PartSlicer::next when a slice would have to grow past its limit
// without a place to cut: the part is then better read in one piece.
struct NoPlaceToCut : xml::LeftToParser {};

class PartSlicer {
public:
    using Read = std::function<std::size_t(std::span<char>)>;

    // `read` fills the buffer it is given, 0 at the end; it runs on the slicer's
    // thread only and must outlive this object. A slice is cut at the last start
    // tag named `tag` in its first `slice_size` bytes, or in twice, four times ...
    // that many, up to `max_slice`; at most `max_slices` are out, queued or being
    // filled at once.
    PartSlicer(Read read, std::string tag, std::size_t slice_size, std::size_t max_slice, std::size_t max_slices);
    PartSlicer(const PartSlicer&) = delete;
    PartSlicer& operator=(const PartSlicer&) = delete;
    PartSlicer(PartSlicer&&) = delete;
    PartSlicer& operator=(PartSlicer&&) = delete;
    ~PartSlicer();

    // The next slice, in order, from any thread; false after the last one.
    // Throws what `read` threw, or NoPlaceToCut.
    bool next(Slice& slice);
    // Hands a slice's buffer back for reuse once its bytes are no longer needed.
    void give_back(Slice&& slice);

private:
    void produce();
    // Fills `slice` with `carry` and what follows, cuts it and leaves its rest in `carry`.
    void fill(Slice& slice, std::string& carry);
    void reserve(Slice& slice, std::size_t capacity) const;

    Read read_;
    std::string tag_;  // the name of the elements that slices start with
    std::size_t slice_size_;
    std::size_t max_slice_;
    std::size_t max_slices_;
    std::mutex mutex_;
    std::condition_variable ready_;     // a slice queued, or the end
    std::condition_variable returned_;  // a buffer given back, or stop
    std::deque<Slice> queue_;
    std::vector<Slice> spare_;
    std::size_t out_ = 0;  // slices queued, handed out or being filled
    bool ended_ = false;   // no slice will be queued after those in queue_
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts once everything above is ready
};

// Where the last cut in `bytes` would go: the offset of the last start tag named
// `tag` after offset 0; 0 when there is none.
std::size_t last_start_tag(std::span<const char> bytes, std::string_view tag) noexcept;

}  // namespace workbook::xlsx
