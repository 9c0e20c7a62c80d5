// Broken, encrypted and old workbooks: each gives its error kind, never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "xls/biff_writer.hpp"
#include "xls/read_helpers.hpp"

namespace xls_test {
namespace {

using workbook::ErrorKind;

constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;

Bytes cells_stream(unsigned rows) {
    Bytes cells;
    for (unsigned row = 0; row < rows; ++row) {
        cells += number(row, 0, 0, row);
    }
    return workbook_stream(8, xf(0), {{u"Sheet1", 0, 0x0010, cells}});
}

// A workbook stream of several sectors, the stream that damage is done to.
CompoundFile large_file() {
    return build_compound_file({{u"Workbook", cells_stream(400)}});
}

// A workbook stream in the mini stream.
CompoundFile small_file() {
    return build_compound_file({{u"Workbook", cells_stream(3)}});
}

Bytes truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes fat_loop() {
    CompoundFile file = large_file();
    const std::uint32_t start = file.stream_starts[0];
    file.set_fat_entry(start + 3, start + 1);
    return file.bytes;
}

Bytes fat_points_past_end() {
    CompoundFile file = large_file();
    file.set_fat_entry(file.stream_starts[0] + 1, 100000);
    return file.bytes;
}

Bytes chain_shorter_than_stream() {
    CompoundFile file = large_file();
    file.set_fat_entry(file.stream_starts[0] + 1, end_of_chain);
    return file.bytes;
}

Bytes stream_longer_than_file() {
    CompoundFile file = large_file();
    file.set_u32(file.directory_entry_offset(1) + 120, 50000000);
    return file.bytes;
}

Bytes mini_sector_past_end() {
    CompoundFile file = small_file();
    file.set_u32(file.directory_entry_offset(1) + 116, 5000);
    return file.bytes;
}

Bytes directory_cycle() {
    CompoundFile file = build_compound_file({{u"Other", Bytes(10)}, {u"Workbook", cells_stream(3)}});
    file.set_u32(file.directory_entry_offset(2) + 68, 1);  // Workbook's left sibling is Other again
    return file.bytes;
}

Bytes directory_entry_past_end() {
    CompoundFile file = small_file();
    file.set_u32(file.directory_entry_offset(1) + 72, 9999);
    return file.bytes;
}

Bytes directory_chain_loop() {
    CompoundFile file = small_file();
    file.set_fat_entry(file.directory_sector, file.directory_sector);
    return file.bytes;
}

Bytes fat_count_past_file() {
    CompoundFile file = small_file();
    file.set_u32(44, 0x10000000);
    return file.bytes;
}

Bytes difat_loop() {
    // Claims more FAT sectors than the header and one DIFAT sector list, and the
    // DIFAT sector points at itself. The padding lets that many sectors fit the file.
    CompoundFile file = build_compound_file({{u"Workbook", cells_stream(3)}, {u"Pad", Bytes(130000)}});
    const std::uint32_t own = file.fat_sectors.front();
    file.set_u32(44, 109 + 127 + 1);
    file.set_u32(68, own);
    for (std::size_t i = 0; i < 109; ++i) {
        file.set_u32(76 + 4 * i, own);
    }
    file.set_u32(file.sector_offset(own) + file.sector_size - 4, own);
    return file.bytes;
}

Bytes bad_byte_order() {
    Bytes bytes = small_file().bytes;
    bytes[28] = std::byte{0xFF};
    return bytes;
}

Bytes sst_string_cut_short() {
    // The second string claims 6 characters; 2 follow, and no CONTINUE record.
    const Bytes table = record(0x00FC, Payload().u32(2).u32(2).string8(u"a").u16(6).u8(0).compressed(u"bc"));
    return xls_file(8, table + xf(0), {{u"Sheet1", 0, 0x10, labelsst(0, 0, 0, 0)}});
}

Bytes sst_index_past_table() {
    return xls_file(8, sst({u"a"}) + xf(0), {{u"Sheet1", 0, 0x10, labelsst(2, 1, 0, 1)}});
}

Bytes record_length_past_stream() {
    // The sheet's last record claims 200 bytes; only the sheet's EOF follows.
    return xls_file(8, xf(0), {{u"Sheet1", 0, 0x10, number(0, 0, 0, 1) + Payload().u16(0x0203).u16(200).bytes()}});
}

Bytes record_shorter_than_its_cell(std::uint16_t type) {
    return xls_file(8, xf(0), {{u"Sheet1", 0, 0x10, record(type, Payload().u16(0).u16(0).u16(0).u16(1))}});
}

Bytes sheet_position_past_stream() {
    Bytes stream = cells_stream(1);
    // The BOUNDSHEET's position field follows the globals' BOF (20 bytes) and the XF (24 bytes).
    stream[44 + 4] = std::byte{0xFF};
    stream[44 + 5] = std::byte{0xFF};
    return build_compound_file({{u"Workbook", stream}}).bytes;
}

// The position points at the XF record after the globals' BOF, and the sheet's BOF
// lies farther from it than a miscounting writer would put it.
Bytes sheet_position_not_bof() {
    Bytes filler;
    for (int i = 0; i < 12; ++i) {
        filler += xf(0);
    }
    Bytes stream = workbook_stream(8, xf(0), {{u"Sheet1", 0, 0x0010, number(0, 0, 0, 1)}});
    stream[44 + 4] = std::byte{20};
    stream[44 + 5] = std::byte{0};
    // The filler goes between the BOUNDSHEET and the globals' EOF, moving the sheet back.
    const auto boundsheet_end = static_cast<std::ptrdiff_t>(44 + 4 + std::to_integer<unsigned>(stream[44 + 2]));
    stream.insert(stream.begin() + boundsheet_end, filler.begin(), filler.end());
    return build_compound_file({{u"Workbook", stream}}).bytes;
}

Bytes column_past_limit() {
    return xls_file(8, xf(0), {{u"Sheet1", 0, 0x10, mulrk(0, 16383, {{0, rk_integer(1)}, {0, rk_integer(2)}})}});
}

Bytes filepass_workbook() {
    return xls_file(8, filepass() + xf(0), {{u"Sheet1", 0, 0x10, number(0, 0, 0, 1)}});
}

Bytes encrypted_package() {
    return build_compound_file(
               {{u"EncryptionInfo", Bytes(300, std::byte{4})}, {u"EncryptedPackage", Bytes(5000, std::byte{9})}})
        .bytes;
}

Bytes bare(int biff) {
    return bof(biff, 0x0010) + record(0x0003, Payload().u16(0).u16(0).u16(0).f64(1)) + eof();
}

struct Case {
    const char* name;
    std::function<Bytes()> build;
    ErrorKind kind;
};

TEST(xls_damaged, EachBrokenOrUnreadableFileGivesItsErrorKind) {
    const std::vector<Case> cases{
        {"truncated in the header", [] { return truncated(large_file().bytes, 300); }, ErrorKind::damaged},
        {"truncated in the stream", [] { return truncated(large_file().bytes, large_file().bytes.size() / 2); },
         ErrorKind::damaged},
        {"FAT loop", fat_loop, ErrorKind::damaged},
        {"FAT sector past the end", fat_points_past_end, ErrorKind::damaged},
        {"chain shorter than the stream", chain_shorter_than_stream, ErrorKind::damaged},
        {"stream longer than the file", stream_longer_than_file, ErrorKind::damaged},
        {"mini sector past the mini stream", mini_sector_past_end, ErrorKind::damaged},
        {"directory cycle", directory_cycle, ErrorKind::damaged},
        {"directory entry past the directory", directory_entry_past_end, ErrorKind::damaged},
        {"directory chain loop", directory_chain_loop, ErrorKind::damaged},
        {"FAT sector count past the file", fat_count_past_file, ErrorKind::damaged},
        {"DIFAT loop", difat_loop, ErrorKind::damaged},
        {"header byte order", bad_byte_order, ErrorKind::damaged},
        {"SST string cut short", sst_string_cut_short, ErrorKind::damaged},
        {"LABELSST index past the SST", sst_index_past_table, ErrorKind::damaged},
        {"record length past the stream end", record_length_past_stream, ErrorKind::damaged},
        {"NUMBER shorter than its cell", [] { return record_shorter_than_its_cell(0x0203); }, ErrorKind::damaged},
        {"FORMULA shorter than its cell", [] { return record_shorter_than_its_cell(0x0006); }, ErrorKind::damaged},
        {"FORMULA under 0x0206 shorter than its cell", [] { return record_shorter_than_its_cell(0x0206); },
         ErrorKind::damaged},
        {"sheet position past the stream", sheet_position_past_stream, ErrorKind::damaged},
        {"sheet position not at a BOF", sheet_position_not_bof, ErrorKind::damaged},
        {"column past the last column", column_past_limit, ErrorKind::damaged},
        {"FILEPASS", filepass_workbook, ErrorKind::encrypted},
        {"EncryptedPackage stream", encrypted_package, ErrorKind::encrypted},
        // Its NUMBER has BIFF3's layout, a byte short of BIFF2's: a cut cell.
        {"bare BIFF2 with a NUMBER cut short", [] { return bare(2); }, ErrorKind::damaged},
        {"text", [] { return Payload().raw("a,b,c\r\n1,2,3\r\n").bytes(); }, ErrorKind::not_workbook},
        {"empty", [] { return Bytes{}; }, ErrorKind::not_workbook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = read_error(c.build());
        ASSERT_TRUE(error) << "read without an error";
        EXPECT_EQ(error->kind(), c.kind) << error->message();
        EXPECT_FALSE(error->cause().empty());
    }
}

TEST(xls_damaged, EveryTruncationOfAWorkbookFailsCleanly) {
    const Bytes whole = xls_file(8, sst({u"文本", u"text"}) + xf(0),
                                 {{u"Sheet1", 0, 0x10, labelsst(0, 0, 0, 0) + number(0, 1, 0, 2.5)}});
    ASSERT_EQ(read_grid(whole), (Grid{{"文本", "2.5"}}));
    for (std::size_t size = 0; size < whole.size(); size += 7) {
        const auto error = read_error(truncated(whole, size));
        ASSERT_TRUE(error) << size;
        EXPECT_TRUE(error->kind() == ErrorKind::damaged || error->kind() == ErrorKind::not_workbook) << size;
    }
}

TEST(xls_damaged, ErrorTraceNamesStreamRecordAndCell) {
    const auto sst_error = read_error(sst_string_cut_short());
    ASSERT_TRUE(sst_error);
    const std::vector<std::string> sst_trace = sst_error->trace();
    ASSERT_EQ(sst_trace.size(), 2U);
    EXPECT_EQ(sst_trace[0].rfind("record 0x00FC at offset ", 0), 0U) << sst_trace[0];
    EXPECT_EQ(sst_trace[1], "stream Workbook");

    const auto cell_error = read_error(sst_index_past_table());
    ASSERT_TRUE(cell_error);
    ASSERT_EQ(cell_error->trace().size(), 3U);
    EXPECT_EQ(cell_error->trace()[0], "cell B3");
    EXPECT_EQ(cell_error->trace()[1].rfind("record 0x00FD", 0), 0U);
}

TEST(xls_damaged, ByteFlipsNeverCrash) {
    // Every byte of a small workbook set to 0xFF in turn: whatever is read, or the
    // error given, there is no crash, hang or out-of-bounds read (run under sanitizers too).
    const Bytes whole =
        xls_file(8, sst({u"文本"}) + xf(14) + format8(164, u"yyyy"),
                 {{u"Sheet1", 0, 0x10,
                   labelsst(0, 0, 0, 0) + rk(1, 1, 0, rk_integer(3)) + formula_special(2, 0, 0) + string8(u"s")}});
    std::size_t failures = 0;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        Bytes bytes = whole;
        bytes[at] = ~bytes[at];
        if (read_error(bytes)) {
            ++failures;
        }
    }
    // Flips in the header and the directory must be caught.
    EXPECT_GT(failures, 0U);
}

}  // namespace
}  // namespace xls_test
