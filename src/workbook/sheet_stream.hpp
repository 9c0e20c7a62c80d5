// Where a reader may hand a large worksheet's rows on while it reads them, in
// order, instead of keeping every cell in the table until the end: the CSV is
// then written during the read, on the reader's threads, with no second pass.
//
// The reader streams only what it is sure of: rows that come in order and are
// no wider than the first rows it read. At anything else it calls reset() and
// reads the worksheet into the table as usual, so the output never depends on
// whether the rows were streamed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "workbook/table.hpp"

namespace workbook {

// A streamed read keeps at least this many rows at each end of the worksheet in
// the table it returns, for a preview.
inline constexpr std::uint32_t streamed_edge_rows = 16;

class SheetStream {
public:
    SheetStream() = default;
    SheetStream(const SheetStream&) = delete;
    SheetStream& operator=(const SheetStream&) = delete;
    SheetStream(SheetStream&&) = delete;
    SheetStream& operator=(SheetStream&&) = delete;
    virtual ~SheetStream() = default;

    // Every record written will have `width` fields (at least 1). Called once,
    // before the first write().
    virtual void begin(std::uint32_t width) = 0;
    // The records of the rows that `rows` holds, and of the empty rows between
    // them, each of `width` fields; nothing when they are too large to hold at
    // once (the reader then gives streaming up). Called on any of the reader's
    // threads at once; `rows` is settled and holds a row.
    virtual std::optional<std::string> records(const TableBuilder& rows, std::uint32_t width) const = 0;
    // The next records in order, after `empty_rows` empty ones. Called one at a
    // time. False when the stream can take no more (writing failed): the
    // reader then gives streaming up.
    virtual bool write(std::uint32_t empty_rows, std::string records) = 0;
    // The reader has handed on every row: the stream holds the whole worksheet.
    virtual void close() = 0;
    // Drops everything written, as if nothing had been: the reader reads into the table instead.
    virtual void reset() noexcept = 0;
};

}  // namespace workbook
