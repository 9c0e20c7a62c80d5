/*
 * Drives XmlParser with a reader callback that copies from a string into whatever buffer the
 * parser offers, and records every handler event as one flat string. Documents are generated with
 * many elements, attributes, an entity and varied text lengths, so readings with different
 * expected sizes, and so different buffer sizes and chunk boundaries, can be compared whole. The
 * tests check that the expected size only changes buffer sizes, never the events or the detection
 * of a truncated document.
 */
#include "workbook/xml/xml_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "workbook/error.hpp"

namespace {

using workbook::xml::XmlAttributes;
using workbook::xml::XmlHandler;
using workbook::xml::XmlName;
using workbook::xml::XmlParser;

// Writes down every event, so that two readings can be compared whole.
class Recorder : public XmlHandler {
public:
    // Writes an element as "<name a=v>" with attributes in the order for_each visits them.
    void start_element(const XmlName& name, const XmlAttributes& attributes) override {
        events += "<" + std::string(name.local);
        attributes.for_each([this](const XmlName& attribute, std::string_view value) {
            events += " " + std::string(attribute.local) + "=" + std::string(value);
        });
        events += ">";
    }
    // End tags carry no name, so nesting shows only through the order of events.
    void end_element() override { events += "</>"; }
    // Text may arrive in several pieces; appending them makes the recording independent of where
    // chunks split.
    void characters(std::string_view text) override { events += text; }

    std::string events;
};

struct Document {
    std::string xml;
    std::string events;  // what a reading must record
};

// `rows` elements with an attribute, an entity and text of different lengths.
Document document_of(int rows) {
    // The XML declaration gives no event, so the expected events start at the root element.
    Document document{"<?xml version=\"1.0\"?>\n<sheet>", "<sheet>"};
    for (int i = 0; i < rows; ++i) {
        // Text is i % 37 copies of one letter, so some elements have no text before the entity.
        const std::string text(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
        // The &amp; entity must reach the handler as a single ampersand.
        document.xml += "<r n=\"" + std::to_string(i) + "\">" + text + "&amp;" + std::to_string(i) + "</r>";
        document.events += "<r n=" + std::to_string(i) + ">" + text + "&" + std::to_string(i) + "</>";
    }
    document.xml += "</sheet>";
    document.events += "</>";
    return document;
}

struct Reading {
    std::string events;
    std::size_t largest_buffer = 0;
};

// Returns the recorded events and the largest buffer the parser asked to fill.
Reading read(std::string_view xml, std::uint64_t expected_size) {
    Recorder recorder;
    Reading reading;
    XmlParser parser(recorder);
    std::size_t offset = 0;
    parser.parse(
        [&](std::span<char> buffer) {
            reading.largest_buffer = std::max(reading.largest_buffer, buffer.size());
            // Copies at most what is left, so once the string is used up the callback returns 0.
            const std::size_t count = std::min(buffer.size(), xml.size() - offset);
            std::memcpy(buffer.data(), xml.data() + offset, count);
            offset += count;
            return count;
        },
        expected_size);
    reading.events = recorder.events;
    return reading;
}

// The size a document declares only shapes the reads: a wrong one, either way, reads the same.
TEST(XmlParserTest, AnyExpectedSizeReadsTheSameEvents) {
    // Zero rows gives a document with only the root element.
    for (const int rows : {0, 40, 3000, 30000}) {
        const Document document = document_of(rows);
        const std::uint64_t size = document.xml.size();
        // From unknown (0) through too small, exact and too large up to 1 TiB, all of which must
        // read alike.
        for (const std::uint64_t expected : {std::uint64_t{0}, std::uint64_t{1}, size / 2, size - 1, size, size + 1,
                                             size * 4, std::uint64_t{1} << 40U}) {
            SCOPED_TRACE("rows " + std::to_string(rows) + ", expected size " + std::to_string(expected));
            EXPECT_EQ(read(document.xml, expected).events, document.events);
        }
    }
}

TEST(XmlParserTest, SmallDocumentOfKnownSizeIsReadIntoSmallBuffer) {
    const Document document = document_of(40);
    // The document must really be under 2 KiB for the buffer bound below to mean anything.
    ASSERT_LT(document.xml.size(), std::size_t{2048});
    EXPECT_LE(read(document.xml, document.xml.size()).largest_buffer, std::size_t{4096});
    // Unknown, it gets the large reads that keep a large part's chunks few.
    EXPECT_GE(read(document.xml, 0).largest_buffer, std::size_t{128} << 10U);
}

TEST(XmlParserTest, DamageIsFoundWhateverTheExpectedSize) {
    // Cutting at 20,000 bytes leaves elements open, which must be reported as damage.
    const std::string cut = document_of(3000).xml.substr(0, 20000);
    for (const std::uint64_t expected : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{20000}}) {
        SCOPED_TRACE("expected size " + std::to_string(expected));
        try {
            read(cut, expected);
            ADD_FAILURE() << "a document cut short was read";
        } catch (const workbook::Error& error) {
            EXPECT_EQ(error.kind(), workbook::ErrorKind::damaged);
        }
    }
}

}  // namespace
