/*
 * Tests the selection page: which grid cell holds each widget, cell padding, widths counted in
 * average characters, the read-only path field, the box shown when converting with no path, and
 * the file dialog's filters, choice and cancel. Each box and dialog is answered through
 * answer_modal, because its exec blocks the test. choose answers the dialog by typing into it, as
 * a user would.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "conversion/temp_folder.hpp"
#include "gui/modal.hpp"
#include "gui/window_fixture.hpp"

namespace {

using gui_test::answer_modal;
using gui_test::find_button;

// The one widget in a grid cell, whether placed directly or inside a padding layout.
QWidget* widget_at(QGridLayout& grid, int row, int column) {
    // itemAtPosition gives null for an empty cell.
    QLayoutItem* item = grid.itemAtPosition(row, column);
    if (item == nullptr) {
        return nullptr;
    }
    if (item->widget() != nullptr) {
        return item->widget();
    }
    // A padded cell is a layout holding exactly one item. Any other layout gives null, so an
    // unexpected structure fails the comparison.
    return item->layout() != nullptr && item->layout()->count() == 1 ? item->layout()->itemAt(0)->widget() : nullptr;
}

// Space above and below the cell's content.
std::pair<int, int> vertical_padding(QGridLayout& grid, int row, int column) {
    // A bare widget or an empty cell has no padding and gives {0, 0}.
    QLayoutItem* item = grid.itemAtPosition(row, column);
    if (item == nullptr || item->layout() == nullptr) {
        return {0, 0};
    }
    const QMargins margins = item->layout()->contentsMargins();
    return {margins.top(), margins.bottom()};
}

class SelectionPage : public gui_test::WindowTest {
protected:
    // The result is dereferenced unchecked, so this assumes frame1's layout is a QGridLayout.
    QGridLayout& grid() { return *qobject_cast<QGridLayout*>(page->frame1->layout()); }
    // Takes the first QLineEdit in frame1; the page has only the path field.
    QLineEdit& path_field() { return *page->frame1->findChild<QLineEdit*>(); }
    QAbstractButton& browse() { return *find_button(*page->frame1, QStringLiteral("选择文件")); }
    QAbstractButton& convert() { return *find_button(*page->frame1, QStringLiteral("一键转档")); }

    // Presses "选择文件" and answers the dialog by typing `path` and Enter, or cancels it when `path` is empty.
    gui_test::ModalOutcome choose(const QString& path) {
        // An empty path rejects the dialog, which the page treats as a cancel.
        return answer_modal([this] { QTest::mouseClick(&browse(), Qt::LeftButton); },
                            [path](QWidget& modal) {
                                auto* dialog = qobject_cast<QFileDialog*>(&modal);
                                ASSERT_NE(dialog, nullptr);
                                if (path.isEmpty()) {
                                    dialog->reject();
                                    return;
                                }
                                // The path is typed and Enter pressed because selectFile is
                                // ignored while the name field has focus.
                                gui_test::type_into_dialog(*dialog, path);
                            });
    }

    // Presses "一键转档" with no path and checks the box that comes up.
    void expect_no_file_box() {
        // closed is expected true, meaning the Ok press closed the box and it was not forced shut
        // after the timeout.
        const auto outcome = answer_modal([this] { QTest::mouseClick(&convert(), Qt::LeftButton); },
                                          [](QWidget& modal) {
                                              auto* box = qobject_cast<QMessageBox*>(&modal);
                                              ASSERT_NE(box, nullptr);
                                              EXPECT_EQ(box->windowTitle().toStdString(), "錯誤");
                                              EXPECT_EQ(box->text().toStdString(), "尚未选择文件！");
                                              EXPECT_EQ(box->icon(), QMessageBox::Information);
                                              EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
                                              box->button(QMessageBox::Ok)->click();
                                          });
        EXPECT_TRUE(outcome.appeared);
        EXPECT_TRUE(outcome.closed);
    }

    // Nothing may have moved on: no progress page, no mission, flag at 0 and no job run.
    void expect_selection_page_unchanged() {
        EXPECT_TRUE(page->frame1->isVisible());
        EXPECT_EQ(page->frame2, nullptr);
        EXPECT_EQ(page->mission, nullptr);
        EXPECT_EQ(page->a.load(), 0);
        EXPECT_TRUE(job.paths().empty());
    }
};

// Rows 1, 2, 3 and 6 hold widgets. Rows 0, 4 and 5 must stay empty with zero minimum height, so
// they take no space.
TEST_F(SelectionPage, ShowsItsTextsInTheirGridCells) {
    auto* heading = qobject_cast<QLabel*>(widget_at(grid(), 1, 0));
    auto* prompt = qobject_cast<QLabel*>(widget_at(grid(), 2, 0));
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(heading->text().toStdString(), "选择汇入档案进行转档");
    EXPECT_EQ(prompt->text().toStdString(), "选择【汇入档(.xlsx,xls)】");
    EXPECT_EQ(widget_at(grid(), 3, 0), &path_field());
    EXPECT_EQ(widget_at(grid(), 3, 1), &browse());
    EXPECT_EQ(widget_at(grid(), 6, 0), &convert());
    for (const int row : {0, 4, 5}) {
        EXPECT_EQ(grid().itemAtPosition(row, 0), nullptr) << row;
        EXPECT_EQ(grid().rowMinimumHeight(row), 0) << row;
    }
    // The exact counts rule out stray labels or buttons elsewhere on the page.
    EXPECT_EQ(page->frame1->findChildren<QLabel*>().size(), 2);
    EXPECT_EQ(page->frame1->findChildren<QAbstractButton*>().size(), 2);
}

TEST_F(SelectionPage, AlignsAndPadsItsCells) {
    // Top and bottom padding are 20/20 for the heading, 5/5 for the prompt and 30/30 for the
    // convert button. With zero grid spacing, this padding alone separates the rows.
    EXPECT_EQ(vertical_padding(grid(), 1, 0), std::make_pair(20, 20));
    EXPECT_EQ(vertical_padding(grid(), 2, 0), std::make_pair(5, 5));
    EXPECT_EQ(vertical_padding(grid(), 6, 0), std::make_pair(30, 30));
    EXPECT_EQ(grid().verticalSpacing(), 0);
    EXPECT_EQ(grid().horizontalSpacing(), 0);

    // Geometry is compared only once the page is shown and laid out.
    ASSERT_TRUE(gui_test::wait_until([this] { return convert().isVisible(); }));
    const auto* heading = widget_at(grid(), 1, 0);
    EXPECT_EQ(heading->geometry().left(), 0);
    EXPECT_TRUE(qobject_cast<const QLabel*>(heading)->alignment() & Qt::AlignLeft);
    // East-aligned: both buttons end where their column ends.
    EXPECT_EQ(convert().geometry().right(), path_field().geometry().right());
    EXPECT_EQ(browse().geometry().right(), page->frame1->contentsRect().right());
}

TEST_F(SelectionPage, SizesItsFieldsInAverageCharacterWidths) {
    const int field_char = path_field().fontMetrics().averageCharWidth();
    // The width is exactly 49 average characters; with a 7-pixel average that is 343 pixels.
    EXPECT_EQ(path_field().width(), 49 * field_char);
    // At least 9 characters, since the button's text may need more.
    EXPECT_GE(browse().minimumWidth(), 9 * browse().fontMetrics().averageCharWidth());
    ASSERT_TRUE(gui_test::wait_until([this] { return convert().isVisible(); }));
    EXPECT_EQ(convert().width(), 40 * convert().fontMetrics().averageCharWidth());
}

TEST_F(SelectionPage, FieldFollowsThePathAndTakesNoTyping) {
    EXPECT_FALSE(path_field().isEnabled());
    EXPECT_TRUE(path_field().text().isEmpty());
    page->file_path.set(QStringLiteral("D:/data/report.xlsx"));
    EXPECT_EQ(path_field().text().toStdString(), "D:/data/report.xlsx");

    // Keys go to the disabled field, and neither the text nor file_path may change.
    QTest::keyClicks(&path_field(), QStringLiteral("typed"));
    QTest::keyClick(&path_field(), Qt::Key_Backspace);
    EXPECT_EQ(path_field().text().toStdString(), "D:/data/report.xlsx");
    EXPECT_EQ(page->file_path.value().toStdString(), "D:/data/report.xlsx");
}

TEST_F(SelectionPage, ConvertWithoutAPathShowsTheBoxAndChangesNothing) {
    expect_no_file_box();
    expect_selection_page_unchanged();
}

TEST_F(SelectionPage, BrowseOffersTheTwoFiltersInOrder) {
    QStringList filters;
    const auto outcome = answer_modal([this] { QTest::mouseClick(&browse(), Qt::LeftButton); },
                                      [&filters](QWidget& modal) {
                                          auto* dialog = qobject_cast<QFileDialog*>(&modal);
                                          ASSERT_NE(dialog, nullptr);
                                          filters = dialog->nameFilters();
                                          // Only a single existing file can be chosen, in open
                                          // mode.
                                          EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
                                          EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
                                          dialog->reject();
                                      });
    ASSERT_TRUE(outcome.appeared);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(filters, QStringList({QStringLiteral("xlsx files (*.xlsx)"), QStringLiteral("xls files (*.xls)")}));
}

TEST_F(SelectionPage, ChosenPathGoesIntoTheFieldAndACancelledDialogEmptiesIt) {
    const test_support::TempFolder folder;
    const auto workbook = folder.path() / "report.xlsx";
    // The file only has to exist so the dialog accepts it; its content is not read here.
    test_support::write_bytes(workbook, "not looked at here");
    const QString path = QString::fromStdString(folder.text() + "/report.xlsx");

    auto outcome = choose(path);
    ASSERT_TRUE(outcome.appeared);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(page->file_path.value(), path);
    EXPECT_EQ(path_field().text(), path);
    expect_selection_page_unchanged();

    // Cancelling after a choice clears the earlier path, so convert then shows the no-file box.
    outcome = choose(QString());
    ASSERT_TRUE(outcome.appeared);
    EXPECT_TRUE(outcome.closed);
    EXPECT_TRUE(page->file_path.value().isEmpty());
    EXPECT_TRUE(path_field().text().isEmpty());
    expect_no_file_box();
    expect_selection_page_unchanged();
}

TEST_F(SelectionPage, AcceptsAFileOfAnyExtensionTypedIntoTheDialog) {
    const test_support::TempFolder folder;
    // Upper-case extension: the page stores the path exactly as typed, without filtering by
    // extension.
    test_support::write_bytes(folder.path() / "report.XLSX", "checked by the job");
    const QString path = QString::fromStdString(folder.text() + "/report.XLSX");

    const auto outcome = choose(path);
    ASSERT_TRUE(outcome.appeared);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(page->file_path.value(), path);
}

}  // namespace
