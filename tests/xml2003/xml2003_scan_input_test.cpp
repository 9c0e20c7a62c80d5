// The scanner's input buffer is sized by the document's size where it is known;
// a size that is wrong, or unknown, must only cost buffer growth, never change
// what is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "workbook/memory_budget.hpp"
#include "workbook/xml2003/document_scanner.hpp"

namespace {

// Every event as text, in order.
class Recorder final : public workbook::xml::XmlHandler {
public:
    // Writes an attribute as name=value with no quotes, so `<Row i="2999">` is recorded as `<Row
    // i=2999>`; an end tag is recorded as `</>` without its name.
    void start_element(const workbook::xml::XmlName& name, const workbook::xml::XmlAttributes& attributes) override {
        events += "<" + std::string(name.local);
        attributes.for_each([this](const workbook::xml::XmlName& attribute, std::string_view value) {
            events += " " + std::string(attribute.local) + "=" + std::string(value);
        });
        events += ">";
    }
    void end_element() override { events += "</>"; }
    void characters(std::string_view text) override { events += text; }

    std::string events;
};

// Feeds `document` to the scanner through a reader that hands over at most `read_size` bytes per
// call, while `ScanInput` is told to expect `expected_size` bytes, and returns the recorded
// events.
std::string scanned(const std::string& document, std::uint64_t expected_size, std::size_t read_size) {
    std::size_t position = 0;
    const workbook::xlsx::ReadPart read = [&](std::span<char> buffer) {
        // Takes the smallest of the buffer's room, the per-call cap and the bytes left, so once
        // `position` reaches the end every later call copies and returns 0.
        const std::size_t count = std::min({buffer.size(), read_size, document.size() - position});
        std::memcpy(buffer.data(), document.data() + position, count);
        position += count;
        return count;
    };
    // 64 << 20 is 67,108,864 bytes, so no size tried below should exhaust the budget.
    workbook::MemoryBudget budget(std::size_t{64} << 20U);
    workbook::xlsx::ScanInput input(read, budget, expected_size);
    Recorder recorder;
    workbook::xml2003::scan_document(input, recorder);
    return recorder.events;
}

TEST(xml2003_ScanInput, ReadsTheSameWhateverSizeItExpects) {
    std::string document = R"(<?xml version="1.0"?><Workbook a="1">)";
    for (int i = 0; i < 3000; ++i) {
        document += "<Row i=\"" + std::to_string(i) + "\"><Data>" + std::to_string(i * 7) + "</Data></Row>";
    }
    // One text run of 300,000 characters follows the 3,000 small rows, so the buffer has to grow
    // well beyond a few rows whatever size it was given at the start.
    document += "<Data>" + std::string(300000, 'x') + "</Data></Workbook>";
    const std::uint64_t size = document.size();
    // The reference run is told the exact size and gets the whole document in a single read.
    const std::string reference = scanned(document, size, document.size());
    // Checks that the last row was read: i = 2999 and 2999 * 7 = 20993.
    ASSERT_NE(reference.find("<Row i=2999><Data>20993</>"), std::string::npos);
    for (const std::uint64_t expected :
         {std::uint64_t{0}, std::uint64_t{100}, size - 1, size, size * 2, ~std::uint64_t{0}}) {
        for (const std::size_t read_size : {std::size_t{1000}, std::size_t{70000}, document.size()}) {
            // On a mismatch the message names the expected size and the read size that caused it.
            EXPECT_EQ(scanned(document, expected, read_size), reference) << expected << " " << read_size;
        }
    }
}

}  // namespace
