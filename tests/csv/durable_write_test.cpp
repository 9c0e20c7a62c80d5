// What reaches stable storage when a CSV replaces an earlier one: the new file's
// bytes before the rename, the folder's entry after it. A power cut at any moment
// then leaves either the earlier CSV or the new one, never an empty file.
//
// The program defines fsync itself, so the writer's calls come here first (the
// executable's definition wins over the C library's); each call notes what it
// flushes and what the target holds at that moment, then flushes for real.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "conversion/temp_folder.hpp"
#include "csv/csv_writer.hpp"
#include "csv/group_commit.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"

namespace {

namespace fs = std::filesystem;

struct Flush {
    fs::path path;                          // what the descriptor names at the time of the call
    bool folder = false;                    // a folder rather than a file
    std::int64_t size = 0;                  // of the flushed file
    std::int64_t target_size = 0;           // of the watched target at the time, -1 when it is absent
    std::vector<std::int64_t> group_sizes;  // of the watched group's targets at the time, -1 when absent
};

struct FlushLog {
    std::mutex mutex;
    fs::path target;
    std::vector<Flush> flushes;
    std::vector<fs::path> group;  // targets watched together
    bool fail_files = false;      // the flush of a file fails as a failing disk's does
    std::int64_t fail_size = -1;  // only the flush of a file of this size fails
};

FlushLog& flush_log() {
    static FlushLog log;
    return log;
}

std::int64_t size_of(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

// Whether the call is to fail.
bool note_flush(int descriptor) {
    Flush flush;
    std::array<char, 4096> name{};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), name.data(), name.size() - 1);
    if (length > 0) {
        flush.path = std::string(name.data(), static_cast<std::size_t>(length));
    }
    struct stat status {};
    if (::fstat(descriptor, &status) == 0) {
        flush.folder = S_ISDIR(status.st_mode);
        flush.size = static_cast<std::int64_t>(status.st_size);
    }
    FlushLog& log = flush_log();
    const std::lock_guard lock(log.mutex);
    flush.target_size = log.target.empty() ? -1 : size_of(log.target);
    for (const fs::path& path : log.group) {
        flush.group_sizes.push_back(size_of(path));
    }
    const bool fail = !flush.folder && (log.fail_files || flush.size == log.fail_size);
    log.flushes.push_back(std::move(flush));
    return fail;
}

workbook::Table table_of_rows(int rows) {
    workbook::MemoryBudget budget(std::size_t{1} << 30U);
    workbook::TableBuilder builder(budget);
    for (int row = 0; row < rows; ++row) {
        const auto r = static_cast<std::uint32_t>(row);
        builder.add_cell(r, 0, std::to_string(row));
        builder.add_cell(r, 1, "第" + std::to_string(row) + "行, with a comma and \"quotes\"");
    }
    return std::move(builder).finish();
}

TEST(csv_Durability, TheNewFileIsOnDiskBeforeTheRenameAndTheFolderAfterIt) {
    const test_support::TempFolder folder;
    const fs::path target = folder.path() / "out.csv";
    const std::string earlier = "earlier,content\r\n";
    test_support::write_bytes(target, earlier);
    // Several of the writer's blocks.
    const workbook::Table table = table_of_rows(100000);
    {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().target = target;
        flush_log().flushes.clear();
    }

    csv::write_file(table, target);

    const std::int64_t written = size_of(target);
    ASSERT_GT(written, std::int64_t{3} << 20U);
    std::vector<Flush> flushes;
    {
        const std::lock_guard lock(flush_log().mutex);
        flushes = std::move(flush_log().flushes);
        flush_log().target.clear();
    }
    ASSERT_EQ(flushes.size(), 2U);

    const Flush& file = flushes[0];
    EXPECT_FALSE(file.folder);
    EXPECT_EQ(file.path.parent_path(), fs::canonical(folder.path()));
    EXPECT_TRUE(file.path.filename().string().starts_with("~convert_csv-")) << file.path;
    EXPECT_EQ(file.size, written) << "every byte is written before the flush";
    EXPECT_EQ(file.target_size, static_cast<std::int64_t>(earlier.size())) << "flushed before the rename";

    const Flush& entry = flushes[1];
    EXPECT_TRUE(entry.folder);
    EXPECT_EQ(entry.path, fs::canonical(folder.path()));
    EXPECT_EQ(entry.target_size, written) << "the folder is flushed once the new file has its name";
}

// A disk that fails the flush (EIO) fails the write: the earlier CSV stays, and
// so does nothing else.
TEST(csv_Durability, AFailedFlushFailsTheWriteAndKeepsTheEarlierFile) {
    const test_support::TempFolder folder;
    const fs::path target = folder.path() / "out.csv";
    const std::string earlier = "earlier,content\r\n";
    test_support::write_bytes(target, earlier);
    {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().flushes.clear();
        flush_log().fail_files = true;
    }
    try {
        csv::write_file(table_of_rows(10), target);
        ADD_FAILURE() << "the write succeeded";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), workbook::ErrorKind::write_failed);
        EXPECT_NE(error.message().find("out.csv"), std::string::npos) << error.message();
    }
    {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().fail_files = false;
        EXPECT_EQ(flush_log().flushes.size(), 1U);
    }
    EXPECT_EQ(test_support::read_bytes(target), earlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// Files committed together, in whatever groups they fall: every file's bytes on the
// disk before it takes its target's name, the folder flushed after the last rename.
// A file whose flush fails fails as its write alone would, in its place among the others.
TEST(csv_Durability, CommittedTogetherEachFileIsFlushedBeforeItsRenameAndTheFolderAfter) {
    const test_support::TempFolder folder;
    std::vector<fs::path> targets;
    for (int i = 0; i < 4; ++i) {
        targets.push_back(folder.path() / ("out" + std::to_string(i) + ".csv"));
    }
    const std::string earlier = "earlier,content\r\n";
    test_support::write_bytes(targets[2], earlier);
    // The one whose flush fails, alone: what its failure says.
    const workbook::Table failing = table_of_rows(30);
    std::string expected_message;
    {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().fail_files = true;
    }
    try {
        csv::write_file(failing, targets[2]);
    } catch (const workbook::Error& error) {
        expected_message = error.message();
    }
    ASSERT_FALSE(expected_message.empty());
    {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().fail_files = false;
        flush_log().group = targets;
        flush_log().flushes.clear();
    }

    std::vector<std::string> outcomes;
    std::vector<std::int64_t> sizes;
    {
        csv::GroupCommitter committer;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            auto file = i == 2 ? csv::write_uncommitted(failing, targets[i])
                               : csv::write_uncommitted(table_of_rows(10 + static_cast<int>(i)), targets[i]);
            sizes.push_back(static_cast<std::int64_t>(fs::file_size(file->temporary_path())));
            if (i == 2) {
                const std::lock_guard lock(flush_log().mutex);
                flush_log().fail_size = sizes.back();
            }
            committer.add(std::move(file), [&outcomes, i](const std::exception_ptr& failure, double) {
                std::string outcome = std::to_string(i) + ": ";
                try {
                    if (failure) {
                        std::rethrow_exception(failure);
                    }
                    outcome += "in place";
                } catch (const workbook::Error& error) {
                    outcome += error.message();
                }
                outcomes.push_back(outcome);
            });
        }
        committer.finish();
    }
    std::vector<Flush> flushes;
    {
        const std::lock_guard lock(flush_log().mutex);
        flushes = std::move(flush_log().flushes);
        flush_log().group.clear();
        flush_log().fail_size = -1;
    }
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"0: in place", "1: in place", "2: " + expected_message, "3: in place"}));
    // However the files fall into groups: each file's bytes flushed while its
    // target is not yet its own, a folder flush after the last rename.
    std::vector<std::int64_t> after_renames;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        after_renames.push_back(i == 2 ? static_cast<std::int64_t>(earlier.size()) : sizes[i]);
    }
    std::size_t files_flushed = 0;
    for (const Flush& flush : flushes) {
        if (flush.folder) {
            continue;
        }
        const auto i = static_cast<std::size_t>(std::find(sizes.begin(), sizes.end(), flush.size) - sizes.begin());
        ASSERT_LT(i, targets.size()) << flush.path;
        ++files_flushed;
        EXPECT_EQ(flush.group_sizes[i], i == 2 ? static_cast<std::int64_t>(earlier.size()) : -1)
            << "file " << i << " is flushed before it takes its name";
    }
    EXPECT_EQ(files_flushed, targets.size());
    ASSERT_FALSE(flushes.empty());
    EXPECT_TRUE(flushes.back().folder);
    EXPECT_EQ(flushes.back().group_sizes, after_renames) << "the folder is flushed after every rename";
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(size_of(targets[i]), i == 2 ? static_cast<std::int64_t>(earlier.size()) : sizes[i]) << i;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 4);
}

}  // namespace

// The writer's fsync, noted before it is done.
extern "C" int fsync(int descriptor) {
    if (note_flush(descriptor)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}
