// Real-world workbooks (see README.md beside this file), each converted as the
// program converts it and checked against what it must give: the CSV file byte
// for byte, the kind of error it is refused with, or only that it converts. The
// cases are the files found in the folder when the test runs, so a workbook added
// there is checked from then on; one without an expectation fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/capture_handler.hpp"
#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using conversion::JobResult;

fs::path corpus_folder() {
    return CONVERT_CSV_CORPUS_DIR;
}

struct Expectation {
    enum class Kind { csv, refused, converts };
    Kind kind;
    std::string error_kind;  // for refused: the kind's name as standard error gives it
};

struct CorpusCase {
    std::string file;
    std::string test_name;  // the file's name as a test's name can spell it
    bool workbook_present = false;
    std::vector<Expectation> expectations;
};

std::ostream& operator<<(std::ostream& out, const CorpusCase& c) {
    return out << c.file;
}

std::vector<std::string> lines_of(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<CorpusCase> corpus_cases() {
    std::map<std::string, CorpusCase> cases;
    const auto at = [&cases](const std::string& file) -> CorpusCase& {
        CorpusCase& c = cases[file];
        c.file = file;
        return c;
    };
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(corpus_folder() / "workbooks", error)) {
        at(entry.path().filename().string()).workbook_present = true;
    }
    for (const auto& entry : fs::directory_iterator(corpus_folder() / "expected", error)) {
        const fs::path name = entry.path().filename();
        if (name.extension() == ".csv") {
            at(name.stem().string()).expectations.push_back({Expectation::Kind::csv, {}});
        }
    }
    for (const std::string& line : lines_of(corpus_folder() / "expected" / "refused.tsv")) {
        const std::size_t tab = line.find('\t');
        const std::string file = line.substr(0, tab);
        if (file != "file") {  // the header
            at(file).expectations.push_back(
                {Expectation::Kind::refused, tab == std::string::npos ? "" : line.substr(tab + 1)});
        }
    }
    for (const std::string& file : lines_of(corpus_folder() / "expected" / "must_convert.txt")) {
        at(file).expectations.push_back({Expectation::Kind::converts, {}});
    }
    std::vector<CorpusCase> list;
    std::vector<std::string> names;
    for (auto& [file, c] : cases) {
        std::string name = file;
        std::ranges::replace_if(
            name, [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) == 0; }, '_');
        while (std::ranges::find(names, name) != names.end()) {
            name += "_";
        }
        names.push_back(name);
        c.test_name = name;
        list.push_back(std::move(c));
    }
    return list;
}

// Where two CSV texts first part, line by line, in a few words.
std::string first_difference(std::string_view expected, std::string_view actual) {
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        if (expected[i] != actual[i]) {
            const auto line_at = [start](std::string_view text) {
                return std::string(text.substr(start, text.find('\n', start) - start));
            };
            return "line " + std::to_string(line) + ": expected \"" + line_at(expected) + "\", got \"" +
                   line_at(actual) + "\"";
        }
        if (expected[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    return "expected " + std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size());
}

// The kind of a failure as the job writes it on standard error.
std::string failure_kind(const std::string& trace) {
    constexpr std::string_view label = "  kind: ";
    const std::size_t at = trace.find(label);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + label.size();
    return trace.substr(start, trace.find('\n', start) - start);
}

struct Outcome {
    JobResult result = JobResult::failed;
    std::string trace;
    std::string csv;
};

// The job takes names ending in .xls or .xlsx only; a macro workbook (.xlsm) is the same package.
Outcome convert(const std::string& file) {
    const test_support::TempFolder folder;
    const fs::path source(file);
    const std::string stem = source.stem().string();
    const std::string name = stem + (source.extension() == ".xls" ? ".xls" : ".xlsx");
    fs::copy_file(corpus_folder() / "workbooks" / file, folder.path() / name);

    test_support::CapturedLogger captured("corpus_test");
    std::ostringstream preview;
    std::ostringstream trace;
    Outcome outcome;
    outcome.result = conversion::run_job(folder.text() + "/" + name, captured.logger(), preview, trace);
    outcome.trace = trace.str();
    const fs::path output = folder.path() / test_support::utf8_path(stem + std::string(conversion::output_suffix));
    if (fs::exists(output)) {
        outcome.csv = test_support::read_bytes(output);
    }
    return outcome;
}

class RealWorkbooks : public testing::TestWithParam<CorpusCase> {};

TEST_P(RealWorkbooks, GiveWhatIsExpected) {
    const CorpusCase& c = GetParam();
    ASSERT_TRUE(c.workbook_present) << "an expectation names " << c.file << ", which is not in workbooks/";
    ASSERT_EQ(c.expectations.size(), 1U)
        << c.file << " needs exactly one expectation: expected/" << c.file
        << ".csv, a line in expected/refused.tsv or a line in expected/must_convert.txt";

    const Expectation& expected = c.expectations.front();
    const Outcome outcome = convert(c.file);
    switch (expected.kind) {
    case Expectation::Kind::csv: {
        ASSERT_EQ(outcome.result, JobResult::converted) << outcome.trace;
        const std::string csv = test_support::read_bytes(corpus_folder() / "expected" / (c.file + ".csv"));
        EXPECT_TRUE(outcome.csv == csv) << first_difference(csv, outcome.csv);
        break;
    }
    case Expectation::Kind::refused:
        EXPECT_EQ(outcome.result, JobResult::failed);
        EXPECT_EQ(failure_kind(outcome.trace), expected.error_kind) << outcome.trace;
        break;
    case Expectation::Kind::converts: EXPECT_EQ(outcome.result, JobResult::converted) << outcome.trace; break;
    }
}

INSTANTIATE_TEST_SUITE_P(corpus, RealWorkbooks, testing::ValuesIn(corpus_cases()),
                         [](const testing::TestParamInfo<CorpusCase>& info) { return info.param.test_name; });

}  // namespace
