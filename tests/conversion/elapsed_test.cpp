/*
 * Checks elapsed_text, which writes a duration in seconds for the log lines. The duration is
 * rounded to hundredths by its exact binary value, with exact ties going to the even hundredth.
 * The text has no exponent, and trailing zeros are trimmed while one decimal is kept. Negative,
 * NaN and infinite durations give "0.0".
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "conversion/job.hpp"

namespace {

// A duration and the exact text expected for it.
struct ElapsedCase {
    double seconds;
    const char* text;
};

// For example, 61.237 rounds to 61.24; 0.999 rounds to 1.00 and is trimmed to "1.0"; 3.0 keeps one
// decimal as "3.0".
TEST(job_ElapsedText, RoundsToTheHundredthHalfToEvenAndWritesTheShortestText) {
    const std::vector<ElapsedCase> cases = {
        {0.004, "0.0"},
        {0.0, "0.0"},
        {0.5, "0.5"},
        {1.25, "1.25"},
        {2.5, "2.5"},
        {3.0, "3.0"},
        {12.3, "12.3"},
        {61.237, "61.24"},
        {0.01, "0.01"},
        {0.999, "1.0"},
        {99.999, "100.0"},
        // Exact halves in binary go to the even hundredth.
        {0.125, "0.12"},
        {0.375, "0.38"},
        {0.625, "0.62"},
        {0.875, "0.88"},
        {2.125, "2.12"},
        // Decimal halves that are not halves in binary go by their exact value.
        {0.005, "0.01"},  // 0.005000000000000000104...
        {0.015, "0.01"},  // 0.01499999999999999944...
        {0.145, "0.14"},  // 0.14499999999999999000...
        {2.675, "2.67"},  // 2.67499999999999982236...
        {1.005, "1.0"},   // 1.00499999999999989342...
        {0.995, "0.99"},  // 0.99499999999999999555...
        {0.035, "0.04"},  // 0.03500000000000000333...
        // Large values: no exponent, at least one decimal.
        {12345.678, "12345.68"},
        {86400.0, "86400.0"},
        {1e20, "100000000000000000000.0"},
        {1e-300, "0.0"},
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(testing::Message() << "seconds " << seconds);
        EXPECT_EQ(conversion::elapsed_text(seconds), text);
    }
}

// Negative zero, negative, NaN and infinite inputs all give the text of zero.
TEST(job_ElapsedText, TreatsImpossibleDurationsAsZero) {
    EXPECT_EQ(conversion::elapsed_text(-0.0), "0.0");
    EXPECT_EQ(conversion::elapsed_text(-1.5), "0.0");
    EXPECT_EQ(conversion::elapsed_text(std::numeric_limits<double>::quiet_NaN()), "0.0");
    EXPECT_EQ(conversion::elapsed_text(std::numeric_limits<double>::infinity()), "0.0");
}

TEST(job_ElapsedText, LargestDoubleIsWrittenInFull) {
    const std::string text = conversion::elapsed_text(std::numeric_limits<double>::max());
    // The largest double is a 309-digit integer, so its text is those digits plus ".0", 311
    // characters in all.
    EXPECT_EQ(text.size(), 309u + 2u);
    EXPECT_TRUE(text.starts_with("17976931348623157"));
    EXPECT_TRUE(text.ends_with(".0"));
}

}  // namespace
