// A fast reader for the cells of a worksheet part (string_scanner.hpp: the
// same for the shared string table), for the XML that spreadsheet programs write. It is as strict as the XML
// parser about what it reads (tags balanced, attributes quoted and unique,
// references valid, UTF-8 valid), and stops at anything it does not handle
// itself or finds wrong: a DOCTYPE, a comment, CDATA, a processing instruction,
// an unusual namespace declaration, a malformed construct or a damaged cell. The
// caller then reads the whole part again with the XML parser, which is the
// reference and says what is wrong (read_again.hpp).
//
// Its stages: xml_lexer.hpp (bytes), xml_tokenizer.hpp (tags and text), and
// one consumer for each kind of part: sheet_scanner.cpp, string_scanner.cpp.
#pragma once

#include <span>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/bytes/read_ahead.hpp"
#include "workbook/xlsx/sheet/sheet_cells.hpp"
#include "workbook/xlsx/tokens/scan_place.hpp"

namespace workbook::xlsx {

// Reads the part through `read` up to the end of its sheetData. True when the
// cells were read; false when the scanner stopped and the part must be read
// again from its start.
bool scan_worksheet(const ReadPart& read, SheetCells& cells, MemoryBudget& budget, xml::HandOver* hand_over = nullptr);
// The same from a read-ahead, whose buffers are scanned where they are.
bool scan_worksheet(ReadAhead& ahead, SheetCells& cells, MemoryBudget& budget, xml::HandOver* hand_over = nullptr);

// Reads one slice held in memory. The first (or whole) slice fills `root`; the
// others read it, and their first row must carry its number. False when the
// scanner stopped, or when the slice does not begin or end where its place
// says: the part must then be read again in one piece.
bool scan_worksheet_slice(std::span<const char> bytes, SlicePlace place, RootNamespaces& root, SheetCells& cells);

}  // namespace workbook::xlsx
