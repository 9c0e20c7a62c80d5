// Cutting an inflating part into slices at start tags of one name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xlsx/slices/part_slices.hpp"

namespace {

using workbook::xlsx::last_start_tag;
using workbook::xlsx::NoPlaceToCut;
using workbook::xlsx::PartSlicer;
using workbook::xlsx::Slice;

// Each case gives bytes and the offset of the last start tag of "row" where a new slice may begin,
// or 0 for none. For example, "<row r=\"1\"/><row r=\"2\"/>" cuts at 12, where the second row
// begins. In "<x/><row\t" the tab ends the name, so 4 is a cut. Offset 0 is never a cut, since it
// is the slice's own start.
TEST(xlsx_part_slices, CutsOnlyBeforeAStartTagOfTheName) {
    struct Case {
        std::string_view bytes;
        std::size_t cut;
    };
    const std::vector<Case> cases = {
        {"<row r=\"1\"/><row r=\"2\"/>", 12},
        {"<row/><row>", 6},
        {"<row/><row/", 6},
        {"<x/><row\t", 4},
        {"<row r=\"1\"/></row>", 0},     // an end tag is no place to cut
        {"<row/><rowBreaks/>", 0},       // nor another name that starts alike
        {"<row/><row", 0},               // the name may go on in bytes not read yet
        {"<row r=\"1\"><c/></row>", 0},  // the only start is the slice's own
        {"", 0},
        {"<r", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(last_start_tag(std::span(c.bytes.data(), c.bytes.size()), "row"), c.cut) << c.bytes;
    }
    constexpr std::string_view items = "<si><t>a</t></si><si/><sst>";
    // "<si><t>a</t></si>" is 17 bytes, so "<si/>" starts at 17; "<sst>" shares only the first
    // letter and is no cut.
    EXPECT_EQ(last_start_tag(std::span(items.data(), items.size()), "si"), 17U);
    EXPECT_EQ(last_start_tag(std::span(items.data(), items.size()), "row"), 0U);
}

// A reader that hands out `text` a few bytes at a time.
PartSlicer::Read reader_of(const std::string& text, std::size_t& offset, std::size_t step = 7) {
    return [&text, &offset, step](std::span<char> out) {
        const std::size_t count = std::min({step, out.size(), text.size() - offset});
        std::memcpy(out.data(), text.data() + offset, count);
        offset += count;
        return count;
    };
}

TEST(xlsx_part_slices, SlicesStartAtRowsAndJoinToThePart) {
    std::string part = "<worksheet><sheetData>";
    for (int row = 1; row <= 300; ++row) {
        part += "<row r=\"" + std::to_string(row) + "\"><c><v>" + std::string(static_cast<std::size_t>(row % 17), '9') +
                "</v></c></row>";
    }
    part += "</sheetData></worksheet>";
    // The sizes run from 1 byte, giving the smallest slices cuts allow, up to 100000, which is
    // more than the whole part and must return it as a single slice.
    for (const std::size_t size : {1, 100, 1000, 100000}) {
        std::size_t offset = 0;
        PartSlicer slicer(reader_of(part, offset), "row", size, 4096, 3);
        std::vector<std::string> slices;
        Slice slice;
        bool ended = false;
        // Slice indexes must count up from 0; the bytes are copied out before give_back hands the
        // buffer back to the slicer, and the loop stops at the slice marked last.
        while (!ended && slicer.next(slice)) {
            EXPECT_EQ(slice.index, slices.size());
            slices.emplace_back(slice.bytes().data(), slice.size);
            ended = slice.last;
            slicer.give_back(std::move(slice));
        }
        ASSERT_TRUE(ended) << size;
        EXPECT_FALSE(slicer.next(slice)) << size;
        std::string joined;
        for (std::size_t i = 0; i < slices.size(); ++i) {
            if (i > 0) {
                EXPECT_TRUE(slices[i].starts_with("<row r=")) << size << ": " << slices[i].substr(0, 20);
            }
            if (i + 1 < slices.size()) {
                // Cut at the last row start in the first `size` bytes or more; rows are under 60 bytes.
                EXPECT_GT(slices[i].size() + 60, size) << size;
            }
            joined += slices[i];
        }
        EXPECT_EQ(joined, part) << size;
        // There is more than one slice exactly when the target size is below the part's size.
        EXPECT_EQ(slices.size() > 1, size < part.size()) << size;
    }
}

// The first slice ends where the first row begins. The next would have to span that row's more
// than 10000 bytes with no row start to cut at, so next throws NoPlaceToCut.
TEST(xlsx_part_slices, TooLongWithoutARowIsNoPlaceToCut) {
    const std::string part = "<worksheet><sheetData><row><c><v>" + std::string(10000, '1') + "</v></c></row>" +
                             "<row><c/></row></sheetData></worksheet>";
    std::size_t offset = 0;
    PartSlicer slicer(reader_of(part, offset, 512), "row", 100, 2000, 2);
    Slice slice;
    ASSERT_TRUE(slicer.next(slice));
    EXPECT_EQ(std::string(slice.bytes().data(), slice.size), "<worksheet><sheetData>");
    slicer.give_back(std::move(slice));
    EXPECT_THROW(slicer.next(slice), NoPlaceToCut);
}

// The reader throws once 12 bytes have been read. The slice "<row/>" read before that still comes
// out first, and the failure is thrown by the following next call, neither lost nor raised early.
TEST(xlsx_part_slices, FailedReadingIsThrownInOrder) {
    const std::string part = "<row/><row/><row/><row/>";
    std::size_t offset = 0;
    PartSlicer slicer(
        [&](std::span<char> out) -> std::size_t {
            if (offset >= 12) {
                throw std::runtime_error("inflate failed");
            }
            return reader_of(part, offset, 6)(out);
        },
        "row", 6, 4096, 4);
    Slice slice;
    ASSERT_TRUE(slicer.next(slice));
    EXPECT_EQ(std::string(slice.bytes().data(), slice.size), "<row/>");
    slicer.give_back(std::move(slice));
    EXPECT_THROW(slicer.next(slice), std::runtime_error);
}

}  // namespace
