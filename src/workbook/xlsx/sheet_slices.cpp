#include "workbook/xlsx/sheet_slices.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/xlsx/row_slices.hpp"
#include "workbook/xlsx/sheet_scanner.hpp"

namespace workbook::xlsx {
namespace {

// The slices after the first, taken in turn by every reader until none is left
// or one of them fails; each slice's cells go into a builder of its own.
class SliceReaders {
public:
    // The pieces are joined to `table`, which holds the first slice's cells, as soon as they are next in order.
    SliceReaders(RowSlicer& slicer, const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget,
                 RootNamespaces root)
        : slicer_(slicer), context_(context), table_(table), budget_(budget), root_(std::move(root)) {}
    SliceReaders(const SliceReaders&) = delete;
    SliceReaders& operator=(const SliceReaders&) = delete;
    SliceReaders(SliceReaders&&) = delete;
    SliceReaders& operator=(SliceReaders&&) = delete;
    ~SliceReaders() { discard(); }

    // One reader's loop; never throws.
    void run() noexcept {
        RootNamespaces root;
        {
            const std::lock_guard lock(mutex_);
            root = root_;
        }
        for (;;) {
            try {
                if (failed()) {
                    return;
                }
                Slice slice;
                if (!slicer_.next(slice)) {
                    return;
                }
                TableBuilder piece(budget_);
                bool read = false;
                {
                    SheetCells cells(context_, piece, budget_);
                    read = scan_worksheet_slice(slice.bytes(), slice.last ? SlicePlace::last : SlicePlace::middle, root,
                                                cells, budget_);
                }
                piece.settle();
                const std::size_t index = slice.index;
                slicer_.give_back(std::move(slice));
                const std::lock_guard lock(mutex_);
                if (!read) {
                    piece.clear();
                    failed_ = true;
                    return;
                }
                pieces_.emplace(index, std::move(piece));
                join_ready();
            } catch (const NoPlaceToCut&) {
                fail(nullptr);
                return;
            } catch (const Error& error) {
                // A broken entry is reported by the reading in one piece; only the budget's verdict stands.
                fail(error.kind() == ErrorKind::too_large ? std::current_exception() : nullptr);
                return;
            } catch (...) {
                fail(std::current_exception());
                return;
            }
        }
    }

    // After every reader has returned: true when every slice was read and joined;
    // throws what must not be retried.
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
        const std::lock_guard lock(mutex_);
        failed_ = true;
        if (error && !error_) {
            error_ = std::move(error);
        }
    }

    // Joins the pieces that are next in order; the caller holds the lock.
    void join_ready() {
        for (auto next = pieces_.begin(); next != pieces_.end() && next->first == joined_; next = pieces_.begin()) {
            if (!table_.append(std::move(next->second))) {
                failed_ = true;  // rows out of order across a cut: their order decides which cell wins
                return;
            }
            pieces_.erase(next);
            ++joined_;
        }
    }

    // Gives back what the builders that were not joined were charged.
    void discard() noexcept {
        for (auto& [index, piece] : pieces_) {
            piece.clear();
        }
        pieces_.clear();
    }

    RowSlicer& slicer_;
    const WorksheetContext& context_;
    TableBuilder& table_;
    MemoryBudget& budget_;
    std::mutex mutex_;
    RootNamespaces root_;
    std::map<std::size_t, TableBuilder> pieces_;  // read, waiting for the ones before them
    std::size_t joined_ = 1;                      // the index of the next slice to join
    bool failed_ = false;
    std::exception_ptr error_;  // the budget's verdict, or a failed allocation
};

bool read_slices(const ZipArchive& archive, std::uint64_t entry, const WorksheetContext& context, TableBuilder& table,
                 MemoryBudget& budget, const SliceOptions& options) {
    const std::size_t readers = slice_readers(options);
    ZipEntryReader reader = archive.open_entry(entry);
    if (readers < 2 || reader.declared_size() < options.min_part_size) {
        return false;
    }
    RowSlicer slicer([&reader](std::span<char> buffer) { return reader.read(buffer); }, options.slice_size,
                     options.max_slice, readers + 2);
    Slice first;
    if (!slicer.next(first)) {
        return false;
    }
    RootNamespaces root;
    {
        SheetCells cells(context, table, budget);
        if (!scan_worksheet_slice(first.bytes(), first.last ? SlicePlace::whole : SlicePlace::first, root, cells,
                                  budget)) {
            return false;
        }
    }
    if (first.last) {
        return true;
    }
    slicer.give_back(std::move(first));
    table.settle();

    SliceReaders others(slicer, context, table, budget, std::move(root));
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

}  // namespace

std::size_t slice_readers(const SliceOptions& options) {
    constexpr std::size_t most = 8;
    const std::size_t threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(threads, 1, most);
}

bool scan_worksheet_in_slices(const ZipArchive& archive, std::uint64_t entry, const WorksheetContext& context,
                              TableBuilder& table, MemoryBudget& budget, const SliceOptions& options) {
    bool read = false;
    try {
        read = read_slices(archive, entry, context, table, budget, options);
    } catch (const NoPlaceToCut&) {
        read = false;
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::too_large) {
            table.clear();
            throw;
        }
        read = false;  // a broken entry: the reading in one piece reports it
    } catch (...) {
        table.clear();
        throw;
    }
    if (!read) {
        table.clear();
    }
    return read;
}

}  // namespace workbook::xlsx
