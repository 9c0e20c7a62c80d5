// The bad-input matrix: each file that cannot be converted goes through the
// whole job (as the window runs it) and through convert_csv_cli. Every case must
// give one ERROR line "转档失败：…" that names the file and says the kind,
// exit status 1 from the CLI, no crash, no partial or temporary file, and an
// earlier CSV beside the workbook left byte for byte as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/capture_handler.hpp"
#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"
#include "job_child.hpp"
#include "logging/program_logging.hpp"
#include "support/process.hpp"
#include "support/xlsx_builder.hpp"
#include "xls/biff_writer.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::utf8_path;
using test_support::write_bytes;
using test_support::XlsxBuilder;
using xls_test::operator+;
using xls_test::operator+=;
using testing::HasSubstr;
using testing::StartsWith;

// Path of the command-line program, from the CONVERT_CSV_CLI macro; the tests only ever start it
// as a child process.
constexpr const char* cli = CONVERT_CSV_CLI;
// The log levels that expect_failure_lines compares with each record: the first record must be
// info and the last one error.
constexpr int info = logging::levels::info;
constexpr int error = logging::levels::error;
// Written beside every workbook before the run; expect_untouched compares the CSV with it byte for
// byte, so any rewrite, truncation or append would show.
constexpr std::string_view earlier_csv = "earlier,csv\r\n\"kept\",\"byte for byte\"\r\n";
constexpr std::string_view one_row =
    R"(<row r="1"><c r="A1" t="inlineStr"><is><t>名称</t></is></c><c r="B1"><v>42</v></c></row>)";
constexpr std::string_view one_row_csv = "名称,42\r\n";

// Copies the byte vector into a std::string unchanged, taking the length from the vector, so NUL
// bytes survive for write_bytes and substr.
std::string text(const xls_test::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A workbook with enough rows that its stream lies in regular sectors past the middle of the file.
xls_test::Bytes good_xls() {
    xls_test::Bytes cells;
    // Row r holds the value r in column 0; 400 such cells make the stream long enough that
    // truncated_xls, which keeps half the file, cuts into it.
    for (unsigned row = 0; row < 400; ++row) {
        cells += xls_test::number(row, 0, 0, row);
    }
    return xls_test::xls_file(8, xls_test::xf(0), {{u"Sheet1", 0, 0x0010, cells}});
}

// Starts from the default package, points the only sheet entry through rId9 at a chartsheet part,
// adds that part and removes the default worksheet, so the workbook names a sheet but has no
// ordinary worksheet.
std::string chart_only_xlsx() {
    const std::string main_ns(test_support::xlsx_main_ns);
    const std::string rels_ns(test_support::xlsx_relationships_ns);
    return XlsxBuilder()
        .part("xl/workbook.xml", "<workbook xmlns=\"" + main_ns + "\" xmlns:r=\"" + rels_ns +
                                     R"("><sheets><sheet name="Chart1" sheetId="1" r:id="rId9"/></sheets></workbook>)")
        .part("xl/_rels/workbook.xml.rels",
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)"
              R"(chartsheet" Target="chartsheets/sheet1.xml"/></Relationships>)")
        .part("xl/chartsheets/sheet1.xml", "<chartsheet xmlns=\"" + main_ns + "\"/>")
        .remove("xl/worksheets/sheet1.xml")
        .bytes();
}

// A bare package whose content types and root relationship both name xl/workbook.bin with a binary
// main type; the case expects it refused as .xlsb, not read as a damaged xlsx.
std::string xlsb_package() {
    return XlsxBuilder::bare()
        .part("[Content_Types].xml", R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                                     R"(<Override PartName="/xl/workbook.bin" ContentType=")"
                                     R"(application/vnd.ms-excel.sheet.binary.macroEnabled.main"/></Types>)")
        .part("_rels/.rels",
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)"
              R"(officeDocument" Target="xl/workbook.bin"/></Relationships>)")
        .part("xl/workbook.bin", std::string("\x83\x01\x00\x84\x01", 5))
        .bytes();
}

// 97 pseudo-random bytes, the same on every run; only the first byte is set by hand, so the case
// never depends on what the generator yields there.
std::string random_bytes() {
    std::mt19937 random(20240229);  // fixed: the same bytes every run
    std::string bytes;
    for (int i = 0; i < 97; ++i) {
        bytes.push_back(static_cast<char>(random() & 0xFFU));
    }
    bytes[0] = '\x8F';  // no signature starts with it
    return bytes;
}

// One case of the matrix: make builds the bad input at the path CaseFolder gives it, and the kind
// and the says text must appear in the trace and the ERROR line.
struct BadInput {
    std::string name;
    std::string file;                           // the workbook's name in the case's folder
    std::function<void(const fs::path&)> make;  // creates the workbook there
    std::string kind;                           // as the trace names it
    std::string says;                           // a piece that the ERROR line must hold
    bool unprivileged = false;                  // run as an unprivileged user
    bool folder_read_only = false;              // the workbook's folder may not be written
};

std::ostream& operator<<(std::ostream& out, const BadInput& c) {
    return out << c.name;
}

// The content is moved into the lambda, so each std::function owns its bytes and can still run
// after bad_inputs returns.
auto bytes_of(std::string content) {
    return [content = std::move(content)](const fs::path& path) { write_bytes(path, content); };
}

std::vector<BadInput> bad_inputs() {
    // Built once, and also the source of the truncated cases, which keep the first half: a
    // 10000-byte file keeps 5000 bytes.
    const std::string xlsx = XlsxBuilder().sheet_data(one_row).bytes();
    const std::string xls = text(good_xls());
    return {
        {"empty_file", "report.xlsx", bytes_of(""), "not a workbook", "空"},
        {"random_bytes", "report.xls", bytes_of(random_bytes()), "not a workbook", "无法识别"},
        {"truncated_xlsx", "report.xlsx", bytes_of(xlsx.substr(0, xlsx.size() / 2)), "damaged", "已损坏"},
        {"truncated_xls", "report.xls", bytes_of(xls.substr(0, xls.size() / 2)), "damaged", "已损坏"},
        {"zip_without_workbook", "report.xlsx", bytes_of(XlsxBuilder::bare().part("readme.txt", "hello").bytes()),
         "not a workbook", "没有工作簿"},
        {"xlsx_with_only_a_chart_sheet", "report.xlsx", bytes_of(chart_only_xlsx()), "damaged", "没有普通工作表"},
        {"xls_with_only_a_chart_sheet", "report.xls",
         bytes_of(text(xls_test::xls_file(8, xls_test::xf(0), {{u"Chart1", 2, 0x0020, xls_test::number(0, 0, 0, 1)}}))),
         "damaged", "没有普通工作表"},
        {"password_protected_xlsx", "report.xlsx",
         bytes_of(text(xls_test::build_compound_file(
                           {{u"EncryptionInfo", xls_test::Bytes(200)}, {u"EncryptedPackage", xls_test::Bytes(5000)}})
                           .bytes)),
         "encrypted", "密码"},
        {"password_protected_xls", "report.xls",
         bytes_of(text(xls_test::xls_file(8, xls_test::filepass() + xls_test::xf(0),
                                          {{u"Sheet1", 0, 0x0010, xls_test::number(0, 0, 0, 1)}}))),
         "encrypted", "密码"},
        {"xlsb_renamed_to_xlsx", "report.xlsx", bytes_of(xlsb_package()), "unsupported format", ".xlsb"},
        {"ods_renamed_to_xlsx", "report.xlsx",
         bytes_of(XlsxBuilder::bare()
                      .part("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
                      .part("content.xml", "<office:document-content/>")
                      .bytes()),
         "unsupported format", ".ods"},
        {"web_page_without_a_table", "report.xls",
         bytes_of("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body><p>1</p></body></html>\n"),
         "not a workbook", "没有表格"},
        {"text_with_a_nul_byte", "report.xls", bytes_of(std::string(9000, 'a') + "\n" + std::string(1, '\0') + "\n"),
         "not a workbook", "NUL"},
        {"text_that_is_no_gb18030", "report.xls", bytes_of("名称\t数量\r\n\xFF\xFF\r\n"), "not a workbook", "GB18030"},
        {"folder_named_like_a_workbook", "report.xlsx", [](const fs::path& path) { fs::create_directory(path); },
         "not a workbook", "文件夹"},
#ifndef _WIN32
        // std::filesystem cannot take a permission away on Windows: these two need a POSIX system.
        {"workbook_without_read_permission", "report.xlsx",
         [xlsx](const fs::path& path) {
             // The workbook itself is valid; only opening it must fail, which a non-root owner
             // cannot get past, and CaseFolder's destructor gives the rights back.
             write_bytes(path, xlsx);
             fs::permissions(path, fs::perms::none);
         },
         "no permission", "没有权限", true},
        {"folder_without_write_permission", "report.xlsx", bytes_of(xlsx), "no permission", "没有权限", true, true},
#endif
    };
}

// Returns the entry names as UTF-8 std::string, copied by iterator range from the char8_t text; a
// set makes the before-and-after comparison ignore listing order.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
    return names;
}

// A folder with the case's workbook and an earlier CSV of the same name beside it.
class CaseFolder {
public:
    // input_ may use folder_ because folder_ is declared first and so is built first; both files
    // are written before any right is taken away, and the name snapshot is taken last so it holds
    // both.
    explicit CaseFolder(const BadInput& c) : input_(folder_.text() + "/" + c.file) {
        // The CSV path replaces the last extension: <folder>/report.xlsx gives <folder>/report
        // followed by output_suffix.
        const std::string base = input_.substr(0, input_.rfind('.'));
        output_ = base + std::string(conversion::output_suffix);
        write_bytes(utf8_path(output_), earlier_csv);
        c.make(utf8_path(input_));
        // Others may enter the folder, so that an unprivileged run reaches the file.
        fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        // Removing owner_write only after both files exist leaves the workbook readable but keeps
        // new files out of the folder, so the failure comes when the CSV is written.
        if (c.folder_read_only) {
            fs::permissions(folder_.path(), fs::perms::owner_write, fs::perm_options::remove);
        }
        before_ = names_in(folder_.path());
    }
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;
    // Gives the owner back every right on the folder and the workbook so they can be removed; the
    // error_code overloads keep the destructor from throwing.
    ~CaseFolder() {
        std::error_code ignored;
        fs::permissions(folder_.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::permissions(utf8_path(input_), fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    const std::string& input() const { return input_; }
    const std::string& output() const { return output_; }

    // Compares the folder's names with the snapshot from construction, which shows any leftover
    // temporary or partial file, then checks the earlier CSV's bytes.
    void expect_untouched() const {
        EXPECT_EQ(names_in(folder_.path()), before_) << "a partial or temporary file was left";
        EXPECT_EQ(read_bytes(utf8_path(output_)), earlier_csv) << "the earlier CSV changed";
    }

private:
    // Declared before input_, because the constructor's initializer reads folder_.text().
    test_support::TempFolder folder_;
    std::string input_;
    std::string output_;
    std::set<std::string> before_;
};

// Root passes every permission check, so unprivileged cases run under an unprivileged user.
struct Runner {
#ifdef _WIN32
    bool as_root = false;
#else
    bool as_root = ::geteuid() == 0;
#endif

    // The program and arguments that run `program` with `arguments` as the case requires.
    std::pair<fs::path, std::vector<std::string>> command(const BadInput& c, const fs::path& program,
                                                          std::vector<std::string> arguments) const {
        // A non-root run already meets the permission checks as any user would, so it needs no
        // wrapper.
        if (!c.unprivileged || !as_root) {
            return {program, std::move(arguments)};
        }
        // setpriv switches the real and effective uid and gid and clears the supplementary groups,
        // then runs the program with the original arguments after its path.
        std::vector<std::string> wrapped{"--reuid=65534", "--regid=65534", "--clear-groups", program.string()};
        wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
        return {"/usr/bin/setpriv", wrapped};
    }
    bool can_run(const BadInput& c) const {
        // False only when a privilege drop is needed, the tests run as root, and /usr/bin/setpriv
        // is missing; the tests then skip the case.
        return !c.unprivileged || !as_root || fs::exists("/usr/bin/setpriv");
    }
};

class BadInputs : public testing::TestWithParam<BadInput> {
protected:
    Runner runner;
};

// A read-only folder gives four records in all, because reading succeeds, and its ERROR line must
// name the CSV rather than the workbook. A failed ASSERT_EQ leaves only this helper, so the caller
// still checks the folder.
void expect_failure_lines(const std::vector<robustness::LoggedLine>& lines, const BadInput& c, const CaseFolder& at) {
    const bool writing = c.folder_read_only;
    ASSERT_EQ(lines.size(), writing ? 4U : 2U);
    EXPECT_EQ(lines.front().level, info);
    EXPECT_EQ(lines.front().message, "正在读取文件…");
    const auto& failure = lines.back();
    EXPECT_EQ(failure.level, error);
    EXPECT_THAT(failure.message, StartsWith("转档失败："));
    EXPECT_THAT(failure.message, HasSubstr(writing ? at.output() : at.input()));
    EXPECT_THAT(failure.message, HasSubstr(c.says));
    // One line only, since parse_child_output splits the child's records at newlines.
    EXPECT_EQ(failure.message.find('\n'), std::string::npos);
}

TEST_P(BadInputs, ThroughTheJob) {
    const BadInput& c = GetParam();
    const CaseFolder folder(c);
    // Without a privilege drop the job runs in this process, and the trace stream must hold the
    // kind as an indented line of its own.
    if (!c.unprivileged || !runner.as_root) {
        test_support::CapturedLogger captured("robustness_job_" + c.name);
        std::ostringstream preview;
        std::ostringstream trace;
        EXPECT_EQ(conversion::run_job(folder.input(), captured.logger(), preview, trace),
                  conversion::JobResult::failed);
        std::vector<robustness::LoggedLine> lines;
        for (const auto& record : captured.records()) {
            lines.push_back({record.level, record.message});
        }
        expect_failure_lines(lines, c, folder);
        EXPECT_THAT(trace.str(), HasSubstr("\n  kind: " + c.kind + "\n"));
    } else {
        if (!runner.can_run(c)) {
            GTEST_SKIP() << "running as root without setpriv: cannot drop privileges for this case";
        }
        // Runs this test program again with job_child_flag, so that the job runs as the
        // unprivileged user; stdout carries the records and stderr the trace.
        const auto [program, arguments] =
            runner.command(c, test_support::this_program(), {std::string(robustness::job_child_flag), folder.input()});
        const auto result = test_support::run_process(program, arguments);
        EXPECT_EQ(result.signal, 0) << result.err;
        // run_job_as_child exits with the JobResult cast to int, so the exit status is compared
        // with the numeric value of failed.
        EXPECT_EQ(result.exit_code, static_cast<int>(conversion::JobResult::failed)) << result.err;
        expect_failure_lines(robustness::parse_child_output(result.out), c, folder);
        EXPECT_THAT(result.err, HasSubstr("\n  kind: " + c.kind + "\n"));
    }
    folder.expect_untouched();
}

TEST_P(BadInputs, ThroughTheCommandLine) {
    const BadInput& c = GetParam();
    // Checked before CaseFolder is built, so a skipped case creates no files.
    if (!runner.can_run(c)) {
        GTEST_SKIP() << "running as root without setpriv: cannot drop privileges for this case";
    }
    const CaseFolder folder(c);
    const auto [program, arguments] = runner.command(c, cli, {folder.input()});

    const auto result = test_support::run_process(program, arguments);

    EXPECT_EQ(result.signal, 0) << result.err;
    if (fs::is_directory(folder.input())) {
        // The command line takes a folder for the workbooks in it, whatever its name: none
        // here, which is a failure of its own.
        EXPECT_EQ(result.exit_code, 1) << result.err;
        // The message shows the path through shown_path, and the summary must count no success and
        // one failure.
        EXPECT_THAT(result.err, HasSubstr("ERROR:convert_csv:转档失败：文件夹 " +
                                          test_support::shown_path(folder.input()) + " 中没有 .xlsx 或 .xls 档案。\n"));
        EXPECT_THAT(result.err, HasSubstr("成功 0 个，失败 1 个"));
        folder.expect_untouched();
        return;
    }
    EXPECT_EQ(result.exit_code, 1) << result.err;
    // The leading newline requires the ERROR line to start its own line after earlier output.
    EXPECT_THAT(result.err, HasSubstr("\nERROR:convert_csv:转档失败："));
    EXPECT_THAT(result.err, HasSubstr(c.says));
    EXPECT_THAT(result.err, HasSubstr("\n  kind: " + c.kind + "\n"));
    folder.expect_untouched();
}

// Each case's name becomes the test's name suffix, so the names must be distinct identifiers.
INSTANTIATE_TEST_SUITE_P(robustness, BadInputs, testing::ValuesIn(bad_inputs()),
                         [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// The one case that must convert: a path that a shell or a naive quoting would break.
TEST(robustness_OddPath, ConvertsThroughTheJobAndTheCommandLine) {
    const test_support::TempFolder folder;
    // Spaces, brackets, quotes and the shell_trouble characters appear in both the folder name and
    // the file name; the job and then the CLI must each write the same CSV.
    const std::string sub =
        folder.text() + "/数据 文件夹 [2024] (副本) {1} 'a' " + std::string(test_support::shell_trouble) + " 【表】";
    fs::create_directory(utf8_path(sub));
    const std::string input = sub + "/报表 “一” 'x' (1).xlsx";
    XlsxBuilder().sheet_data(one_row).write(utf8_path(input));
    const std::string output = sub + "/报表 “一” 'x' (1)" + std::string(conversion::output_suffix);

    test_support::CapturedLogger captured("robustness_odd_path");
    std::ostringstream preview;
    std::ostringstream trace;
    ASSERT_EQ(conversion::run_job(input, captured.logger(), preview, trace), conversion::JobResult::converted)
        << trace.str();
    EXPECT_EQ(read_bytes(utf8_path(output)), one_row_csv);
    // Removed so the CLI has to write the CSV anew instead of leaving the job's file in place.
    fs::remove(utf8_path(output));

    const auto result = test_support::run_process(cli, {input});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(utf8_path(output)), one_row_csv);
    EXPECT_THAT(result.err, HasSubstr("转出档案:" + test_support::shown_path(output) + "\n"));
    // Exactly the workbook and its CSV: no temporary file may be left in the odd folder.
    EXPECT_EQ(names_in(utf8_path(sub)).size(), 2U);
}

}  // namespace
