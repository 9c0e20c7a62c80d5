// An allocation that fails means one thing to the user, whether it happens while
// the workbook is read or while its CSV is written: the job needs more memory than
// there is ("too large").
//
// This program replaces operator new: once a stage has begun (the job's log line
// for it), every allocation of `armed_from` bytes or more fails, as it does on a
// machine whose memory has run out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "conversion/capture_handler.hpp"
#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"
#include "support/xlsx_builder.hpp"

namespace {

constexpr std::size_t disarmed = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> armed_from{disarmed};

void* allocate(std::size_t size) {
    if (size >= armed_from.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// Arms the failures when the job logs `stage_line`, and disarms them at its error.
class StageTrigger : public logging::Handler {
public:
    explicit StageTrigger(std::string stage_line) : stage_line_(std::move(stage_line)) {}

protected:
    void emit(const logging::Record& record) override {
        if (record.level >= logging::levels::error) {
            armed_from = disarmed;
        } else if (record.message == stage_line_) {
            // Large enough that the logging itself still works.
            armed_from = std::size_t{64} << 10U;
        }
    }

private:
    std::string stage_line_;
};

TEST(job_Memory, AnAllocationFailureIsTooLargeWhileReadingAndWhileWriting) {
    struct Case {
        const char* stage;
        const char* line;  // the job's log line that begins the stage
    };
    for (const Case& c : {Case{"reading", "正在读取文件…"}, Case{"writing", "文件转档中…"}}) {
        SCOPED_TRACE(c.stage);
        const test_support::TempFolder folder;
        const std::string input = folder.text() + "/book.xlsx";
        // Enough rows that each stage needs a buffer above the armed size: a small
        // CSV's buffer is sized from its table.
        std::string rows;
        for (int r = 1; r <= 20000; ++r) {
            const std::string n = std::to_string(r);
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
        }
        test_support::XlsxBuilder().sheet_data(rows).write(test_support::utf8_path(input));
        test_support::CapturedLogger captured("job_memory_test");
        const auto trigger = std::make_shared<StageTrigger>(c.line);
        captured.logger().add_handler(trigger);
        std::ostringstream preview;
        std::ostringstream trace;

        const auto result = conversion::run_job(input, captured.logger(), preview, trace);
        armed_from = disarmed;
        captured.logger().remove_handler(trigger);

        EXPECT_EQ(result, conversion::JobResult::failed);
        EXPECT_THAT(trace.str(), testing::HasSubstr("  stage: " + std::string(c.stage) + " "));
        EXPECT_THAT(trace.str(), testing::HasSubstr("\n  kind: too large\n"));
        const auto records = captured.records();
        ASSERT_FALSE(records.empty());
        EXPECT_THAT(records.back().message, testing::MatchesRegex("转档失败：文件 .* 太大，无法转档：内存不足。"));
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

// The library's temporary buffers (std::stable_sort's among them) come from the nothrow
// forms; they must share the allocator above, or their delete frees what another new made.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
