// A read's progress with every step it took kept, so that a test can check the
// steps' order once the read is over (the steps come from the reading threads).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "workbook/read_progress.hpp"

namespace test_support {

class ProgressWatch : public workbook::ReadProgress {
public:
    struct Step {
        std::uint64_t done = 0;
        std::uint64_t total = 0;
    };

    ProgressWatch() { steps_.reserve(4096); }

    std::vector<Step> steps() const {
        const std::lock_guard lock(mutex_);
        return steps_;
    }

protected:
    void moved() noexcept override {
        // Read under the lock, so the steps are in the order the values were seen.
        const std::lock_guard lock(mutex_);
        steps_.push_back({done(), total()});
    }

private:
    mutable std::mutex mutex_;
    std::vector<Step> steps_;
};

// The steps of a read of a worksheet of `total` bytes: nothing known, then the
// total, then done climbing in at least `least_between` steps strictly between 0
// and the total, never back and never past it, and ending at the total.
inline void expect_climbs_to(const std::vector<ProgressWatch::Step>& steps, std::uint64_t total,
                             std::size_t least_between) {
    std::size_t at = 0;
    for (; at < steps.size() && steps[at].total != total; ++at) {
        EXPECT_EQ(steps[at].done, 0U) << "step " << at << " before the total is known";
        EXPECT_EQ(steps[at].total, 0U) << "step " << at << " before the total is known";
    }
    ASSERT_LT(at, steps.size()) << "the total " << total << " was never given";
    std::uint64_t before = 0;
    std::size_t between = 0;
    for (; at < steps.size(); ++at) {
        EXPECT_EQ(steps[at].total, total) << "step " << at;
        EXPECT_GE(steps[at].done, before) << "step " << at << " went back";
        EXPECT_LE(steps[at].done, total) << "step " << at << " went past the total";
        between += steps[at].done > 0 && steps[at].done < total ? 1 : 0;
        before = steps[at].done;
    }
    EXPECT_EQ(before, total) << "the read ended short of its total";
    EXPECT_GE(between, least_between) << "too few steps on the way";
}

}  // namespace test_support
