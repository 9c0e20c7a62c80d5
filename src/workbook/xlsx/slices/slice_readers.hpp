// Reading the slices of one part (part_slices.hpp) on several threads: the
// first slice on the calling thread, straight into the result; the others taken
// in turn by one reader per thread, each into a piece of its own, and joined to
// the result in order as soon as the ones before them are.
#pragma once

#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xlsx/sheet/sheet_scanner.hpp"
#include "workbook/xlsx/slices/part_slices.hpp"
#include "workbook/xml/read_again.hpp"

namespace workbook::xlsx {

// What a kind of part supplies:
//   bool read_first(std::span<const char> bytes, SlicePlace place, RootNamespaces& root);
//       the first slice, into the result;
//   std::optional<Piece> read_piece(std::span<const char> bytes, SlicePlace place, const RootNamespaces& root);
//       another slice into a piece of its own, on any reader's thread; nothing when it was left;
//   bool join(Piece&& piece);       the next piece in order into the result; false when they do not fit;
//   void discard(Piece& piece) noexcept;   gives back what a piece that is not joined was charged;
//   void abandon() noexcept;    drops the result and its charge.
template <typename Reading>
class SliceReaders {
public:
    using Piece = typename Reading::Piece;

    SliceReaders(PartSlicer& slicer, Reading& reading, RootNamespaces root)
        : slicer_(slicer), reading_(reading), root_(std::move(root)) {}
    SliceReaders(const SliceReaders&) = delete;
    SliceReaders& operator=(const SliceReaders&) = delete;
    SliceReaders(SliceReaders&&) = delete;
    SliceReaders& operator=(SliceReaders&&) = delete;
    ~SliceReaders() {
        for (auto& [index, piece] : pieces_) {
            reading_.discard(piece);
        }
    }

    // One reader's loop; never throws.
    void run() noexcept {
        for (;;) {
            try {
                if (failed()) {
                    return;
                }
                Slice slice;
                if (!slicer_.next(slice)) {
                    return;
                }
                std::optional<Piece> piece =
                    reading_.read_piece(slice.bytes(), slice.last ? SlicePlace::last : SlicePlace::middle, root_);
                const std::size_t index = slice.index;
                slicer_.give_back(std::move(slice));
                const std::lock_guard lock(mutex_);
                if (!piece) {
                    failed_ = true;
                    return;
                }
                pieces_.emplace(index, std::move(*piece));
                join_ready();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
        }
    }

    // After every reader has returned: true when every slice was read and
    // joined; throws what must not be retried.
    bool finish() {
        if (error_) {
            std::rethrow_exception(error_);
        }
        return !failed_ && pieces_.empty();
    }

private:
    bool failed() {
        const std::lock_guard lock(mutex_);
        return failed_;
    }

    void fail(std::exception_ptr error) {
        const bool stands = !xml::read_again_in_one_piece(error);
        const std::lock_guard lock(mutex_);
        failed_ = true;
        if (stands && !error_) {
            error_ = std::move(error);
        }
    }

    // Joins the pieces that are next in order; the caller holds the lock.
    void join_ready() {
        for (auto next = pieces_.begin(); next != pieces_.end() && next->first == joined_; next = pieces_.begin()) {
            if (!reading_.join(std::move(next->second))) {
                failed_ = true;
                return;
            }
            pieces_.erase(next);
            ++joined_;
        }
    }

    PartSlicer& slicer_;
    Reading& reading_;
    const RootNamespaces root_;  // read by every reader, written by none
    std::mutex mutex_;
    std::map<std::size_t, Piece> pieces_;  // read, waiting for the ones before them
    std::size_t joined_ = 1;               // the index of the next slice to join
    bool failed_ = false;
    std::exception_ptr error_;  // the budget's verdict, or a failed allocation
};

// Reads every slice with `readers` threads, the calling one among them. False
// when the part must be read in one piece; the caller then drops the result.
// Throws what reading the first slice threw, and what must not be retried.
template <typename Reading>
bool read_in_slices(PartSlicer& slicer, Reading& reading, std::size_t readers) {
    Slice first;
    if (!slicer.next(first)) {
        return false;
    }
    RootNamespaces root;
    if (!reading.read_first(first.bytes(), first.last ? SlicePlace::whole : SlicePlace::first, root)) {
        return false;
    }
    if (first.last) {
        return true;
    }
    slicer.give_back(std::move(first));

    SliceReaders<Reading> others(slicer, reading, std::move(root));
    {
        std::vector<std::jthread> helpers;
        try {
            for (std::size_t i = 1; i < readers; ++i) {
                helpers.emplace_back([&others] { others.run(); });
            }
        } catch (const std::system_error&) {
            // Fewer threads than asked for still read every slice.
        }
        others.run();
    }
    return others.finish();
}

// The number of readers for `threads` (0: one per core).
std::size_t slice_readers(std::size_t threads);

// Reads a part of at least `options.min_part_size` bytes in slices that start
// with the elements named `tag`. False, with the result abandoned, when the
// part is to be read in one piece: it is small, a slice was left or did not fit,
// or the entry is broken (which the reading in one piece reports). Throws
// only Error(too_large) and what allocating threw, the result abandoned.
template <typename Reading>
bool read_part_in_slices(const ZipArchive& archive, std::uint64_t entry, std::string tag, Reading& reading,
                         const SliceOptions& options) {
    bool read = false;
    try {
        read = xml::or_read_again([&] {
            if (archive.declared_size(entry) < options.min_part_size) {
                return false;  // the usual case: no need to ask how many cores there are
            }
            const std::size_t readers = slice_readers(options.threads);
            if (readers < 2) {
                return false;
            }
            ZipEntryReader reader = archive.open_entry(entry);
            PartSlicer slicer([&reader](std::span<char> buffer) { return reader.read(buffer); }, std::move(tag),
                              options.slice_size, options.max_slice, readers + 2);
            return read_in_slices(slicer, reading, readers);
        });
    } catch (...) {
        reading.abandon();
        throw;
    }
    if (!read) {
        reading.abandon();
    }
    return read;
}

}  // namespace workbook::xlsx
