// The progress of a read on its own: where each reader's step leaves it.
#include "workbook/read_progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using workbook::ProgressPass;
using workbook::ReadProgress;

// One step: `bytes` more counted by pass number `pass`, or (pass 0) a reach to `bytes`.
struct Step {
    int pass;
    std::uint64_t bytes;
    std::uint64_t done_after;
};

struct StepsCase {
    std::string name;
    std::uint64_t total;
    std::vector<Step> steps;
};

TEST(core_ReadProgress, MovesOnOnlyAndNeverPastTheTotal) {
    const std::vector<StepsCase> cases = {
        {"one pass", 100, {{1, 30, 30}, {1, 0, 30}, {1, 70, 100}}},
        {"a pass past the total stops there", 100, {{1, 60, 60}, {1, 60, 100}}},
        // A pass that reads again from the start moves nothing until it is past the one before.
        {"read again", 100, {{1, 60, 60}, {2, 30, 60}, {2, 29, 60}, {2, 2, 61}, {2, 39, 100}}},
        {"reach", 100, {{0, 40, 40}, {0, 20, 40}, {0, 100, 100}, {0, 500, 100}}},
        {"nothing known", 0, {{1, 10, 0}, {0, 10, 0}}},
    };
    for (const StepsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReadProgress progress;
        progress.begin(c.total);
        EXPECT_EQ(progress.done(), 0U);
        EXPECT_EQ(progress.total(), c.total);
        std::vector<std::unique_ptr<ProgressPass>> passes;
        for (const Step& step : c.steps) {
            if (step.pass == 0) {
                progress.reach(step.bytes);
            } else {
                while (passes.size() < static_cast<std::size_t>(step.pass)) {
                    passes.push_back(std::make_unique<ProgressPass>(&progress));
                }
                passes[static_cast<std::size_t>(step.pass) - 1]->add(step.bytes);
            }
            EXPECT_EQ(progress.done(), step.done_after) << "after " << step.bytes << " of pass " << step.pass;
        }
    }
}

TEST(core_ReadProgress, BeginStartsAnotherWorksheetAndFinishEndsIt) {
    ReadProgress progress;
    progress.begin(50);
    progress.reach(50);
    progress.begin(200);
    EXPECT_EQ(progress.done(), 0U);
    EXPECT_EQ(progress.total(), 200U);
    progress.reach(20);
    progress.finish();
    EXPECT_EQ(progress.done(), 200U);
}

TEST(core_ReadProgress, APassCountsIntoItsProgressOrNowhere) {
    ProgressPass pass(nullptr);
    pass.add(10);  // must not reach through the null pointer
    ReadProgress progress;
    progress.begin(10);
    ProgressPass counted(&progress);
    counted.add(4);
    EXPECT_EQ(progress.done(), 4U);
}

}  // namespace
