// Whole conversions through the window, as a user runs them: the real buttons,
// the file dialog, the real job, the console and the CSV file.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>

#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"
#include "gui/console_lines.hpp"
#include "gui/modal.hpp"
#include "gui/window_fixture.hpp"
#include "logging/logging.hpp"
#include "support/xlsx_builder.hpp"

namespace {

using gui_test::find_button;
using gui_test::shown_lines;
using gui_test::wait_until;

// Copied into a std::string so it can be joined to paths with +.
const std::string output_suffix(conversion::output_suffix);

// Builds the XML for one worksheet row holding two inline-string cells in columns A and B; for row
// 2 the cells are A2 and B2. The values are inserted as given, without escaping.
std::string inline_row(int row, const std::string& first, const std::string& second) {
    const auto r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + first + "</t></is></c><c r=\"B" + r +
           "\" t=\"inlineStr\"><is><t>" + second + "</t></is></c></row>";
}

class EndToEnd : public gui_test::WindowTest {
protected:
    // The program's start-up passes INFO and above; the job's DEBUG lines never reach its window.
    EndToEnd() : root_level_(logging::root_logger().level()) {
        // The test runs the real job, so the root level is set to what the program uses, keeping
        // DEBUG lines out of the line counts below.
        logging::root_logger().set_level(logging::levels::info);
    }
    // Restores the root level that was saved, so later tests see it unchanged.
    ~EndToEnd() override { logging::root_logger().set_level(root_level_); }
    EndToEnd(const EndToEnd&) = delete;
    EndToEnd& operator=(const EndToEnd&) = delete;
    EndToEnd(EndToEnd&&) = delete;
    EndToEnd& operator=(EndToEnd&&) = delete;

    // The window gets the real conversion job, not a fake runner.
    conversion::JobRunner runner() override { return conversion::run_job; }

    QString workbook_path(const std::string& name) const { return QString::fromStdString(folder.text() + "/" + name); }

    // Clicks the browse button on the selection page, types the path into the file dialog while it
    // is open, and then requires that the dialog closed and that the page took the path.
    void choose_with_dialog(const QString& path) {
        const auto outcome = gui_test::answer_modal(
            [this] { QTest::mouseClick(find_button(*page->frame1, QStringLiteral("选择文件")), Qt::LeftButton); },
            [path](QWidget& modal) {
                auto* dialog = qobject_cast<QFileDialog*>(&modal);
                ASSERT_NE(dialog, nullptr);
                gui_test::type_into_dialog(*dialog, path);
            });
        ASSERT_TRUE(outcome.appeared);
        ASSERT_TRUE(outcome.closed);
        ASSERT_EQ(page->file_path.value(), path);
    }

    // Presses "一键转档" and waits until the job has ended and shown `lines` lines.
    void convert_and_wait(std::size_t lines) {
        QTest::mouseClick(find_button(*page->frame1, QStringLiteral("一键转档")), Qt::LeftButton);
        ASSERT_NE(page->frame2, nullptr);
        // Waits in three steps, ending on the line count, because the console can still be showing
        // lines after the job and the progress bar have both stopped.
        ASSERT_TRUE(wait_job_end());
        ASSERT_TRUE(wait_until([this] { return !page->progressbar->is_running(); }));
        ASSERT_TRUE(wait_until([&] { return shown_lines(*page->console->scrolled_text).size() >= lines; }));
    }

    void go_back_to_selection() {
        // Any modal that appears is closed, but going back must not open one at all.
        const auto outcome = gui_test::answer_modal(
            [this] { QTest::mouseClick(find_button(*page->frame2, QStringLiteral("重新选择文件")), Qt::LeftButton); },
            [](QWidget& modal) { modal.close(); });
        EXPECT_FALSE(outcome.appeared);
        EXPECT_TRUE(page->frame1->isVisible());
        EXPECT_FALSE(page->frame2->isVisible());
    }

    // Counts every entry in the temporary folder, including the workbook itself.
    std::size_t files_in_folder() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()));
    }

    test_support::TempFolder folder;

private:
    std::optional<int> root_level_;
};

const QColor black(QStringLiteral("black"));
const QColor green(QStringLiteral("green"));
const QColor orange(QStringLiteral("orange"));
const QColor red(QStringLiteral("red"));

TEST_F(EndToEnd, ConvertsAWorkbookAndConvertsItAgainAfterGoingBack) {
    test_support::XlsxBuilder()
        .sheet_data(inline_row(1, "名称", "备注") + inline_row(2, "苹果", "a,b"))
        .write(folder.path() / "report.xlsx");
    const QString path = workbook_path("report.xlsx");
    const std::string output = folder.text() + "/report" + output_suffix;

    choose_with_dialog(path);
    convert_and_wait(6);
    auto lines = shown_lines(*page->console->scrolled_text);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0].text, "正在读取文件…");
    EXPECT_TRUE(lines[1].text.starts_with("读取完毕：共花了") && lines[1].text.ends_with("秒")) << lines[1].text;
    EXPECT_EQ(lines[2].text, "文件转档中…");
    EXPECT_EQ(lines[3].text, "你的文件已经成功转档为utf8格式的csv档案");
    EXPECT_EQ(lines[4].text, "转出档案:" + output);
    EXPECT_TRUE(lines[5].text.starts_with("转出成功：共使用") && lines[5].text.ends_with("秒转出文件"))
        << lines[5].text;
    // The first three progress lines are black, the success line is green, and the two lines after
    // it are orange.
    const QColor expected_colours[] = {black, black, black, green, orange, orange};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].colour, expected_colours[i]) << lines[i].text;
    }
    // Rows end in CRLF, and "a,b" is quoted because it contains a comma.
    EXPECT_EQ(test_support::read_bytes(test_support::utf8_path(output)), "名称,备注\r\n苹果,\"a,b\"\r\n");

    go_back_to_selection();
    EXPECT_EQ(page->file_path.value(), path);

    // Rewrites the same workbook and converts again without choosing it anew, because going back
    // kept the path.
    test_support::XlsxBuilder().sheet_data(inline_row(1, "second", "run")).write(folder.path() / "report.xlsx");
    QTest::mouseClick(find_button(*page->frame1, QStringLiteral("一键转档")), Qt::LeftButton);
    // Right after the click the new page's console is empty, before any line of the second run is
    // shown.
    EXPECT_TRUE(gui_test::console_text(*page).isEmpty()) << "a new page starts with an empty console";
    ASSERT_TRUE(wait_job_end());
    ASSERT_TRUE(wait_until([this] { return shown_lines(*page->console->scrolled_text).size() >= 6; }));
    lines = shown_lines(*page->console->scrolled_text);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0].text, "正在读取文件…");
    EXPECT_EQ(test_support::read_bytes(test_support::utf8_path(output)), "second,run\r\n");
    // The folder holds the workbook and a single CSV: the second run overwrote the first output.
    EXPECT_EQ(files_in_folder(), 2U);
}

TEST_F(EndToEnd, AWrongExtensionGivesTwoRedLinesAndLetsTheUserGoBack) {
    // The job treats an upper-case extension as wrong, even though a drop accepts it.
    test_support::XlsxBuilder().sheet_data(inline_row(1, "x", "y")).write(folder.path() / "report.XLSX");
    const QString path = workbook_path("report.XLSX");

    choose_with_dialog(path);
    convert_and_wait(2);
    const auto lines = shown_lines(*page->console->scrolled_text);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].text, "档名：" + path.toStdString());
    EXPECT_EQ(lines[1].text, "检测异常：选择的文件格式(非xlsx或xls)错误。");
    EXPECT_EQ(lines[0].colour, red);
    EXPECT_EQ(lines[1].colour, red);
    // The folder holds only the workbook, because the job wrote no output.
    EXPECT_EQ(files_in_folder(), 1U) << "nothing is written";
    go_back_to_selection();
}

TEST_F(EndToEnd, ADamagedWorkbookIsReportedAndLetsTheUserGoBack) {
    // The file starts with a zip signature but is not a complete package, so reading begins and
    // then fails.
    test_support::write_bytes(folder.path() / "damaged.xlsx", "PK\x03\x04 this is not a whole zip package");
    const QString path = workbook_path("damaged.xlsx");

    choose_with_dialog(path);
    convert_and_wait(2);
    const auto lines = shown_lines(*page->console->scrolled_text);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].text, "正在读取文件…");
    // The failure line starts with the same prefix the console test uses for red lines.
    EXPECT_TRUE(lines[1].text.starts_with("转档失败：")) << lines[1].text;
    EXPECT_EQ(lines[1].colour, red);
    EXPECT_EQ(files_in_folder(), 1U) << "no CSV file is left behind";
    go_back_to_selection();
}

}  // namespace
