// Dropping files on the selection page of the real window.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "conversion/temp_folder.hpp"
#include "gui/window_fixture.hpp"

namespace {

class FileDrop : public gui_test::WindowTest {
protected:
    test_support::TempFolder folder;

    // Only the path matters to a drop, so every file gets the same content.
    QString make_file(const std::string& name) {
        test_support::write_bytes(folder.path() / name, "content does not matter here");
        return QString::fromStdString(folder.text() + "/" + name);
    }

    // Drags `paths` over the selection page and drops them; whether the page took them.
    bool drop(const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.push_back(QUrl::fromLocalFile(path));
        }
        mime.setUrls(urls);
        // Both events go straight to the selection page at its centre. If the enter event is
        // refused, no drop is sent and the result is false.
        const QPoint centre = page->frame1->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page->frame1, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page->frame1, &dropped);
        return dropped.isAccepted();
    }

    QString shown_path() const {
        const auto fields = page->frame1->findChildren<QLineEdit*>();
        // The placeholder never equals a real path, so a page without exactly one line edit fails
        // the comparison.
        return fields.size() == 1 ? fields.front()->text() : QStringLiteral("(no single field)");
    }
};

TEST_F(FileDrop, OneWorkbookSetsThePathAsBrowsingDoes) {
    // Covers .xls as well as .xlsx, an upper-case extension, and a name with spaces, brackets and
    // non-ASCII characters.
    for (const std::string name : {"report.xlsx", "old.xls", "SHOUTING.XLSX", "报表 (1).xlsx"}) {
        SCOPED_TRACE(name);
        const QString path = make_file(name);
        EXPECT_TRUE(drop({path}));
        EXPECT_EQ(page->file_path.value(), path);
        EXPECT_EQ(shown_path(), path);
    }
}

TEST_F(FileDrop, SeveralFilesAFolderOrAnotherKindOfFileDoNothing) {
    const QString chosen = make_file("chosen.xlsx");
    ASSERT_TRUE(drop({chosen}));
    // A folder named like a workbook, to check that the extension alone is not enough.
    std::filesystem::create_directory(folder.path() / "folder.xlsx");
    const QStringList refused[] = {
        {make_file("a.xlsx"), make_file("b.xlsx")},
        {QString::fromStdString(folder.text() + "/folder.xlsx")},
        {make_file("notes.txt")},
        {make_file("table.csv")},
        {QString::fromStdString(folder.text() + "/absent.xlsx")},
        {},
    };
    for (const QStringList& paths : refused) {
        SCOPED_TRACE(paths.join(QStringLiteral(", ")).toStdString());
        EXPECT_FALSE(drop(paths));
        // Each refused drop keeps the path chosen earlier.
        EXPECT_EQ(page->file_path.value(), chosen);
        EXPECT_EQ(shown_path(), chosen);
    }
}

TEST_F(FileDrop, TheSelectionPageTakesDropsAndThePathFieldPassesThemOn) {
    EXPECT_TRUE(page->frame1->acceptDrops());
    // Only the page itself accepts drops, so a drop over the path field falls through to the page.
    for (const QWidget* child : page->frame1->findChildren<QWidget*>()) {
        EXPECT_FALSE(child->acceptDrops()) << child->metaObject()->className();
    }
}

}  // namespace
