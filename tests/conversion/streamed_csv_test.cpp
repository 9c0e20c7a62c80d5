// A large worksheet's CSV written while the worksheet is read gives the bytes,
// the preview and the counts that writing the whole table gives; what the
// stream cannot take is read into the table and written from it as before.
// Small slices make a small part stream the way a large one does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/capture_handler.hpp"
#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"
#include "csv/csv_stream.hpp"
#include "csv/csv_writer.hpp"
#include "logging/program_logging.hpp"
#include "preview/preview.hpp"
#include "support/xlsx_builder.hpp"
#include "workbook/read.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::utf8_path;

// Rows with numbers, shared strings (one with a comma and quotes), texts that
// need quotes, a line break and an empty column in the middle.
std::string data_row(int row, int columns = 5) {
    const std::string r = std::to_string(row);
    std::string xml = "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c>";
    xml += "<c r=\"B" + r + "\" t=\"s\"><v>" + std::to_string(row % 2) + "</v></c>";
    if (columns > 3) {
        xml += "<c r=\"D" + r + "\" t=\"inlineStr\"><is><t>第" + r + "行 &amp; \"q\"&#10;x</t></is></c>";
    }
    if (columns > 4) {
        xml += "<c r=\"E" + r + "\"><v>" + std::to_string(row * 0.25) + "</v></c>";
    }
    return xml + "</row>";
}

std::string data_rows(int first, int last, int step = 1) {
    std::string xml;
    for (int row = first; row <= last; row += step) {
        xml += data_row(row);
    }
    return xml;
}

std::string one_cell_row(int row, std::string_view column, std::string_view text) {
    const std::string r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"" + std::string(column) + r + "\" t=\"inlineStr\"><is><t>" + std::string(text) +
           "</t></is></c></row>";
}

std::string empty_rows(int first, int last) {
    std::string xml;
    for (int row = first; row <= last; ++row) {
        xml += one_cell_row(row, "B", "");
    }
    return xml;
}

struct StreamCase {
    std::string name;
    std::string rows;  // the XML inside <sheetData>
    bool streams;      // whether the rows can go to the stream as they are read
};

std::ostream& operator<<(std::ostream& out, const StreamCase& c) {
    return out << c.name;
}

struct Converted {
    std::string csv;
    std::string preview;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    bool streamed = false;
};

// Reads `input` along `path` (with a stream or without) and writes its CSV to `output`.
Converted convert(const fs::path& input, const fs::path& output, std::string_view path, bool stream_it,
                  const csv::WriteOptions& options) {
    csv::CsvStream stream(output, options);
    workbook::ReadPaths paths;
    workbook::ReadOptions read;
    read.path = *workbook::parse_path_choice(path);
    read.paths = &paths;
    read.stream = stream_it ? &stream : nullptr;
    const workbook::Table table = workbook::read_sheet(input, read);
    if (stream.complete()) {
        stream.finish()->commit();
    } else {
        csv::write_file(table, output, options);
    }
    std::ostringstream preview;
    workbook::render_preview(table, preview);
    return {read_bytes(output), preview.str(), table.row_count(), table.column_count(),
            paths.describe().find("streamed") != std::string::npos};
}

class job_Stream : public testing::TestWithParam<StreamCase> {
protected:
    test_support::TempFolder folder;
};

TEST_P(job_Stream, GivesTheBytesOfTheWholeTable) {
    const StreamCase& c = GetParam();
    const fs::path input = folder.path() / "sheet.xlsx";
    test_support::XlsxBuilder()
        .sheet_data(c.rows)
        .shared_strings(R"(<si><t>甲</t></si><si><t>b, "c"</t></si>)")
        .write(input);
    const std::vector<csv::WriteOptions> formats = {
        {},
        {.delimiter = ';', .encoding = csv::Encoding::gb18030},
        {.delimiter = '\t', .encoding = csv::Encoding::utf8_bom},
    };
    for (const csv::WriteOptions& format : formats) {
        SCOPED_TRACE(testing::Message() << "delimiter " << static_cast<int>(format.delimiter));
        const Converted whole = convert(input, folder.path() / "whole.csv", "scanner", false, format);
        const Converted streamed = convert(input, folder.path() / "streamed.csv", "slices", true, format);
        EXPECT_EQ(streamed.streamed, c.streams);
        EXPECT_EQ(streamed.csv, whole.csv);
        EXPECT_EQ(streamed.preview, whole.preview);
        EXPECT_EQ(streamed.rows, whole.rows);
        EXPECT_EQ(streamed.columns, whole.columns);
        EXPECT_FALSE(whole.streamed);
    }
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().extension(), entry.path().filename() == "sheet.xlsx" ? ".xlsx" : ".csv")
            << "no temporary file is left";
    }
}

INSTANTIATE_TEST_SUITE_P(
    job_Stream, job_Stream,
    testing::Values(
        StreamCase{"rows_in_order", data_rows(1, 60), true},
        // Empty rows before the first, between rows and inside slices; rows far apart.
        StreamCase{"rows_with_gaps", data_rows(4, 30, 3) + data_rows(31, 50) + data_row(400) + data_row(1000), true},
        StreamCase{"one_column",
                   [] {
                       std::string xml;
                       for (int row = 1; row <= 80; row += row % 4 == 0 ? 3 : 1) {
                           xml += one_cell_row(row, "A", row % 5 == 0 ? "a,\"b\"" : std::to_string(row));
                       }
                       return xml;
                   }(),
                   true},
        // Rows of empty cells after the last text count for nothing.
        StreamCase{"empty_cells_after_the_last_row",
                   data_rows(1, 40) + one_cell_row(41, "G", "") + one_cell_row(45, "A", "") + one_cell_row(46, "Z", ""),
                   true},
        // A cell emptied again inside its row: the later one wins.
        StreamCase{"cell_emptied_in_its_row",
                   data_rows(1, 40) +
                       R"(<row r="41"><c r="A41"><v>1</v></c><c r="A41" t="inlineStr"><is><t></t></is></c>)"
                       R"(<c r="B41"><v>2</v></c></row>)" +
                       data_rows(42, 60),
                   true},
        // What the first rows do not show gives streaming up.
        StreamCase{"wider_row_later", data_rows(1, 60) + one_cell_row(61, "H", "wide") + data_rows(62, 70), false},
        StreamCase{"row_again_later", data_rows(1, 40) + one_cell_row(3, "A", "again") + data_rows(41, 50), false},
        // The width comes with the first row that holds a text.
        StreamCase{"first_rows_without_text", empty_rows(1, 30) + data_rows(31, 60), true},
        StreamCase{"no_text_at_all", empty_rows(1, 30), false}));

// A stream that cannot write gives streaming up: the table holds every row and
// is written as before, and nothing is left of the stream.
TEST(job_StreamFailure, ReadsTheWholeTableWhenTheStreamCannotWrite) {
    test_support::TempFolder folder;
    const fs::path input = folder.path() / "sheet.xlsx";
    test_support::XlsxBuilder()
        .sheet_data(data_rows(1, 60))
        .shared_strings("<si><t>a</t></si><si><t>b</t></si>")
        .write(input);
    const Converted whole = convert(input, folder.path() / "whole.csv", "scanner", false, {});

    csv::CsvStream stream(folder.path() / "missing" / "out.csv", {});
    workbook::ReadOptions read;
    read.path = *workbook::parse_path_choice("slices");
    read.stream = &stream;
    const workbook::Table table = workbook::read_sheet(input, read);
    EXPECT_FALSE(stream.complete());
    csv::write_file(table, folder.path() / "again.csv");
    EXPECT_EQ(read_bytes(folder.path() / "again.csv"), whole.csv);
    EXPECT_EQ(table.row_count(), 60U);
}

// Sets the developer's reading switch for one test.
class PathChoiceVariable {
public:
    explicit PathChoiceVariable(const char* value) { set(value); }
    PathChoiceVariable(const PathChoiceVariable&) = delete;
    PathChoiceVariable& operator=(const PathChoiceVariable&) = delete;
    ~PathChoiceVariable() { set(""); }

    void set(const char* value) {
#ifdef _WIN32
        _putenv_s(workbook::path_choice_variable, value);
#else
        if (*value == '\0') {
            unsetenv(workbook::path_choice_variable);  // NOLINT(concurrency-mt-unsafe): the test's own thread
        } else {
            setenv(workbook::path_choice_variable, value, 1);  // NOLINT(concurrency-mt-unsafe): as above
        }
#endif
    }
};

// The job writes a streamed CSV, staged or not, as it writes a table, and logs the same lines.
TEST(job_StreamJob, StreamedCsvIsCommittedDirectlyOrStaged) {
    test_support::TempFolder folder;
    const std::string input = folder.text() + "/big.xlsx";
    test_support::XlsxBuilder()
        .sheet_data(data_rows(1, 200))
        .shared_strings("<si><t>a</t></si><si><t>b</t></si>")
        .write(utf8_path(input));
    const std::string output = folder.text() + "/big" + std::string(conversion::output_suffix);
    conversion::JobRequest request;
    request.input = input;
    request.base = folder.text() + "/big";

    PathChoiceVariable choice("scanner");
    std::ostringstream preview;
    std::ostringstream trace;
    test_support::CapturedLogger reference("job_stream_reference");
    ASSERT_EQ(conversion::convert(request, reference.logger(), preview, trace, preview).result,
              conversion::JobResult::converted);
    const std::string whole = read_bytes(utf8_path(output));

    choice.set("slices");
    test_support::CapturedLogger direct("job_stream_direct", logging::levels::debug);
    const conversion::JobOutcome outcome = conversion::convert(request, direct.logger(), preview, trace, preview);
    ASSERT_EQ(outcome.result, conversion::JobResult::converted);
    EXPECT_EQ(read_bytes(utf8_path(output)), whole);
    EXPECT_EQ(outcome.rows, 200U);
    EXPECT_EQ(outcome.columns, 5U);
    std::vector<std::string> direct_lines;
    for (const auto& record : direct.records()) {
        if (record.level == logging::levels::debug) {
            EXPECT_THAT(record.message, testing::HasSubstr("xl/worksheets/sheet1.xml: streamed"));
        } else {
            direct_lines.push_back(record.message);
        }
    }
    ASSERT_EQ(direct_lines.size(), reference.records().size());
    for (std::size_t i = 0; i < direct_lines.size(); ++i) {
        EXPECT_EQ(direct_lines[i].substr(0, 9), reference.records()[i].message.substr(0, 9)) << i;
    }

    fs::remove(utf8_path(output));
    test_support::CapturedLogger staged_log("job_stream_staged");
    conversion::StagedJob staged = conversion::convert_staged(request, staged_log.logger(), preview, trace, preview);
    ASSERT_TRUE(staged.written);
    ASSERT_NE(staged.uncommitted, nullptr);
    EXPECT_FALSE(fs::exists(utf8_path(output))) << "not in place before its commit";
    staged.uncommitted->commit();
    EXPECT_EQ(read_bytes(utf8_path(output)), whole);
    EXPECT_EQ(conversion::finish_staged(std::move(staged), nullptr, 0.1, staged_log.logger(), trace).result,
              conversion::JobResult::converted);
}

}  // namespace
