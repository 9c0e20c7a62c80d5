// Each option of the command line, and each wrong use of one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <iconv.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cli/cli_fixture.hpp"
#include "support/json_line.hpp"
#include "support/sheets_workbook.hpp"
#include "support/text_lines.hpp"

namespace {

namespace fs = std::filesystem;
using cli_test::cli;
using cli_test::output_of;
using cli_test::sheet_csv;
using test_support::run_process;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The fixture gives each test a fresh temporary folder, so outputs left by one test never meet
// another.
class cli_Options : public cli_test::Folder {};

// A wrong use names the option at fault, exits with 2 and touches no file.
TEST_F(cli_Options, EachWrongUseIsAUsageErrorThatNamesTheOption) {
    // Two real workbooks are present, so a wrong use that converted anyway would leave an output
    // that the checks at the end of the loop would find.
    const std::string input = workbook("in.xlsx");
    const std::string other = workbook("other.xlsx");
    // A folder as input, for the case that pairs -o with it: one named output cannot stand for the
    // many workbooks a folder may hold.
    fs::create_directory(test_support::utf8_path(at("dir")));
    // Each case holds the arguments and the option text that the error message must contain.
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    // The cases cover bad values (zero, negative, not a number, empty after '='), a missing value
    // (--jobs at the end, --report alone), forbidden pairs (-o with two inputs, with a folder or
    // with --output-dir; --all-sheets with --sheet or -o in either order) and a repeated option.
    // "UTF-8" and a literal tab are refused, while later tests accept "utf-8" and "tab". For "-r
    // -x", the unknown option is the one named.
    const std::vector<Case> cases = {
        {{"-j", "0", input}, "--jobs"},
        {{"--jobs", "x", input}, "--jobs"},
        {{"-j", "-1", input}, "--jobs"},
        {{"--jobs=", input}, "--jobs"},
        {{input, "--jobs"}, "--jobs"},
        {{"--sheet", "0", input}, "--sheet"},
        {{"--sheet", "", input}, "--sheet"},
        {{"--encoding", "latin1", input}, "--encoding"},
        {{"--encoding", "UTF-8", input}, "--encoding"},
        {{"--delimiter", ":", input}, "--delimiter"},
        {{"--delimiter", ",,", input}, "--delimiter"},
        {{"--delimiter", "\t", input}, "--delimiter"},
        {{"-o", at("x.csv"), input, other}, "--output"},
        {{"-o", at("x.csv"), at("dir")}, "--output"},
        {{"-o", at("x.csv"), "--output-dir", at("out"), input}, "--output"},
        {{"--all-sheets", "--sheet", "2", input}, "--all-sheets"},
        {{"--sheet", "1", "--all-sheets", input}, "--all-sheets"},
        {{"--all-sheets", "-o", at("x.csv"), input}, "--all-sheets"},
        {{"-q", "--quiet", input}, "--quiet"},
        {{"--report"}, "--report"},
        {{"--output-dir", "", input}, "--output-dir"},
        {{"--bogus", input}, "--bogus"},
        {{"-r", "-x", input}, "-x"},
    };
    // SCOPED_TRACE prints the argument vector with any failure, so the failing case can be told
    // apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto result = run_process(cli, c.arguments);
        // Exit code 2 sets usage errors apart from conversion failures, which exit with 1 in the
        // other tests.
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_THAT(result.err, HasSubstr(c.named));
        EXPECT_THAT(result.err, HasSubstr("usage: convert_csv_cli"));
        EXPECT_THAT(result.out, IsEmpty());
        // These three checks cover every output the cases could have made: the default output
        // beside in.xlsx, the -o target and the --output-dir folder.
        EXPECT_FALSE(exists(output_of(at("in"))));
        EXPECT_FALSE(exists(at("x.csv")));
        EXPECT_FALSE(exists(at("out")));
    }
}

// Help goes to standard output with exit code 0, unlike a usage error, which goes to standard
// error with 2.
TEST_F(cli_Options, HelpListsEveryOptionInBothLanguages) {
    const auto result = run_process(cli, {"--help"});
    EXPECT_EQ(result.exit_code, 0);
    for (const char* option : {"--recursive", "--jobs", "--sheet", "--all-sheets", "--output", "--output-dir",
                               "--encoding", "--delimiter", "--quiet", "--report"}) {
        EXPECT_THAT(result.out, HasSubstr(option));
    }
    // One description in each of the two languages. Both must be in the same output.
    EXPECT_THAT(result.out, HasSubstr("同时转换"));
    EXPECT_THAT(result.out, HasSubstr("convert N files at once"));
}

TEST_F(cli_Options, AFolderStandsForItsWorkbooksInNameOrder) {
    // The names mix the case of their letters and extensions; c.Xls is picked up by its extension
    // even though it holds an .xlsx.
    workbook("b.xlsx");
    workbook("A.XLSX");
    workbook("c.Xls");  // an .xlsx inside: the content decides the reader
    workbook("sub/d.xlsx");
    // Neither the text file nor the earlier CSV counts as an input: the summary expects three
    // successes and no failure.
    test_support::write_bytes(test_support::utf8_path(at("notes.txt")), "not a workbook");
    test_support::write_bytes(test_support::utf8_path(output_of(at("old"))), "an earlier output");

    // With -j 1 the files run one at a time, so the order of the "转出档案:" lines in standard error
    // is the order of conversion.
    const auto flat = run_process(cli, {"-j", "1", folder.text()});
    EXPECT_EQ(flat.exit_code, 0) << flat.err;
    // The trailing "\n" makes each match end at the path, so a longer path that starts with the
    // same text does not count.
    const auto a = flat.err.find("转出档案:" + output_of(at("A")) + "\n");
    const auto b = flat.err.find("转出档案:" + output_of(at("b")) + "\n");
    const auto c = flat.err.find("转出档案:" + output_of(at("c")) + "\n");
    ASSERT_NE(a, std::string::npos) << flat.err;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(read(output_of(at("b"))), sheet_csv);
    // Without --recursive the subfolder is not entered.
    EXPECT_FALSE(exists(output_of(at("sub/d"))));
    EXPECT_THAT(flat.err, HasSubstr("转档完毕：成功 3 个，失败 0 个"));

    // The folder is given with a separator at its end, and --recursive adds sub/d, which raises
    // the summary from three to four.
    const auto deep = run_process(cli, {"--recursive", folder.text() + "/"});
    EXPECT_EQ(deep.exit_code, 0) << deep.err;
    EXPECT_EQ(read(output_of(at("sub/d"))), sheet_csv);
    EXPECT_THAT(deep.err, HasSubstr("转档完毕：成功 4 个，失败 0 个"));
}

// The second sheet is flagged true, and the tests below show it is not counted among the
// worksheets. Each sheet's single cell holds its own name, so the CSV tells which sheet was read.
TEST_F(cli_Options, SheetByPositionOrNameAndAllSheets) {
    const std::string book = at("book.xlsx");
    test_support::sheets_xlsx({{"First"}, {"Chart", true}, {"a/b:c*"}}).write(test_support::utf8_path(book));
    const std::string out = at("out.csv");

    // "--sheet 2" reads "a/b:c*", the third entry. Positions count from 1 over worksheets only,
    // skipping the flagged sheet.
    EXPECT_EQ(run_process(cli, {"--sheet", "2", "-o", out, book}).exit_code, 0);
    EXPECT_EQ(read(out), "a/b:c*\r\n");
    EXPECT_EQ(run_process(cli, {"--sheet", "First", "-o", out, book}).exit_code, 0);
    EXPECT_EQ(read(out), "First\r\n");

    // Asking for the flagged sheet by name fails with 1, lists the worksheets that are present,
    // and writes no output.
    const auto missing = run_process(cli, {"--sheet", "Chart", book});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_THAT(missing.err, HasSubstr("现有的工作表：“First”、“a/b:c*”"));
    EXPECT_FALSE(exists(output_of(at("book"))));

    // --all-sheets writes one file per worksheet, named book_ followed by the sheet name. In
    // "a/b:c*", the characters '/', ':' and '*' each become '_'.
    const auto all = run_process(cli, {"--all-sheets", book});
    EXPECT_EQ(all.exit_code, 0) << all.err;
    EXPECT_EQ(read(output_of(at("book_First"))), "First\r\n");
    EXPECT_EQ(read(output_of(at("book_a_b_c_"))), "a/b:c*\r\n");
}

// With -o, the CSV goes to the chosen path instead of beside the input, and standard output still
// shows the table.
TEST_F(cli_Options, OutputToAFileOrToStandardOutput) {
    const std::string input = workbook("in.xlsx");
    const auto to_file = run_process(cli, {"-o", at("chosen.csv"), input});
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(read(at("chosen.csv")), sheet_csv);
    EXPECT_FALSE(exists(output_of(at("in"))));
    EXPECT_THAT(to_file.out, HasSubstr("名称")) << "the table's rendering";

    // "-" stands for standard output. There the output holds exactly the CSV with no rendering, so
    // the stream can be read as a CSV.
    const auto to_stdout = run_process(cli, {"--output", "-", input});
    EXPECT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, sheet_csv) << "the CSV alone, no rendering";
    EXPECT_FALSE(exists(output_of(at("in"))));
}

// Under --output-dir, each output takes its path relative to the given folder, so deep/ is kept,
// and nothing is written beside the inputs.
TEST_F(cli_Options, OutputDirKeepsTheFolderStructure) {
    workbook("src/one.xlsx");
    workbook("src/deep/two.xlsx");
    const auto result = run_process(cli, {"-r", "--output-dir", at("out"), at("src")});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read(output_of(at("out/one"))), sheet_csv);
    EXPECT_EQ(read(output_of(at("out/deep/two"))), sheet_csv);
    EXPECT_FALSE(exists(output_of(at("src/one"))));
}

#ifndef _WIN32
// Decodes with iconv, as a reader of the file would (mingw has no iconv).
std::string decode(const std::string& bytes, const char* from) {
    // The caller's source encoding is converted to UTF-8. The EXPECT_NE fails the test if iconv
    // does not know the encoding.
    iconv_t converter = iconv_open("UTF-8", from);
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
    // iconv advances non-const pointers into its input, so it works on a copy of the bytes.
    std::string in = bytes;
    // Every character takes at least one input byte and at most four UTF-8 bytes, so four times
    // the input plus a margin always suffices.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    // One call converts everything. It returns (size_t)-1 on an invalid or cut sequence, which the
    // check below reports.
    const std::size_t result = iconv(converter, &src, &src_left, &dst, &dst_left);
    iconv_close(converter);
    EXPECT_NE(result, static_cast<std::size_t>(-1)) << "not valid " << from;
    // dst_left is the unused tail of the buffer; removing it keeps only the bytes written.
    out.resize(out.size() - dst_left);
    return out;
}
#endif

TEST_F(cli_Options, EncodingsDecodeBackToTheSameText) {
    const std::string input = workbook("in.xlsx");
    const std::string output = output_of(at("in"));

    // The lower-case "utf-8" is accepted and gives the same bytes as the default, with no byte
    // order mark.
    ASSERT_EQ(run_process(cli, {"--encoding", "utf-8", input}).exit_code, 0);
    EXPECT_EQ(read(output), sheet_csv);

    // "utf-8-bom" puts the three-byte UTF-8 byte order mark before the same CSV.
    ASSERT_EQ(run_process(cli, {"--encoding", "utf-8-bom", input}).exit_code, 0);
    EXPECT_EQ(read(output), "\xEF\xBB\xBF" + std::string(sheet_csv));

    if (test_support::under_wine()) {
        GTEST_SKIP() << "Wine has no code page 54936";
    }
    // Decoding the GB18030 output must give back the exact UTF-8 CSV. This includes 𠀋, which lies
    // beyond the Basic Multilingual Plane and takes GB18030's four-byte form.
    ASSERT_EQ(run_process(cli, {"--encoding", "gb18030", input}).exit_code, 0);
    const std::string gb = read(output);
    EXPECT_NE(gb, sheet_csv);
#ifndef _WIN32
    EXPECT_EQ(decode(gb, "GB18030"), sheet_csv);
#endif
    // Windows has no iconv here, so on Windows this byte check is the only check of the GB18030
    // output.
    EXPECT_EQ(gb.substr(0, 4), "\xC3\xFB\xB3\xC6") << "名称 in its two-byte GB form";
}

TEST_F(cli_Options, DelimitersQuoteByTheSameRule) {
    const std::string input = workbook("in.xlsx");
    const std::string output = output_of(at("in"));
    struct Case {
        std::string option;
        std::string csv;
    };
    // A field is quoted when it holds the active delimiter or a quote. "a;b|c\td" is left bare
    // under ',' but quoted under ';', '|' and tab. Empty cells stay empty fields between
    // delimiters.
    const std::vector<Case> cases = {
        {",", std::string(sheet_csv)},
        {";", "名称;42;\r\n\"x,\"\"y\"\"\";;\r\n\"a;b|c\td\";;€ 𠀋\r\n"},
        {"|", "名称|42|\r\n\"x,\"\"y\"\"\"||\r\n\"a;b|c\td\"||€ 𠀋\r\n"},
        {"tab", "名称\t42\t\r\n\"x,\"\"y\"\"\"\t\t\r\n\"a;b|c\td\"\t\t€ 𠀋\r\n"},
    };
    // Every case writes to the same output path, so each read sees only that run's result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(run_process(cli, {"--delimiter", c.option, input}).exit_code, 0);
        EXPECT_EQ(read(output), c.csv);
    }
}

// Quiet: a file that converts prints nothing; failures and the summary remain.
TEST_F(cli_Options, QuietPrintsNothingForAConvertedFileButEachFailureAndTheSummary) {
    const std::string input = workbook("in.xlsx");
    const std::string wrong = at("wrong.XLSX");
    // Named on the command line, a file ending in upper-case .XLSX is refused by its extension,
    // even though it was never created. The folder scan in an earlier test takes A.XLSX.
    const auto result = run_process(cli, {"-q", input, wrong});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(exists(output_of(at("in"))));
    EXPECT_THAT(result.out, IsEmpty());
    // Each failure line comes twice, once with the "ERROR:convert_csv:" prefix and once plain.
    // That makes five lines: two for the name, two for the reason and one summary.
    const auto lines = test_support::lines_of(result.err);
    ASSERT_EQ(lines.size(), 5U) << result.err;
    EXPECT_EQ(lines[0], "ERROR:convert_csv:档名：" + wrong);
    EXPECT_EQ(lines[1], "档名：" + wrong);
    EXPECT_EQ(lines[2], "ERROR:convert_csv:检测异常：选择的文件格式(非xlsx或xls)错误。");
    EXPECT_EQ(lines[3], "检测异常：选择的文件格式(非xlsx或xls)错误。");
    // StartsWith, because the summary line goes on after the counts.
    EXPECT_THAT(lines[4], testing::StartsWith("转档完毕：成功 1 个，失败 1 个"));

    // A quiet batch of files that all convert says only how it went, whatever -j.
    workbook("batch/a.xlsx");
    // A name like b.xls.xlsx is taken by its last extension only.
    workbook("batch/b.xls.xlsx");
    workbook("batch/c.xlsx");
    // Quiet output is the same single line whether one job or two run.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const auto batch = run_process(cli, {"-q", "-j", jobs, at("batch")});
        EXPECT_EQ(batch.exit_code, 0);
        EXPECT_THAT(batch.out, IsEmpty());
        const auto batch_lines = test_support::lines_of(batch.err);
        ASSERT_EQ(batch_lines.size(), 1U) << batch.err;
        EXPECT_THAT(batch_lines[0], testing::StartsWith("转档完毕：成功 3 个，失败 0 个"));
    }
}

// A folder that holds no workbook is a failure, so that a mistyped path is noticed.
TEST_F(cli_Options, AFolderWithoutWorkbooksFails) {
    // "empty" holds nothing. "notes" holds only a text file at its top level and a workbook one
    // folder down.
    const std::string empty = at("empty");
    fs::create_directories(test_support::utf8_path(empty));
    fs::create_directories(test_support::utf8_path(at("notes")));
    test_support::write_bytes(test_support::utf8_path(at("notes/a.txt")), "text");
    workbook("notes/deeper/b.xlsx");
    const std::string input = workbook("in.xlsx");
    const std::string report = at("report.jsonl");

    // The good file still converts next to the two failing folders, and the exit code is 1 because
    // of the folders.
    const auto result = run_process(cli, {"-q", "--report", report, empty, at("notes"), input});

    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_TRUE(exists(output_of(at("in"))));
    EXPECT_FALSE(exists(output_of(at("notes/deeper/b"))));
    for (const std::string& folder_path : {empty, at("notes")}) {
        const std::string line = "转档失败：文件夹 " + folder_path + " 中没有 .xlsx 或 .xls 档案。";
        // Each folder's failure is told with the prefix and then plain, on two consecutive lines.
        EXPECT_THAT(result.err, HasSubstr("ERROR:convert_csv:" + line + "\n" + line + "\n"));
    }
    EXPECT_THAT(result.err, HasSubstr("转档完毕：成功 1 个，失败 2 个"));
    // Two jobs by default: the lines come in the order the files end.
    const auto report_lines = test_support::lines_of(read(report));
    // Folders get report lines too: one line for each of the three inputs.
    ASSERT_EQ(report_lines.size(), 3U);
    for (const std::string& folder_path : {empty, at("notes")}) {
        // Lines are found by path, not by position, since with two jobs their order can vary.
        const auto line = std::find_if(report_lines.begin(), report_lines.end(), [&](const std::string& text) {
            return std::get<std::string>(test_support::parse_json_line(text).at("path")) == folder_path;
        });
        ASSERT_NE(line, report_lines.end()) << folder_path;
        const auto fields = test_support::parse_json_line(*line);
        EXPECT_EQ(std::get<std::string>(fields.at("status")), "failed");
        EXPECT_EQ(std::get<std::string>(fields.at("kind")), "no workbook");
    }

    // Into its subfolders, the same folder holds one.
    EXPECT_EQ(run_process(cli, {"-q", "-r", at("notes")}).exit_code, 0);
    EXPECT_TRUE(exists(output_of(at("notes/deeper/b"))));
    // A folder given alone, without any option, fails the same way.
    const auto alone = run_process(cli, {empty});
    EXPECT_EQ(alone.exit_code, 1);
    EXPECT_THAT(alone.err, HasSubstr("ERROR:convert_csv:转档失败：文件夹 " + empty + " 中没有 .xlsx 或 .xls 档案。"));
}

TEST_F(cli_Options, NoOptionAddsNothingAndStandardErrorIsNoTerminal) {
    const std::string input = workbook("in.xlsx");
    // One file and no option: no summary line is printed.
    const auto plain = run_process(cli, {input});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_THAT(plain.err, Not(HasSubstr("转档完毕")));

    // A batch says how it went, but draws no progress line into a file.
    const auto batch = run_process(cli, {"-j", "2", input, input});
    EXPECT_EQ(batch.exit_code, 0);
    EXPECT_THAT(batch.err, HasSubstr("转档完毕：成功 2 个，失败 0 个"));
    EXPECT_THAT(batch.err, Not(HasSubstr("\r")));
    EXPECT_THAT(batch.err, Not(HasSubstr("[1/2]")));
    EXPECT_THAT(batch.err, Not(HasSubstr("\x1b[")));
}

#ifndef _WIN32
// The progress line needs a terminal, here a POSIX pseudo-terminal: not on Windows.

// Runs the program with standard error on a terminal (a pseudo-terminal) and
// returns what it wrote there.
std::string standard_error_on_a_terminal(const std::vector<std::string>& arguments) {
    int master = -1;
    int slave = -1;
    // openpty gives a linked pair: the child writes its standard error to the slave side, and the
    // test reads the master side.
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output go to /dev/null, so only standard error is a terminal, and any
    // progress line shown comes from that alone.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    // The child needs only the slave side.
    posix_spawn_file_actions_addclose(&actions, master);
    // owned keeps the strings alive while argv points into them. argv starts with the program path
    // and ends with nullptr, as posix_spawn requires.
    std::vector<std::string> owned{cli};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The child gets the test's own environment. posix_spawn returns 0 when the child was started.
    const int spawned = posix_spawn(&pid, cli, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    std::string text;
    if (spawned == 0) {
        // The terminal reports an error once the program has gone and nothing is left to read.
        std::array<char, 4096> buffer{};
        // Reads go on while they return bytes; an end or an error stops the loop.
        for (ssize_t got = 0; (got = ::read(master, buffer.data(), buffer.size())) > 0;) {
            text.append(buffer.data(), static_cast<std::size_t>(got));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    }
    ::close(master);
    return text;
}

TEST_F(cli_Options, OnATerminalABatchRedrawsOneProgressLineInPlace) {
    workbook("a.xlsx");
    workbook("b.xlsx");
    const std::string shown = standard_error_on_a_terminal({"-q", "-j", "1", folder.text()});
    // "\r\x1b[K" moves to the start of the line and clears it before each redraw. The first
    // drawing shows 0 of 2 done.
    EXPECT_THAT(shown, HasSubstr("\r\x1b[K[0/2] 失败 / failed 0 · "));
    // A later drawing of the same line, checked without fixing which count it shows.
    EXPECT_THAT(shown, HasSubstr("/2] 失败 / failed 0 · "));
    // The line is taken away before the summary.
    EXPECT_THAT(shown, HasSubstr("\r\x1b[K转档完毕：成功 2 个，失败 0 个"));

    // One file with an option is a batch of one: its line too.
    const std::string one = standard_error_on_a_terminal({"-q", at("a.xlsx")});
    EXPECT_THAT(one, HasSubstr("\r\x1b[K[0/1] 失败 / failed 0 · "));
    EXPECT_THAT(one, HasSubstr("\r\x1b[K转档完毕：成功 1 个，失败 0 个"));

    // One file given by name, with no option, is converted as ever: no progress line.
    const std::string single = standard_error_on_a_terminal({at("a.xlsx")});
    // With no option, a single file gets no progress line at all.
    EXPECT_THAT(single, Not(HasSubstr("\x1b[K")));
    EXPECT_THAT(single, HasSubstr("转出档案:"));
}
#endif

}  // namespace
