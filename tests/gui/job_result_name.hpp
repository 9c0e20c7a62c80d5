// Readable test names for tables of job outcomes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "conversion/job.hpp"

namespace gui_test {

inline std::string job_result_name(const ::testing::TestParamInfo<conversion::JobResult>& info) {
    switch (info.param) {
    case conversion::JobResult::converted: return "Converted";
    case conversion::JobResult::wrong_extension: return "WrongExtension";
    case conversion::JobResult::failed: return "Failed";
    }
    return "Unknown";
}

}  // namespace gui_test
