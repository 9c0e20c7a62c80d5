/*
 * Tests the progress page that replaces the selection page once a conversion starts. The
 * WindowTest fixture supplies a scripted job that can be held, released, given log lines and given
 * a result. The tests cover the page's layout, that the job is running before the page takes
 * input, that "重新选择文件" is refused with a box while the job runs and allowed after it ends, that
 * the job's lines reach the console, that every outcome stops the bar, and that a second
 * conversion builds a fresh page. Boxes are answered through answer_modal, because their exec
 * would otherwise block the test.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "gui/job_result_name.hpp"
#include "gui/modal.hpp"
#include "gui/window_fixture.hpp"
#include "logging/program_logging.hpp"

namespace {

using conversion::JobResult;
using gui_test::answer_modal;
using gui_test::find_button;
using gui_test::wait_until;

const QString workbook = QStringLiteral("D:/data/report.xlsx");

class ProgressPage : public gui_test::WindowTest {
protected:
    // This can be null; the layout test asserts it is not before using it.
    QAbstractButton* back_button() const { return find_button(*page->frame2, QStringLiteral("重新选择文件")); }

    // Presses "重新选择文件" while the job runs and checks the refusal.
    void expect_busy_box() {
        // The click runs inside answer_modal because the box's exec blocks until the answer
        // presses Ok. closed stays true only if that Ok closed the box; it is false if the box was
        // forced shut after the timeout.
        const auto outcome = answer_modal([this] { QTest::mouseClick(back_button(), Qt::LeftButton); },
                                          [](QWidget& modal) {
                                              auto* box = qobject_cast<QMessageBox*>(&modal);
                                              ASSERT_NE(box, nullptr);
                                              EXPECT_EQ(box->windowTitle().toStdString(), "錯誤");
                                              EXPECT_EQ(box->text().toStdString(), "转档已启动，请勿重复操作。");
                                              EXPECT_EQ(box->icon(), QMessageBox::Information);
                                              EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
                                              box->button(QMessageBox::Ok)->click();
                                          });
        EXPECT_TRUE(outcome.appeared);
        EXPECT_TRUE(outcome.closed);
    }

    void go_back() {
        const auto outcome = answer_modal([this] { QTest::mouseClick(back_button(), Qt::LeftButton); },
                                          [](QWidget& modal) { modal.close(); });
        EXPECT_FALSE(outcome.appeared) << "no box once the job has ended";
    }
};

TEST_F(ProgressPage, IsLaidOutAsNotebookStatusFrameButtonConsoleAndBar) {
    // Holding the job keeps the page in its running state while it is inspected.
    job.hold();
    start_conversion(workbook);
    ASSERT_NE(page->frame2, nullptr);
    EXPECT_FALSE(page->frame1->isVisible());
    EXPECT_TRUE(page->frame2->isVisible());
    // The page is a direct child of the root window, not nested inside the selection page.
    EXPECT_EQ(page->frame2->parentWidget(), root.get());
    // The page fills the window.
    ASSERT_TRUE(wait_until([this] { return page->frame2->geometry() == root->rect(); }));

    auto* notebook = page->frame2->findChild<QTabWidget*>();
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->count(), 1);
    EXPECT_EQ(notebook->tabText(0).toStdString(), " 目前进度 ");
    EXPECT_EQ(page->frame2->layout()->itemAt(0)->widget(), notebook);

    QWidget* tab = notebook->widget(0);
    auto* status_frame = tab->findChild<QGroupBox*>();
    ASSERT_NE(status_frame, nullptr);
    EXPECT_EQ(status_frame->title().toStdString(), " 状态列 ");
    ASSERT_EQ(tab->layout()->count(), 2);
    EXPECT_EQ(tab->layout()->itemAt(0)->widget(), status_frame);
    EXPECT_EQ(tab->layout()->itemAt(1)->widget(), page->progressbar.data());

    ASSERT_NE(back_button(), nullptr);
    ASSERT_NE(page->console, nullptr);
    ASSERT_EQ(status_frame->layout()->count(), 2);
    EXPECT_EQ(status_frame->layout()->itemAt(0)->widget(), back_button());
    EXPECT_EQ(status_frame->layout()->itemAt(1)->widget(), page->console->scrolled_text.data());
    EXPECT_EQ(page->console->frame, status_frame);
    // The button stretches across the group box: its width is the box's contents width minus the
    // layout's left and right margins.
    EXPECT_EQ(back_button()->width(), status_frame->contentsRect().width() -
                                          status_frame->layout()->contentsMargins().left() -
                                          status_frame->layout()->contentsMargins().right());

    ASSERT_NE(page->progressbar, nullptr);
    EXPECT_EQ(page->progressbar->orientation(), Qt::Horizontal);
    EXPECT_EQ(page->progressbar->sizeHint().width(), 200);
    EXPECT_TRUE(page->progressbar->is_running());
    EXPECT_EQ(page->progressbar->minimum(), 0);
    // A range of 0 to 0 makes the bar show busy motion. Once the job ends, the range leaves 0, as
    // checked after release.
    EXPECT_EQ(page->progressbar->maximum(), 0) << "indeterminate";
}

TEST_F(ProgressPage, JobIsRunningBeforeThePageTakesInput) {
    job.hold();
    // p1_next_page is called directly instead of clicking, so the checks below run before the
    // event loop gets a turn.
    page->file_path.set(workbook);
    page->p1_next_page();
    // By the time p1_next_page returns, the flag is already raised and the mission exists.
    EXPECT_EQ(page->a.load(), 1);
    ASSERT_NE(page->mission, nullptr);
    EXPECT_TRUE(page->console->scrolled_text->toPlainText().isEmpty());
    // This waits until the held job has received its path.
    ASSERT_TRUE(wait_job_started());
    EXPECT_EQ(job.paths(), std::vector<std::string>{"D:/data/report.xlsx"});
}

TEST_F(ProgressPage, BackIsRefusedWhileTheJobRunsAndAllowedAfter) {
    job.hold();
    start_conversion(workbook);
    ASSERT_TRUE(wait_job_started());
    expect_busy_box();
    EXPECT_TRUE(page->frame2->isVisible());
    EXPECT_FALSE(page->frame1->isVisible());
    EXPECT_EQ(page->a.load(), 1);
    EXPECT_TRUE(page->progressbar->is_running());

    // Releasing lets the job return. After that, the bar stops and the back button no longer
    // brings up the box.
    job.release();
    ASSERT_TRUE(wait_job_end());
    EXPECT_FALSE(page->progressbar->is_running());
    EXPECT_NE(page->progressbar->maximum(), 0);

    go_back();
    EXPECT_TRUE(page->frame1->isVisible());
    EXPECT_FALSE(page->frame2->isVisible());
    // Going back keeps the chosen path in both file_path and the selection page's field.
    EXPECT_EQ(page->file_path.value(), workbook);
    EXPECT_EQ(page->frame1->findChild<QLineEdit*>()->text(), workbook);
}

TEST_F(ProgressPage, ShowsTheJobsLinesInTheConsole) {
    job.set_lines({{logging::levels::info, "正在读取文件…"},
                   {logging::levels::good, "你的文件已经成功转档为utf8格式的csv档案"},
                   {logging::levels::warning, "转出档案:D:/data/report.csv"}});
    start_conversion(workbook);
    ASSERT_TRUE(wait_job_end());
    // Three lines, each ending in a newline, leave an empty last block. blockCount therefore
    // reaches 4 only once all three lines have arrived.
    ASSERT_TRUE(wait_until([this] { return page->console->scrolled_text->blockCount() == 4; }));
    EXPECT_EQ(gui_test::console_text(*page).toStdString(),
              "正在读取文件…\n你的文件已经成功转档为utf8格式的csv档案\n转出档案:D:/data/report.csv\n");
}

// Whatever the job's outcome, the bar stops and the way back opens.
class ProgressPageOutcome : public ProgressPage, public ::testing::WithParamInterface<JobResult> {};

TEST_P(ProgressPageOutcome, StopsTheBarAndLowersTheFlag) {
    // The same error line is logged whatever the result, so only the returned result varies
    // between instances.
    job.set_result(GetParam());
    job.set_lines({{logging::levels::error, "转档失败：文件已损坏。"}});
    start_conversion(workbook);
    ASSERT_TRUE(wait_job_end());
    ASSERT_TRUE(wait_until([this] { return !page->progressbar->is_running(); }));
    go_back();
    EXPECT_TRUE(page->frame1->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ProgressPageOutcome,
                         ::testing::Values(JobResult::converted, JobResult::wrong_extension, JobResult::failed),
                         gui_test::job_result_name);

TEST_F(ProgressPage, SecondConversionBuildsANewPageWithAnEmptyConsole) {
    job.set_lines({{logging::levels::info, "first"}});
    start_conversion(workbook);
    ASSERT_TRUE(wait_job_end());
    ASSERT_TRUE(wait_until([this] { return !gui_test::console_text(*page).isEmpty(); }));
    // A QPointer turns null when its object is deleted. This lets the test see that the first page
    // and console were destroyed by the second conversion.
    const QPointer<QFrame> first_page = page->frame2;
    const QPointer<status::ConsoleUi> first_console = page->console;
    // If the count is the same after the new page is built, replacing the page left no extra
    // logger handler behind.
    const auto handlers_with_one_console = logging::program_logger().handlers().size();
    go_back();

    job.hold();
    job.set_lines({{logging::levels::info, "second"}});
    // The second page is built during the click itself, so it is checked right after, while the
    // job is still held.
    QTest::mouseClick(find_button(*page->frame1, QStringLiteral("一键转档")), Qt::LeftButton);
    EXPECT_EQ(first_page, nullptr) << "the page that was left is gone";
    EXPECT_EQ(first_console, nullptr);
    ASSERT_NE(page->frame2, nullptr);
    EXPECT_TRUE(page->frame2->isVisible());
    EXPECT_TRUE(gui_test::console_text(*page).isEmpty());
    EXPECT_EQ(logging::program_logger().handlers().size(), handlers_with_one_console);
    EXPECT_TRUE(page->progressbar->is_running());

    job.release();
    ASSERT_TRUE(wait_job_end());
    ASSERT_TRUE(wait_until([this] { return !gui_test::console_text(*page).isEmpty(); }));
    EXPECT_EQ(gui_test::console_text(*page).toStdString(), "second\n");
    // The job ran once for each conversion, both times with the same path.
    EXPECT_EQ(job.paths(), (std::vector<std::string>{"D:/data/report.xlsx", "D:/data/report.xlsx"}));
}

}  // namespace
