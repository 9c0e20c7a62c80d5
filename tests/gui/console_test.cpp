/*
 * Tests for status::ConsoleUi, which shows log records in a text area, one line per record, with a
 * colour and an underline chosen by the record's level. Records sent to the logger appear only
 * when poll_log_queue runs, or by themselves on the GUI thread. The fixture registers a name for
 * the good level, gives a frame a vertical layout and attaches a console to a named test logger.
 * Most tests read lines back through shown_lines. Others check where the text area sits in the
 * frame, that it is read-only, its font and height, and that the console's handler leaves the
 * logger when the console goes.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/console_lines.hpp"
#include "gui/window_fixture.hpp"
#include "logging/program_logging.hpp"
#include "status/console_ui.hpp"

namespace {

using gui_test::shown_lines;

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        // The name for the good level is registered before the console is built, so it is in place
        // before any record is logged.
        logging::add_level_name(logging::levels::good, "GOOD");
        // The layout is what places the console's text area inside the frame, as
        // IsBuiltBelowWhatTheFrameHolds checks.
        frame.setLayout(new QVBoxLayout);
        console = new status::ConsoleUi(frame, logger);
    }
    // Dereferences the console, so it is only valid while the fixture's console is alive.
    status::ScrolledText& text() { return *console->scrolled_text; }

    logging::Logger& logger = logging::get_logger("gui_test.console");
    QWidget frame;
    // A QPointer, so after DetachesFromTheLoggerWhenItsFrameGoes deletes the console, this member
    // reads as null instead of dangling.
    QPointer<status::ConsoleUi> console;
};

// Each case gives the colour both by name and by its ARGB value, so a test checks that the name
// parses to the shown colour and also the exact value, for example "orange" is 0xffffa500.
struct LevelCase {
    int level;
    const char* colour;  // as the colour is named, with its value
    QRgb rgb;
    bool underlined;
};

class ConsoleColours : public Console, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ConsoleColours, ShowsEachLevelInItsColour) {
    const auto& param = GetParam();
    logger.log(param.level, "line");
    console->poll_log_queue();
    const auto lines = shown_lines(text());
    // One record must give exactly one line; the empty block after the final line break is dropped
    // by shown_lines.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].text, "line");
    EXPECT_EQ(lines[0].colour, QColor(QString::fromLatin1(param.colour)));
    EXPECT_EQ(lines[0].colour.rgb(), param.rgb);
    EXPECT_EQ(lines[0].underlined, param.underlined);
}

INSTANTIATE_TEST_SUITE_P(Levels, ConsoleColours,
                         ::testing::Values(LevelCase{logging::levels::info, "black", 0xff000000, false},
                                           LevelCase{logging::levels::good, "green", 0xff008000, false},
                                           LevelCase{logging::levels::debug, "gray", 0xff808080, false},
                                           LevelCase{logging::levels::warning, "orange", 0xffffa500, false},
                                           LevelCase{logging::levels::error, "red", 0xffff0000, false},
                                           LevelCase{logging::levels::critical, "red", 0xffff0000, true}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             // Error and critical are both "red", so the suffix keeps the two
                             // generated test names distinct: "red" and "red_underlined".
                             return std::string(info.param.colour) + (info.param.underlined ? "_underlined" : "");
                         });

TEST_F(Console, ShowsRecordsLoggedBetweenTwoPollsTogetherInOrder) {
    logger.log(logging::levels::good, "你的文件已经成功转档为utf8格式的csv档案");
    logger.warning("转出档案:D:/data/report.csv");
    logger.error("转档失败：…");
    logger.info("文件转档中…");
    // Logging alone shows nothing; records wait in the queue until the poll.
    EXPECT_TRUE(text().toPlainText().isEmpty()) << "nothing is shown before the poll";

    // One poll shows all four queued records, in the order they were logged, each ending in a line
    // break and each in its level's colour.
    console->poll_log_queue();
    EXPECT_EQ(text().toPlainText().toStdString(),
              "你的文件已经成功转档为utf8格式的csv档案\n转出档案:D:/data/report.csv\n转档失败：…\n文件转档中…\n");
    const auto lines = shown_lines(text());
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].colour, QColor(QStringLiteral("green")));
    EXPECT_EQ(lines[1].colour, QColor(QStringLiteral("orange")));
    EXPECT_EQ(lines[2].colour, QColor(QStringLiteral("red")));
    EXPECT_EQ(lines[3].colour, QColor(QStringLiteral("black")));
}

TEST_F(Console, ShowsTheMessageAloneWhateverTheLoggerAndLevel) {
    logger.warning("转出成功：共使用0.01秒转出文件");
    console->poll_log_queue();
    // Only the message is shown, with no level name or logger name, even for a warning.
    EXPECT_EQ(text().toPlainText().toStdString(), "转出成功：共使用0.01秒转出文件\n");
}

TEST_F(Console, ShowsAnUnknownLevelInTheDefaultColour) {
    // Level 35 has no entry among the levels in the colour table.
    logger.log(35, "between warning and error");
    // display writes its record at once, so this line comes before the record logged just above,
    // which waits for the poll.
    console->display({35, "NOTICE", logger.name(), "named elsewhere"});
    console->poll_log_queue();
    const auto lines = shown_lines(text());
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].text, "named elsewhere");
    EXPECT_EQ(lines[1].text, "between warning and error");
    for (const auto& line : lines) {
        // An invalid colour means the line has no foreground colour of its own, so it falls back
        // to the text area's default.
        EXPECT_FALSE(line.colour.isValid()) << line.text;
        EXPECT_FALSE(line.underlined) << line.text;
    }
}

// No poll_log_queue call is made here: the lines must appear while wait_until runs on the GUI
// thread.
TEST_F(Console, PollsByItselfOnTheGuiThread) {
    std::thread worker([this] {
        for (int i = 0; i < 50; ++i) {
            logger.info("record " + std::to_string(i));
        }
    });
    worker.join();
    // Fifty lines give fifty-one blocks, because the document keeps an empty block after the last
    // line break.
    ASSERT_TRUE(gui_test::wait_until([this] { return text().blockCount() > 50; }));
    const auto lines = shown_lines(text());
    ASSERT_EQ(lines.size(), 50U);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].text, "record " + std::to_string(i));
    }
}

TEST_F(Console, KeepsTheNewestLineInView) {
    for (int i = 0; i < 200; ++i) {
        logger.info("line " + std::to_string(i));
    }
    // Two hundred lines overflow a 200-pixel-high frame, so the scroll bar gets a nonzero maximum.
    frame.resize(300, 200);
    frame.show();
    console->poll_log_queue();
    ASSERT_GT(text().verticalScrollBar()->maximum(), 0);
    // After the poll the view is scrolled to the bottom, where the newest line is.
    EXPECT_EQ(text().verticalScrollBar()->value(), text().verticalScrollBar()->maximum());
}

TEST_F(Console, StartsEmptyAndShowsOnlyWhatIsLoggedAfterIt) {
    logger.info("for the first console");
    QWidget second_frame;
    // The second console is built after the first record, so it receives only the second record.
    status::ConsoleUi second(second_frame, logger);
    logger.info("for both");
    console->poll_log_queue();
    second.poll_log_queue();
    EXPECT_EQ(text().toPlainText().toStdString(), "for the first console\nfor both\n");
    EXPECT_EQ(second.scrolled_text->toPlainText().toStdString(), "for both\n");
}

TEST_F(Console, IsBuiltBelowWhatTheFrameHolds) {
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    auto* above = new QWidget(&holder);
    layout->addWidget(above);
    // The new console's text area is added after the widget already in the holder's layout, and it
    // takes the holder as both its parent and its frame.
    status::ConsoleUi below(holder, logger);
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget(), above);
    EXPECT_EQ(layout->itemAt(1)->widget(), below.scrolled_text.data());
    EXPECT_EQ(below.scrolled_text->parentWidget(), &holder);
    EXPECT_EQ(below.frame, &holder);
}

TEST_F(Console, TextAreaIsReadOnlyButSelectable) {
    logger.info("keep me");
    console->poll_log_queue();
    frame.show();
    text().setFocus();
    QTest::keyClicks(&text(), QStringLiteral("typed"));
    QTest::keyClick(&text(), Qt::Key_Backspace);
    QTest::keyClick(&text(), Qt::Key_Delete);
    // Typing, Backspace and Delete all leave the text unchanged.
    EXPECT_EQ(text().toPlainText().toStdString(), "keep me\n");
    EXPECT_TRUE(text().isReadOnly());

    QTest::keyClick(&text(), Qt::Key_A, Qt::ControlModifier);
    // trimmed drops the separator left by the trailing line break in the selection.
    EXPECT_EQ(text().textCursor().selectedText().trimmed().toStdString(), "keep me");
    EXPECT_TRUE(text().textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(Console, UsesTheFixedFontTwelveLinesHighWithAScrollBar) {
    EXPECT_EQ(text().font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    const int line = text().fontMetrics().lineSpacing();
    // The height hint is at least twelve lines; the upper bound of thirteen lines plus 20 pixels
    // allows room for the frame and margins.
    EXPECT_GE(text().sizeHint().height(), 12 * line);
    EXPECT_LT(text().sizeHint().height(), 13 * line + 20);
    EXPECT_EQ(text().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(Console, DetachesFromTheLoggerWhenItsFrameGoes) {
    // Counted relative to the start, because the fixture's console already holds a handler on this
    // logger.
    const auto before = logger.handlers().size();
    {
        QWidget other_frame;
        status::ConsoleUi other(other_frame, logger);
        EXPECT_EQ(logger.handlers().size(), before + 1);
    }
    // Leaving the scope destroys the inner console, which removes its handler again.
    EXPECT_EQ(logger.handlers().size(), before);
    delete console.data();
    // Deleting the fixture's console takes the count one below the starting value, because its
    // handler was already counted in before.
    EXPECT_EQ(logger.handlers().size(), before - 1);
    // Logging after the console is gone must not reach its queue.
    logger.info("after the console went");  // must not reach a destroyed queue
}

TEST(ConsoleProgramLogger, AttachesToTheProgramLoggerNotTheRoot) {
    QWidget frame;
    const auto root_before = logging::root_logger().handlers().size();
    const auto program_before = logging::program_logger().handlers().size();
    {
        // Built with only a frame, the console attaches to the program logger and leaves the root
        // logger's handlers untouched.
        status::ConsoleUi console(frame);
        EXPECT_EQ(logging::program_logger().handlers().size(), program_before + 1);
        EXPECT_EQ(logging::root_logger().handlers().size(), root_before);
        logging::program_logger().info("正在读取文件…");
        console.poll_log_queue();
        EXPECT_EQ(console.scrolled_text->toPlainText().toStdString(), "正在读取文件…\n");
    }
    EXPECT_EQ(logging::program_logger().handlers().size(), program_before);
}

}  // namespace
