/*
 * Tests app::window_geometry, which turns a screen size into a "WxH+X+Y" geometry string that
 * centres a 450 by 250 window, and app::apply_geometry, which applies such a string to a widget
 * and reports false, changing nothing, for any other text. The window fixture then checks the real
 * main window's title, size and position, and that it starts on the selection page with the later
 * pages not yet built.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <string>

#include "app/window_geometry.hpp"
#include "gui/window_fixture.hpp"

namespace {

struct GeometryCase {
    int screen_width;
    int screen_height;
    const char* geometry;
};

class WindowGeometry : public ::testing::TestWithParam<GeometryCase> {};

// The offset is (screen - 450) / 2 in integer division. For 1920 by 1080 this gives 735 and 415;
// for 447 by 247, -3 / 2 truncates to -1, and for 449 by 249, -1 / 2 truncates to 0.
TEST_P(WindowGeometry, CentresTheWindowCuttingHalvesTowardZero) {
    const auto& param = GetParam();
    EXPECT_EQ(app::window_geometry(QSize(param.screen_width, param.screen_height)).toStdString(), param.geometry);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowGeometry,
    ::testing::Values(GeometryCase{1920, 1080, "450x250+735+415"}, GeometryCase{1365, 768, "450x250+457+259"},
                      GeometryCase{1366, 769, "450x250+458+259"}, GeometryCase{450, 250, "450x250+0+0"},
                      // A screen smaller than the window: still toward zero.
                      GeometryCase{449, 249, "450x250+0+0"}, GeometryCase{447, 247, "450x250+-1+-1"}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) {
        return std::to_string(info.param.screen_width) + "x" + std::to_string(info.param.screen_height);
    });

TEST(ApplyGeometry, SizesAndPlacesTheWindow) {
    QWidget window;
    // Takes the width and height before the x, and the two offsets in the order x then y.
    ASSERT_TRUE(app::apply_geometry(window, u"450x250+735+415"));
    EXPECT_EQ(window.size(), QSize(450, 250));
    EXPECT_EQ(window.pos(), QPoint(735, 415));
}

TEST(ApplyGeometry, LeavesTheWindowAloneForAnythingElse) {
    QWidget window;
    window.resize(300, 200);
    window.move(10, 20);
    // Rejects an empty string, a string missing one or both offsets, non-numeric sizes, and a
    // trailing space.
    for (const auto* text : {u"", u"450x250", u"450x250+1", u"axb+1+2", u"450x250+1+2 "}) {
        EXPECT_FALSE(app::apply_geometry(window, text)) << QString::fromUtf16(text).toStdString();
    }
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pos(), QPoint(10, 20));
}

using MainWindow = gui_test::WindowTest;

TEST_F(MainWindow, IsTitledSizedAndCentredOnThePrimaryScreen) {
    // The title is "v", then the version macro, then a fixed suffix.
    EXPECT_EQ(root->windowTitle().toStdString(), "v" CONVERT_CSV_VERSION "：Tessaval");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(root->size(), QSize(450, 250));
    // The expected position uses the same truncating halves as window_geometry, here applied to
    // the primary screen.
    EXPECT_EQ(root->pos(), QPoint((screen.width() - 450) / 2, (screen.height() - 250) / 2));
}

TEST_F(MainWindow, StartsWithTheSelectionPageAndAnIdleController) {
    ASSERT_NE(page->frame1, nullptr);
    EXPECT_EQ(page->frame1->parentWidget(), root.get());
    EXPECT_TRUE(page->frame1->isVisible());
    // The conversion page, its console, the mission and the progress bar do not exist until a
    // conversion starts.
    EXPECT_EQ(page->frame2, nullptr);
    EXPECT_EQ(page->console, nullptr);
    EXPECT_EQ(page->mission, nullptr);
    EXPECT_EQ(page->progressbar, nullptr);
    EXPECT_TRUE(page->file_path.value().isEmpty());
    EXPECT_EQ(page->a.load(), 0);
}

TEST_F(MainWindow, PlacesTheSelectionPageAtTheTopCentredAtItsNaturalSize) {
    // Waits until the page is shown, so the layout has placed it before its geometry is read.
    ASSERT_TRUE(gui_test::wait_until([this] { return page->frame1->isVisible(); }));
    const QRect frame = page->frame1->geometry();
    EXPECT_EQ(frame.top(), 0);
    EXPECT_EQ(frame.size(), page->frame1->sizeHint());
    // Allows one pixel of difference, because halving an odd width can round either way.
    EXPECT_LE(std::abs(frame.center().x() - root->rect().center().x()), 1);
}

}  // namespace
