/*
 * Tests the CSV writer at several levels. It checks field quoting for each delimiter, the exact
 * bytes written for each encoding, and round trips through a separate RFC 4180 parser. It also
 * checks the replacement of earlier files, failures that must leave the target and its folder as
 * they were, and the order in which group commits report their results. Each test works in its own
 * TempFolder, and names() lets it assert that no temporary file is left behind. Tables come either
 * from dense grids through table_of or from a TableBuilder directly.
 */
#include "csv/csv_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "conversion/job.hpp"
#include "csv/csv_format.hpp"
#include "csv/group_commit.hpp"
#include "csv/replacing_file.hpp"
#include "csv_child.hpp"
#include "platform/platform.hpp"
#include "support/process.hpp"
#include "support/rfc4180_parser.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"

#ifdef _WIN32
#include <windows.h>
#endif
#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Grid = std::vector<std::vector<std::string>>;

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    // Two random_device draws joined into one name make it unlikely that runs sharing the temp
    // directory pick the same folder.
    TempFolder() {
        std::random_device device;
        path_ = fs::temp_directory_path() / ("csv_test_" + std::to_string(device()) + std::to_string(device()));
        fs::create_directories(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Owner permissions are restored first because the permission test removes owner write, and
    // remove_all could not delete entries from such a folder. Errors go into ignored, so a failed
    // cleanup never throws from the destructor.
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // File names pass through u8string, so non-ASCII names such as 表格.csv compare as UTF-8 bytes
    // on every platform. A set makes directory order irrelevant.
    std::set<std::string> names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            const std::u8string name = entry.path().filename().u8string();
            names.emplace(name.begin(), name.end());
        }
        return names;
    }

private:
    fs::path path_;
};

// Binary mode keeps CRLF and BOM bytes exactly as written. A file that cannot be opened reads as
// an empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode, so the bytes land unchanged, with no newline translation.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A dense grid as a table; empty strings are empty cells.
workbook::Table table_of(const Grid& grid) {
    // A 1 GiB budget, so the several-MiB random grid fits.
    workbook::MemoryBudget budget(std::size_t{1} << 30U);
    workbook::TableBuilder builder(budget);
    for (std::uint32_t row = 0; row < grid.size(); ++row) {
        for (std::uint32_t column = 0; column < grid[row].size(); ++column) {
            builder.add_cell(row, column, grid[row][column]);
        }
    }
    return std::move(builder).finish();
}

// Only a comma, a quote, CR or LF forces quoting, and quotes inside are doubled. For example, say
// "hi" becomes "say ""hi""". Spaces, a full-width comma and a tab are copied as they are.
TEST(csv_Format, FieldsAreQuotedOnlyWhenTheyMustBe) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain", "plain"},
        {" spaces around ", " spaces around "},
        {"中文，全角逗号", "中文，全角逗号"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"lone\rcr", "\"lone\rcr\""},
        {"cr\r\nlf", "\"cr\r\nlf\""},
        {"tab\there", "tab\there"},
    };
    for (const auto& [field, expected] : cases) {
        // Starting from "x" checks that append_field appends rather than replaces.
        std::string out = "x";
        csv::append_field(out, field);
        EXPECT_EQ(out, "x" + expected) << field;
    }
}

// What the readers mark plain, the writer copies without quotes.
TEST(csv_Format, PlainTextIsWhatNeedsNoQuotes) {
    EXPECT_TRUE(csv::is_plain("12.5 abc 中文"));
    EXPECT_TRUE(csv::is_plain(""));
    // Any text that is not plain must come out changed, that is, quoted.
    for (const std::string_view text : {"a,b", "say \"hi\"", "line\nbreak", "cr\r"}) {
        EXPECT_FALSE(csv::is_plain(text)) << text;
        std::string out;
        csv::append_field(out, text);
        EXPECT_NE(out, text);
    }
}

TEST(csv_Format, EachDelimiterIsQuotedByTheSameRule) {
    struct Case {
        char delimiter;
        std::string field;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {';', "a;b", "\"a;b\""},   {';', "a,b", "a,b"},        {'|', "a|b", "\"a|b\""},
        {'|', "a;b", "a;b"},       {'\t', "a\tb", "\"a\tb\""}, {'\t', "a,b", "a,b"},
        {';', "q\"", "\"q\"\"\""}, {'|', "l\nf", "\"l\nf\""},  {'\t', "c\rr", "\"c\rr\""},
    };
    for (const Case& c : cases) {
        std::string out;
        // FieldRule makes the chosen delimiter trigger quoting in place of the comma, so "a,b"
        // stays bare under ';'. Quotes, CR and LF still force quoting under every delimiter.
        csv::append_field(out, c.field, csv::FieldRule(c.delimiter));
        EXPECT_EQ(out, c.expected) << c.field << " with " << c.delimiter;
    }
}

TEST(csv_Writer, OtherDelimitersAndEncodings) {
    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    workbook::MemoryBudget budget(1 << 20);
    workbook::TableBuilder builder(budget);
    builder.add_cell(0, 0, "a;b", /*plain=*/true);  // plain means no comma, quote or line break only
    builder.add_cell(0, 1, "名");
    const workbook::Table table = std::move(builder).finish();

    csv::write_file(table, output, {';', csv::Encoding::utf8});
    EXPECT_EQ(read_bytes(output), "\"a;b\";名\r\n");
    // utf8_bom puts the three BOM bytes once, before the first row.
    csv::write_file(table, output, {'\t', csv::Encoding::utf8_bom});
    EXPECT_EQ(read_bytes(output),
              "\xEF\xBB\xBF"
              "a;b\t名\r\n");
    std::ostringstream stream;
    csv::write_stream(table, stream, {'|', csv::Encoding::utf8});
    EXPECT_EQ(stream.str(), "a;b|名\r\n");

    // The skip comes after the UTF-8 checks, so those still run under Wine.
    if (test_support::under_wine()) {
        GTEST_SKIP() << "Wine has no code page 54936";
    }
    csv::write_file(table, output, {',', csv::Encoding::gb18030});
    EXPECT_EQ(read_bytes(output), "a;b,\xC3\xFB\r\n");
}

TEST(csv_Encoding, Gb18030HasAFormForEveryCharacterAndReplacesBrokenBytes) {
    if (test_support::under_wine()) {
        GTEST_SKIP() << "Wine has no code page 54936";
    }
    EXPECT_EQ(platform::encode_gb18030("a名€𠀋"), "a\xC3\xFB\xA2\xE3\x95\x32\x83\x37");
    // The broken byte between x and y becomes a replacement form instead of an error, and the
    // bytes around it are kept.
    EXPECT_EQ(platform::encode_gb18030("x\xFFy"), "x\x84\x31\xA4\x37y");
    EXPECT_EQ(platform::encode_gb18030(""), "");
}

TEST(csv_Writer, ExactBytesWithoutBomHeaderOrIndex) {
    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    workbook::MemoryBudget budget(1 << 20);
    workbook::TableBuilder builder(budget);
    builder.add_cell(0, 0, "a");
    builder.add_cell(0, 1, "b,c");
    builder.add_cell(2, 1, "x\"y");
    builder.add_cell(3, 0, "中文");
    csv::write_file(std::move(builder).finish(), output);
    // The table is two columns wide, so the missing row 1 is written as a lone comma. Row 2 has
    // only column 1, so it starts with an empty field. Every line, the last included, ends in
    // CRLF.
    EXPECT_EQ(read_bytes(output), "a,\"b,c\"\r\n,\r\n,\"x\"\"y\"\r\n中文,\r\n");
    // Only the target is left, with no temporary file.
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.csv"});
}

TEST(csv_Writer, OneColumnKeepsEmptyRowsVisible) {
    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    csv::write_file(table_of({{"a"}, {""}, {"c"}}), output);
    // An empty single-column row is written as "" rather than as a blank line, which a reader
    // could take for no row at all.
    EXPECT_EQ(read_bytes(output), "a\r\n\"\"\r\nc\r\n");
    EXPECT_EQ(test_support::parse_rfc4180(read_bytes(output)), (Grid{{"a"}, {""}, {"c"}}));
}

TEST(csv_Writer, EmptyTableGivesAnEmptyFileReplacingAnEarlierOne) {
    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    write_bytes(output, "earlier content\r\n");
    // Even an empty table replaces the earlier file, which must then exist with size zero rather
    // than keep its old content or vanish.
    csv::write_file(workbook::Table{}, output);
    EXPECT_TRUE(fs::exists(output));
    EXPECT_EQ(fs::file_size(output), 0U);
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.csv"});
}

TEST(csv_Writer, ReplacesALongerEarlierFileWhole) {
    const TempFolder folder;
    // A non-ASCII name built with the conversion's output suffix exercises path handling beyond
    // ASCII.
    const fs::path output = folder.path() / fs::path(u8"报表" + std::u8string(conversion::output_suffix.begin(),
                                                                              conversion::output_suffix.end()));
    // The earlier file is 10000 bytes, far longer than the new one, so any tail left over from an
    // in-place overwrite would show.
    write_bytes(output, std::string(10000, 'z'));
    csv::write_file(table_of({{"1", "2"}}), output);
    EXPECT_EQ(read_bytes(output), "1,2\r\n");
    EXPECT_EQ(folder.names().size(), 1U);
}

TEST(csv_RoundTrip, TrickyFieldsComeBackFromAnIndependentParser) {
    // Leading and trailing spaces, formula-like text and leading zeros must come back unchanged,
    // with no trimming, escaping or number conversion.
    const Grid grid = {
        {"comma,inside", "\"quoted\"", "a \"b\" c"},
        {"line\nfeed", "lone\rreturn", "crlf\r\ninside"},
        {" leading", "trailing ", "  "},
        {"中文", "日本語テキスト", "한국어"},
        {"", "", "last only"},
        {"", "", ""},
        {"\r", "\n", ","},
        {"=1+2", "0001", "1e5"},
    };
    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    csv::write_file(table_of(grid), output);
    EXPECT_EQ(test_support::parse_rfc4180(read_bytes(output)), grid);
}

TEST(csv_RoundTrip, ManyBlocksOfRandomFieldsComeBackWhole) {
    // Several MiB, so the writer hands over more than one block.
    std::mt19937 random(12345);
    const std::vector<std::string> pieces = {"a", "Z9", ",", "\"", "\r", "\n", "\r\n", " ", "中", "€", "", "0.5"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    // 60000 rows of 7 fields, each holding 0 to 12 pieces averaging about 1.7 bytes, give roughly
    // 420000 × 10 ≈ 4 MB before quoting.
    Grid grid(60000, std::vector<std::string>(7));
    std::size_t bytes = 0;
    for (auto& row : grid) {
        for (auto& field : row) {
            for (int i = length(random); i > 0; --i) {
                field += pieces[pick(random)];
            }
            bytes += field.size();
        }
    }
    grid.back().back() = "end";
    // If the random draw ever gave less than 3 MiB, the test would no longer span several blocks,
    // so it stops here.
    ASSERT_GT(bytes, std::size_t{3} << 20U);

    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    csv::write_file(table_of(grid), output);
    const std::string text = read_bytes(output);
    ASSERT_GE(text.size(), 2U);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The default encoding writes no BOM.
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(test_support::parse_rfc4180(text), grid);
}

// ---- failures -------------------------------------------------------------------

void expect_write_error(const workbook::Table& table, const fs::path& output, workbook::ErrorKind kind) {
    // Any write that does not throw is a failure. The error must carry the expected kind, name
    // exactly this path, repeat the path in its message and carry a non-empty cause.
    try {
        csv::write_file(table, output);
        ADD_FAILURE() << "no error writing " << output;
    } catch (const workbook::Error& e) {
        EXPECT_EQ(e.kind(), kind) << e.message();
        // e.path() holds UTF-8 bytes, rebuilt as a u8string so that it compares with the output as
        // a path.
        EXPECT_EQ(fs::path(std::u8string(e.path().begin(), e.path().end())), output);
        EXPECT_NE(e.message().find(e.path()), std::string::npos) << e.message();
        EXPECT_FALSE(e.cause().empty());
    }
}

TEST(csv_WriteFailure, OutputPathIsAFolder) {
    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    // A folder with content sits where the file would go. The write must fail without renaming
    // over it, emptying it or leaving a temporary file.
    fs::create_directory(output);
    write_bytes(output / "inside.txt", "keep");
    const auto before = folder.names();
    expect_write_error(table_of({{"a"}}), output, workbook::ErrorKind::write_failed);
    EXPECT_EQ(folder.names(), before);
    EXPECT_TRUE(fs::is_directory(output));
    EXPECT_EQ(read_bytes(output / "inside.txt"), "keep");
}

TEST(csv_WriteFailure, MissingFolderCreatesNothing) {
    const TempFolder folder;
    const fs::path output = folder.path() / "no such folder" / "out.csv";
    // A missing parent folder is not created; the write fails and the test folder stays empty.
    expect_write_error(table_of({{"a"}}), output, workbook::ErrorKind::write_failed);
    EXPECT_TRUE(folder.names().empty());
}

TEST(csv_WriteFailure, FailedRenameRemovesTheTemporaryFileAndKeepsTheTarget) {
    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    {
        csv::ReplacingFile file(output);
        file.write("new content\r\n");
        EXPECT_TRUE(fs::exists(file.temporary_path()));
        // The temporary file lives beside the target, so the commit renames within one folder.
        EXPECT_EQ(file.temporary_path().parent_path(), folder.path());
        // Something takes the target's place while the file is written.
        fs::create_directory(output);
        write_bytes(output / "inside.txt", "keep");
        EXPECT_THROW(file.commit(), workbook::Error);
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.csv"});
    EXPECT_EQ(read_bytes(output / "inside.txt"), "keep");
}

#ifdef _WIN32
// A spreadsheet program keeps the CSV open and shares it with nobody: the job must say so,
// leave the earlier CSV as it was and remove its temporary file.
TEST(csv_WriteFailure, TargetHeldOpenByAnotherProgramIsInUse) {
    const TempFolder folder;
    const fs::path output = folder.path() / u8"表格.csv";
    write_bytes(output, "earlier\r\n");
    // A share mode of 0 lets no other handle open the file for any access while holder stays open.
    HANDLE holder =
        CreateFileW(output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    try {
        csv::write_file(table_of({{"new"}}), output);
        ADD_FAILURE() << "no error writing " << output;
    } catch (const workbook::Error& e) {
        EXPECT_EQ(e.kind(), workbook::ErrorKind::in_use) << e.message();
        const std::u8string path = output.u8string();
        // The whole message is compared, with the path in UTF-8.
        EXPECT_EQ(e.message(), "文件 " + std::string(path.begin(), path.end()) +
                                   " 正被其他程序使用：请先关闭打开它的程序，再重新转档。");
    }
    // Closed before the last checks, because read_bytes could not open the file while it is held.
    CloseHandle(holder);
    EXPECT_EQ(folder.names(), std::set<std::string>{"表格.csv"});
    EXPECT_EQ(read_bytes(output), "earlier\r\n");
}
#endif

// Files committed together, with work that has nothing to commit between them:
// each is told in the order it came, a file whose rename fails as commit() would
// tell it, the others are in place, and no temporary file is left.
TEST(csv_GroupCommit, EachInItsOrderAndAFailedRenameAsCommitSaysIt) {
    const TempFolder one;
    // Even targets go in one folder and odd targets in the other, so one group spans two folders.
    const TempFolder two;
    std::vector<fs::path> targets;
    for (int i = 0; i < 6; ++i) {
        targets.push_back((i % 2 == 0 ? one : two).path() / ("out" + std::to_string(i) + ".csv"));
    }
    // Target 0 starts longer than its new content, so replacing it whole is checked too.
    write_bytes(targets[0], "earlier, longer than the new content\r\n");
    std::vector<std::unique_ptr<csv::ReplacingFile>> files;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Each file is written in full but not yet renamed onto its target.
        files.push_back(csv::write_uncommitted(table_of({{"file", std::to_string(i)}}), targets[i]));
    }
    // Something takes the fourth target's place while the files wait: what commit() says of it.
    std::string expected;
    {
        // The reference is created before the folder takes target 3's place. Its commit therefore
        // fails exactly as files[3]'s commit will, and its message becomes the expected text.
        csv::ReplacingFile reference(targets[3]);
        fs::create_directory(targets[3]);
        write_bytes(targets[3] / "inside.txt", "keep");
        try {
            reference.commit();
        } catch (const workbook::Error& error) {
            expected = error.message();
        }
    }
    ASSERT_FALSE(expected.empty());

    std::vector<std::string> told;
    // tell(what) builds a callback that records what on success, or what followed by the error
    // message when the failure holds a workbook::Error.
    const auto tell = [&told](std::string what) {
        return [&told, what](const std::exception_ptr& failure, double seconds) {
            EXPECT_GE(seconds, 0.0);
            try {
                if (failure) {
                    std::rethrow_exception(failure);
                }
                told.push_back(what);
            } catch (const workbook::Error& error) {
                told.push_back(what + " " + error.message());
            }
        };
    };
    {
        // The arguments follow the order in which the next test's Shape names them: waiting, then
        // flushers.
        csv::GroupCommitter committer(2, 2);
        for (std::size_t i = 0; i < files.size(); ++i) {
            committer.add(std::move(files[i]), tell(std::to_string(i)));
            // An entry with no file still gets its callback, in its place between the files.
            committer.add(nullptr, tell("no file after " + std::to_string(i)));
        }
    }  // the committer commits what waits before it goes
    std::vector<std::string> expected_told;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Each file's report is followed by the report of its null entry, and only file 3 carries
        // the commit error.
        expected_told.push_back(i == 3 ? "3 " + expected : std::to_string(i));
        expected_told.push_back("no file after " + std::to_string(i));
    }
    EXPECT_EQ(told, expected_told);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i != 3) {
            EXPECT_EQ(read_bytes(targets[i]), "file," + std::to_string(i) + "\r\n") << i;
        }
    }
    // The folder that took target 3's place keeps its content.
    EXPECT_EQ(read_bytes(targets[3] / "inside.txt"), "keep");
    // Each folder holds only its three targets, with no temporary files left.
    EXPECT_EQ(one.names(), (std::set<std::string>{"out0.csv", "out2.csv", "out4.csv"}));
    EXPECT_EQ(two.names(), (std::set<std::string>{"out1.csv", "out3.csv", "out5.csv"}));
}

// Groups of every size, up to more files than there are helpers, with helpers
// started as rounds first need them: every file is in place and told once, in order.
TEST(csv_GroupCommit, GroupsOfEverySizeCommitEveryFile) {
    struct Shape {
        std::size_t waiting;
        std::size_t flushers;
    };
    // The shapes cover one helper, more flushers than waiting files, fewer flushers than waiting
    // files, and both at 64.
    for (const Shape shape : {Shape{1, 1}, Shape{4, 64}, Shape{64, 3}, Shape{64, 64}}) {
        SCOPED_TRACE("waiting " + std::to_string(shape.waiting) + ", flushers " + std::to_string(shape.flushers));
        const TempFolder folder;
        constexpr int count = 90;
        std::vector<int> told;
        {
            csv::GroupCommitter committer(shape.waiting, shape.flushers);
            for (int i = 0; i < count; ++i) {
                const fs::path target = folder.path() / ("out" + std::to_string(i) + ".csv");
                committer.add(csv::write_uncommitted(table_of({{"file", std::to_string(i)}}), target),
                              [&told, i](const std::exception_ptr& failure, double /*seconds*/) {
                                  EXPECT_FALSE(failure) << i;
                                  told.push_back(i);
                              });
                // finish() runs after files 29, 59 and 89, so adds go on after each finish, and
                // the destructor finds nothing left waiting.
                if (i % 30 == 29) {
                    committer.finish();
                }
            }
        }
        std::vector<int> expected_told(count);
        std::iota(expected_told.begin(), expected_told.end(), 0);
        EXPECT_EQ(told, expected_told);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(read_bytes(folder.path() / ("out" + std::to_string(i) + ".csv")),
                      "file," + std::to_string(i) + "\r\n")
                << i;
        }
        // Exactly 90 entries: every target and no leftover temporary file.
        EXPECT_EQ(folder.names().size(), std::size_t{count});
    }
}

TEST(csv_WriteFailure, AbandonedFileLeavesNothingBehind) {
    const TempFolder folder;
    const fs::path output = folder.path() / "out.csv";
    write_bytes(output, "earlier\r\n");
    {
        csv::ReplacingFile file(output);
        // The file is destroyed without commit(), which must remove its temporary file and leave
        // the earlier target as it was.
        file.write("half of it");
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.csv"});
    EXPECT_EQ(read_bytes(output), "earlier\r\n");
}

TEST(csv_WriteFailure, FolderThatMayNotBeWrittenKeepsTheEarlierCsv) {
#if defined(__linux__)
    const TempFolder folder;
    // Earlier content with quoted fields, checked byte for byte at the end.
    const std::string earlier = "earlier,csv\r\n\"kept\",\"byte for byte\"\r\n";
    write_bytes(folder.path() / csv_test::child_output_name, earlier);
    // Mode 755 lets an unprivileged process enter and list the folder but not write to it when
    // root owns it.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const auto before = folder.names();

    // A non-root owner still holds owner write, so it is removed, leaving the folder read-only for
    // this process.
    if (::geteuid() != 0) {
        // Permissions stop this process itself once the folder is read-only for it.
        fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(csv_test::write_as_child(folder.path().c_str()), csv_test::refused_no_permission);
    } else {
        // Root passes every permission check: let an unprivileged copy of this program try.
        const fs::path setpriv = "/usr/bin/setpriv";
        if (!fs::exists(setpriv)) {
            GTEST_SKIP() << "running as root without setpriv: cannot drop privileges for this check";
        }
        // The path of this very executable, rerun as the child.
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const auto result =
            test_support::run_process(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", self.string(),
                                                std::string(csv_test::child_flag), folder.path().string()});
        // Without the marker, the child never reached write_as_child, so the setup is at fault and
        // the test is skipped rather than failed.
        if (result.out.find(csv_test::child_marker) == std::string::npos) {
            GTEST_SKIP() << "the unprivileged child could not run (" << result.exit_code << "): " << result.err;
        }
        EXPECT_EQ(result.exit_code, csv_test::refused_no_permission) << result.err;
        // The message must carry the no-permission wording.
        EXPECT_NE(result.err.find("没有权限"), std::string::npos) << result.err;
    }
    // Whichever branch ran, the folder keeps the same entries and the earlier CSV keeps its bytes.
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(read_bytes(folder.path() / csv_test::child_output_name), earlier);
#else
    GTEST_SKIP() << "needs a POSIX system to drop privileges";
#endif
}

}  // namespace
