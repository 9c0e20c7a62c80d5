/*
 * Tests a logging library with numeric levels that can carry names, loggers found by dotted name
 * whose unset levels are taken from an ancestor, records that also go to ancestors' handlers, and
 * handlers with their own levels and formatters. It also tests the program's setup, which writes
 * each record to stderr twice. Capture is a handler that keeps both the formatted line and the raw
 * record under one mutex, so several threads may log into it. RootGuard snapshots the root
 * logger's handlers and level and puts them back when it is destroyed. The root logger is shared
 * by every test in the process, so each test that changes it makes a guard first.
 */
#include "logging/logging.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "logging/program_logging.hpp"

namespace {

using logging::Record;

// Remembers what reaches it, formatted.
class Capture : public logging::Handler {
public:
    // Returns a copy taken under the lock, so a test can read while other threads are still
    // emitting.
    std::vector<std::string> lines() const {
        const std::scoped_lock lock(mutex_);
        return lines_;
    }
    std::vector<Record> records() const {
        const std::scoped_lock lock(mutex_);
        return records_;
    }

protected:
    // The handler calls this for records that pass its level. format applies the formatter set on
    // the handler; with none set, the line is the bare message, as
    // HandlerLevelFiltersAndRecordStaysUnformatted expects.
    void emit(const Record& record) override {
        const std::scoped_lock lock(mutex_);
        lines_.push_back(format(record));
        records_.push_back(record);
    }

private:
    // mutable so that the const accessors can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<Record> records_;
};

// Leaves the root logger as it found it.
class RootGuard {
public:
    // Copies the root's handler pointers and its optional level before the test changes them.
    RootGuard() : handlers_(logging::root_logger().handlers()), level_(logging::root_logger().level()) {}
    RootGuard(const RootGuard&) = delete;
    RootGuard& operator=(const RootGuard&) = delete;
    RootGuard(RootGuard&&) = delete;
    RootGuard& operator=(RootGuard&&) = delete;
    // First removes every handler now on the root, including ones the test added, then re-adds the
    // saved ones in their saved order and restores the level, which may be unset.
    ~RootGuard() {
        auto& root = logging::root_logger();
        for (const auto& handler : root.handlers()) {
            root.remove_handler(handler);
        }
        for (const auto& handler : handlers_) {
            root.add_handler(handler);
        }
        root.set_level(level_);
    }

private:
    std::vector<std::shared_ptr<logging::Handler>> handlers_;
    // Optional because a logger's level can be unset, and then the logger uses an ancestor's
    // level.
    std::optional<int> level_;
};

// Splits on newlines; a final newline does not add an empty last line, so a stream of whole lines
// gives exactly one entry per line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(LoggingLevels, StandardNamesRegisteredNamesAndUnknownNumbers) {
    EXPECT_EQ(logging::level_name(10), "DEBUG");
    EXPECT_EQ(logging::level_name(20), "INFO");
    EXPECT_EQ(logging::level_name(30), "WARNING");
    EXPECT_EQ(logging::level_name(40), "ERROR");
    EXPECT_EQ(logging::level_name(50), "CRITICAL");
    // A number with no registered name is shown as "Level" and the number.
    EXPECT_EQ(logging::level_name(33), "Level 33");
    // The registration is not undone, so later tests in the same process also see NOTICE for 33.
    logging::add_level_name(33, "NOTICE");
    EXPECT_EQ(logging::level_name(33), "NOTICE");
}

TEST(LoggingTree, LevelsAreInheritedAndRecordsPropagateToTheRoot) {
    const RootGuard guard;
    auto& root = logging::root_logger();
    root.set_level(logging::levels::warning);
    auto root_capture = std::make_shared<Capture>();
    root_capture->set_formatter(logging::format_prefixed);
    root.add_handler(root_capture);

    auto& parent = logging::get_logger("tree_test");
    auto& child = logging::get_logger("tree_test.child");
    // The same name gives the same logger object, and parents follow the dots in the name up to
    // the root.
    EXPECT_EQ(&logging::get_logger("tree_test.child"), &child);
    EXPECT_EQ(child.parent(), &parent);
    EXPECT_EQ(parent.parent(), &root);

    auto child_capture = std::make_shared<Capture>();
    child.add_handler(child_capture);

    // Neither child nor parent has a level, so the effective level is the root's warning; info is
    // below it, and the record is dropped before reaching any handler.
    child.info("dropped: below the root's level");
    EXPECT_EQ(child.effective_level(), logging::levels::warning);
    // The parent's debug level is now the nearest set level, so it wins over the root's.
    parent.set_level(logging::levels::debug);
    EXPECT_EQ(child.effective_level(), logging::levels::debug);
    child.debug("kept");
    child.error("also kept");

    EXPECT_EQ(child_capture->lines(), (std::vector<std::string>{"kept", "also kept"}));
    // The root's level does not filter what a lower logger let through.
    EXPECT_EQ(root_capture->lines(),
              (std::vector<std::string>{"DEBUG:tree_test.child:kept", "ERROR:tree_test.child:also kept"}));

    // With propagation off, the record reaches only the child's handlers: the child's count goes
    // from 2 to 3, and the root's stays at 2.
    child.set_propagate(false);
    child.error("stays below");
    EXPECT_EQ(root_capture->lines().size(), 2U);
    EXPECT_EQ(child_capture->lines().size(), 3U);
    child.set_propagate(true);
    child.remove_handler(child_capture);
    // Loggers outlive the test and RootGuard restores only the root, so the parent's level and the
    // child's handler are undone by hand.
    parent.set_level(std::nullopt);
}

TEST(LoggingHandlers, HandlerLevelFiltersAndRecordStaysUnformatted) {
    const RootGuard guard;
    auto& logger = logging::get_logger("handler_test");
    logger.set_level(logging::levels::debug);
    auto picky = std::make_shared<Capture>();
    // The logger lets debug and up through, and the handler then passes only error and up. So
    // warning is dropped, while 45, between error and critical, is kept.
    picky->set_level(logging::levels::error);
    logger.add_handler(picky);

    logger.warning("not for it");
    logger.log(45, "between ERROR and CRITICAL");
    ASSERT_EQ(picky->records().size(), 1U);
    const Record record = picky->records().front();
    EXPECT_EQ(record.level, 45);
    EXPECT_EQ(record.level_name, "Level 45");
    EXPECT_EQ(record.logger_name, "handler_test");
    EXPECT_EQ(record.message, "between ERROR and CRITICAL");
    // No formatter was set on this handler, so the formatted line equals the bare message.
    EXPECT_EQ(picky->lines().front(), "between ERROR and CRITICAL");
    logger.remove_handler(picky);
}

TEST(ProgramLogging, EachRecordGivesThePrefixedLineThenTheBareMessage) {
    const RootGuard guard;
    testing::internal::CaptureStderr();
    // The program's logger is named convert_csv. The stderr lines show that each record is written
    // twice, that the "good" level is named GOOD, and that debug records are not shown.
    auto& logger = logging::configure_program_logging();
    EXPECT_EQ(logger.name(), "convert_csv");
    logger.log(logging::levels::good, "你的文件已经成功转档为utf8格式的csv档案");
    logger.info("正在读取文件…");
    logger.debug("never shown");
    logger.warning("转出档案:D:/a.csv");
    const auto lines = split_lines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "GOOD:convert_csv:你的文件已经成功转档为utf8格式的csv档案",
                         "你的文件已经成功转档为utf8格式的csv档案",
                         "INFO:convert_csv:正在读取文件…",
                         "正在读取文件…",
                         "WARNING:convert_csv:转出档案:D:/a.csv",
                         "转出档案:D:/a.csv",
                     }));
}

TEST(ProgramLogging, ThreadsLoggingAtOnceNeverSeparateARecordsTwoLines) {
    const RootGuard guard;
    // Both handlers below write to one temporary file, so their output interleaves exactly as the
    // writes happen.
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    auto& root = logging::root_logger();
    // Removes the root's existing handlers so that only the two added below write to the file;
    // RootGuard restores them afterwards.
    for (const auto& handler : root.handlers()) {
        root.remove_handler(handler);
    }
    root.set_level(logging::levels::info);
    auto prefixed = std::make_shared<logging::StreamHandler>(sink);
    prefixed->set_formatter(logging::format_prefixed);
    root.add_handler(prefixed);
    // The second handler has no formatter and writes the bare message. It is added after the
    // prefixed one, so each record's bare line follows its prefixed line.
    root.add_handler(std::make_shared<logging::StreamHandler>(sink));

    constexpr int threads = 4;
    constexpr int per_thread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            auto& logger = logging::get_logger("convert_csv");
            for (int i = 0; i < per_thread; ++i) {
                // The appended run of 0 to 96 x characters varies the line lengths, so writes of
                // different sizes interleave between threads.
                logger.info("thread " + std::to_string(t) + " record " + std::to_string(i) +
                            std::string(static_cast<std::size_t>(i % 97), 'x'));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }

    std::rewind(sink);
    std::string text;
    std::vector<char> buffer(1 << 16);
    for (std::size_t n = 0; (n = std::fread(buffer.data(), 1, buffer.size(), sink)) > 0;) {
        text.append(buffer.data(), n);
    }
    std::fclose(sink);

    const auto lines = split_lines(text);
    // Every record gives two lines: 4 threads × 2000 records × 2 = 16000 lines.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * per_thread * 2));
    std::vector<int> next(threads, 0);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        const std::string prefix = "INFO:convert_csv:";
        ASSERT_EQ(lines[i].rfind(prefix, 0), 0U) << lines[i];
        const std::string message = lines[i].substr(prefix.size());
        ASSERT_EQ(lines[i + 1], message) << "line " << i;
        // Each thread's records arrive whole and in its own order.
        const int t = message[7] - '0';
        const std::string expected_start = "thread " + std::to_string(t) + " record " + std::to_string(next[t]);
        ASSERT_EQ(message.rfind(expected_start, 0), 0U) << message;
        // The next expected record number for each thread; a record out of order or missing fails
        // the check above.
        ++next[t];
    }
}

}  // namespace
