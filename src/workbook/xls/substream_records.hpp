// The records of one sheet's substream, in order, with the progress moved on by
// the bytes read: the walk that every version's cell reader shares.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "workbook/cell_name.hpp"
#include "workbook/read_progress.hpp"
#include "workbook/xls/record_reader.hpp"

namespace workbook::xls {

// Moves the progress on every `step` bytes of records, not at each record.
class SubstreamProgress {
public:
    SubstreamProgress(ReadProgress* progress, std::size_t start, std::size_t end)
        : progress_(progress), start_(start), next_(progress != nullptr ? start + step : never) {
        if (progress_ != nullptr) {
            progress_->begin(end - start);
        }
    }

    void at(std::size_t position) noexcept {
        if (position >= next_) {
            progress_->reach(position - start_);
            next_ = position + step;
        }
    }

    void finish() noexcept {
        if (progress_ != nullptr) {
            progress_->finish();
        }
    }

private:
    static constexpr std::size_t step = std::size_t{64} << 10U;
    static constexpr std::size_t never = static_cast<std::size_t>(-1);

    ReadProgress* progress_;
    std::size_t start_;
    std::size_t next_;
};

// Calls `read(record, records)` for each record of the substream whose BOF is at
// `position`, up to its EOF; records of substreams nested in it (embedded
// charts) are passed over. An error is traced to its record, and to its cell
// where `is_cell` says the record is one. `end` is where the substream ends at
// the latest, for the progress.
template <typename Read>
void for_each_substream_record(std::span<const std::byte> stream, std::size_t position, std::size_t end,
                               ReadProgress* progress, bool (*is_cell)(std::uint16_t), Read read) {
    SubstreamProgress moving(progress, position, end);
    RecordReader records(stream, position);
    Record record;
    records.next(record);  // the BOF, which the caller has checked
    int depth = 1;
    while (records.next(record)) {
        moving.at(records.position());
        if (is_bof(record.type)) {
            ++depth;
            continue;
        }
        if (record.type == record_type::eof) {
            if (--depth == 0) {
                break;
            }
            continue;
        }
        if (depth != 1) {
            continue;
        }
        try {
            read(record, records);
        } catch (Error& error) {
            if (is_cell(record.type) && record.data.size() >= 4) {
                error.add_context(cell_context(load_u16(record.data.data()), load_u16(record.data.data() + 2)));
            }
            error.add_context(record_context(record));
            throw;
        }
    }
    moving.finish();
}

}  // namespace workbook::xls
