// Batches: the same outputs whatever the number of jobs, the report read back,
// and an interrupt that leaves no temporary file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX
#endif

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_fixture.hpp"
#include "support/json_line.hpp"
#include "support/text_lines.hpp"

namespace {

using test_support::lines_of;

namespace fs = std::filesystem;
using cli_test::cli;
using cli_test::output_of;
using cli_test::sheet_csv;
using test_support::run_process;
using testing::HasSubstr;

// Every file below `root` with its bytes, by path relative to `root`.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // UTF-8 with '/' on every system, as the names below are written.
            const std::u8string name = entry.path().lexically_relative(root).generic_u8string();
            files[std::string(name.begin(), name.end())] = test_support::read_bytes(entry.path());
        }
    }
    return files;
}

class cli_Batch : public cli_test::Folder {
protected:
    // `count` small workbooks in a few subfolders, each with rows of its own,
    // and one damaged file among them.
    void make_batch(int count) {
        for (int i = 0; i < count; ++i) {
            std::string rows;
            for (int r = 1; r <= 1 + i % 7; ++r) {
                rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                        "\" t=\"inlineStr\"><is><t>文件" + std::to_string(i) + "</t></is></c><c r=\"B" +
                        std::to_string(r) + "\"><v>" + std::to_string(i * r) + ".5</v></c></row>";
            }
            workbook("in/part" + std::to_string(i % 5) + "/book" + std::to_string(i) + ".xlsx", rows);
        }
        test_support::write_bytes(test_support::utf8_path(at("in/part0/damaged.xlsx")), "PK\x03\x04 not a zip");
    }
};

TEST_F(cli_Batch, OneJobAndFourJobsWriteTheSameFilesAndExitTheSame) {
    make_batch(300);
    const auto one = run_process(cli, {"-q", "-r", "-j", "1", "--output-dir", at("one"), at("in")});
    const auto four = run_process(cli, {"-q", "-r", "-j", "4", "--output-dir", at("four"), at("in")});

    EXPECT_EQ(one.exit_code, 1) << "the damaged file fails";
    EXPECT_EQ(four.exit_code, one.exit_code);
    const auto one_files = tree(folder.path() / "one");
    EXPECT_EQ(one_files.size(), 300U);
    EXPECT_TRUE(one_files == tree(folder.path() / "four"));
    EXPECT_EQ(one_files.at("part1/book6" + std::string(conversion::output_suffix)),
              "文件6,6.5\r\n文件6,12.5\r\n文件6,18.5\r\n文件6,24.5\r\n文件6,30.5\r\n文件6,36.5\r\n文件6,42.5\r\n");
    EXPECT_THAT(four.err, HasSubstr("转档完毕：成功 300 个，失败 1 个"));
}

TEST_F(cli_Batch, TheReportHasOneObjectPerFileThatReadsBack) {
    const std::string good = workbook("good.xlsx");
    const std::string damaged = at("damaged.xlsx");
    test_support::write_bytes(test_support::utf8_path(damaged), "PK\x03\x04 not a zip");
#ifdef _WIN32
    // Windows names are UTF-16 and take no quote, backslash or control character.
    const std::string odd_name = "odd 【一】\u00FF";
#else
    // A folder name that is no UTF-8, with a quote, a backslash and a control character.
    const std::string odd_name = "odd \xFF\"\\\x01";
#endif
    const std::string odd_folder = at(odd_name);
    const std::string odd = workbook(odd_name + "/book.xlsx");
    const std::string report = at("report.jsonl");

    const auto result = run_process(cli, {"-j", "2", "--report", report, good, damaged, odd, at("wrong.XLSX")});
    EXPECT_EQ(result.exit_code, 1);

    std::map<std::string, test_support::JsonObject> by_path;
    for (const std::string& line : lines_of(read(report))) {
        const auto object = test_support::parse_json_line(line);
        by_path[std::get<std::string>(object.at("path"))] = object;
    }
    ASSERT_EQ(by_path.size(), 4U) << read(report);

    const auto& converted = by_path.at(good);
    EXPECT_EQ(std::get<std::string>(converted.at("status")), "converted");
    EXPECT_THAT(std::get<std::vector<std::string>>(converted.at("outputs")),
                testing::ElementsAre(output_of(at("good"))));
    EXPECT_EQ(std::get<double>(converted.at("rows")), 3);
    EXPECT_EQ(std::get<double>(converted.at("columns")), 3);
    EXPECT_GE(std::get<double>(converted.at("seconds")), 0);
    EXPECT_EQ(converted.count("kind"), 0U);

    const auto& failed = by_path.at(damaged);
    EXPECT_EQ(std::get<std::string>(failed.at("status")), "failed");
    EXPECT_EQ(std::get<std::string>(failed.at("kind")), "damaged");
    EXPECT_THAT(std::get<std::string>(failed.at("message")), HasSubstr("文件 " + damaged + " 已损坏"));
    EXPECT_TRUE(std::get<std::vector<std::string>>(failed.at("outputs")).empty());

    EXPECT_EQ(std::get<std::string>(by_path.at(odd).at("status")), "converted");
    EXPECT_EQ(read(output_of(odd_folder + "/book")), sheet_csv);
    EXPECT_EQ(std::get<std::string>(by_path.at(at("wrong.XLSX")).at("kind")), "wrong extension");

    // A second run adds to the report, so that a script can resume a batch.
    ASSERT_EQ(run_process(cli, {"--report", report, good}).exit_code, 0);
    EXPECT_EQ(lines_of(read(report)).size(), 5U);
}

// While one file's CSV is committed the next converts, yet each file's lines come
// whole and in the files' order, its output named only once it is in place, and a
// failure among them (of its reading, of its writing) is told in its place; the
// report keeps the same order.
TEST_F(cli_Batch, OneJobTellsEachFileWholeAndInOrder) {
    std::vector<std::string> books;
    for (int i = 0; i < 6; ++i) {
        books.push_back(workbook("in/book" + std::to_string(i) + ".xlsx"));
    }
    test_support::write_bytes(test_support::utf8_path(books[3]), "PK\x03\x04 not a zip");
    // A folder where the fifth file's CSV goes: its writing fails.
    std::filesystem::create_directory(test_support::utf8_path(output_of(at("in/book4"))));
    const std::string report = at("report.jsonl");

    const auto result = run_process(cli, {"-j", "1", "--report", report, at("in")});
    EXPECT_EQ(result.exit_code, 1) << result.err;

    std::vector<std::string> expected;
    std::vector<std::string> told;
    for (std::size_t i = 0; i < books.size(); ++i) {
        expected.emplace_back("正在读取文件…");
        if (i == 3) {
            expected.push_back("转档失败：文件 " + books[i] + " 已损坏");
        } else if (i == 4) {
            for (const char* line : {"读取完毕", "文件转档中…", "转档失败："}) {
                expected.emplace_back(line);
            }
        } else {
            for (const char* line : {"读取完毕", "文件转档中…", "你的文件已经成功转档为utf8格式的csv档案"}) {
                expected.emplace_back(line);
            }
            expected.push_back("转出档案:" + output_of(at("in/book" + std::to_string(i))));
            expected.emplace_back("转出成功");
        }
    }
    for (const std::string& line : lines_of(result.err)) {
        for (const std::string& start : expected) {
            if (line.starts_with(start)) {  // the plain line, not the one with the level
                told.push_back(start);
                break;
            }
        }
    }
    EXPECT_EQ(told, expected) << result.err;
    std::size_t previews = 0;
    for (std::size_t at = 0; (at = result.out.find("名称", at)) != std::string::npos; at += 1) {
        ++previews;
    }
    EXPECT_EQ(previews, 5U) << "a preview for each file read: " << result.out;

    std::vector<std::string> reported;
    for (const std::string& line : lines_of(read(report))) {
        const auto object = test_support::parse_json_line(line);
        reported.push_back(std::get<std::string>(object.at("path")) + " " + std::get<std::string>(object.at("status")));
    }
    std::vector<std::string> expected_report;
    for (std::size_t i = 0; i < books.size(); ++i) {
        expected_report.push_back(books[i] + (i == 3 || i == 4 ? " failed" : " converted"));
    }
    EXPECT_EQ(reported, expected_report);
}

#ifndef _WIN32
// The interrupt comes as a POSIX signal: not on Windows.
TEST_F(cli_Batch, AnInterruptFinishesTheFileAtHandLeavesNoTemporaryFileAndExits130) {
    std::string rows;
    for (int r = 1; r <= 20000; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>text, quoted</t></is></c></row>";
    }
    for (int i = 0; i < 40; ++i) {
        workbook("in/book" + std::to_string(100 + i) + ".xlsx", rows);
    }
    const std::string first_output = output_of(at("in/book100"));

    const auto result = run_process(cli, {"-q", "-j", "1", at("in")}, [&](pid_t child) {
        // Once the first file is out, the batch is under way.
        for (int i = 0; i < 3000 && !exists(first_output); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child, SIGINT);
        ::kill(child, SIGINT);
    });

    EXPECT_EQ(result.exit_code, 130) << result.err;
    EXPECT_THAT(result.err, HasSubstr("interrupted"));
    std::size_t outputs = 0;
    for (const auto& [name, bytes] : tree(folder.path() / "in")) {
        EXPECT_FALSE(name.find("~convert_csv-") != std::string::npos) << "temporary file left: " << name;
        if (name.ends_with(conversion::output_suffix)) {
            ++outputs;
            EXPECT_EQ(bytes.size(), read(first_output).size()) << name << " is complete";
        }
    }
    EXPECT_GE(outputs, 1U);
    EXPECT_LT(outputs, 40U) << "the batch stopped";
}
#endif

}  // namespace
