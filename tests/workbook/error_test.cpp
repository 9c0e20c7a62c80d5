// The one place where failures become messages: every exception that a job may
// meet turns into an Error with a kind, one Chinese line and a trace.
#include "workbook/error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Converts whatever thrower throws with current_error and sets a path, which every expected
// message below quotes.
workbook::Error caught(const std::function<void()>& thrower) {
    try {
        thrower();
    } catch (...) {
        return workbook::current_error().set_path("D:/数据/报表.xlsx");
    }
    // Reached only when thrower returns normally: the test is marked failed, and an unexpected
    // Error with an empty message lets the loop go on.
    ADD_FAILURE() << "nothing was thrown";
    return {workbook::ErrorKind::unexpected, ""};
}

TEST(core_Error, EachExceptionBecomesOneKindAndOneLine) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string kind;
        std::string message;
        std::vector<std::string> trace;
    };
    // A thrown Error keeps its kind and message, with its context as the trace. bad_alloc becomes
    // too large with no trace. Another exception keeps its what() text as the trace, and a thrown
    // int gives unexpected with no trace.
    const std::vector<Case> cases = {
        {"an Error as it is",
         [] {
             throw workbook::with_context(workbook::Error(workbook::ErrorKind::damaged, "部件不完整"), "part xl/a.xml");
         },
         "damaged",
         "文件 D:/数据/报表.xlsx 已损坏：部件不完整。",
         {"part xl/a.xml"}},
        {"a failed allocation",
         [] { throw std::bad_alloc(); },
         "too large",
         "文件 D:/数据/报表.xlsx 太大，无法转档：内存不足。",
         {}},
        {"another exception",
         [] { throw std::runtime_error("vector::_M_range_check"); },
         "unexpected",
         "转档文件 D:/数据/报表.xlsx 时发生意外错误。",
         {"vector::_M_range_check"}},
        {"anything else", [] { throw 42; }, "unexpected", "转档文件 D:/数据/报表.xlsx 时发生意外错误。", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const workbook::Error error = caught(c.thrower);
        EXPECT_EQ(workbook::kind_name(error.kind()), c.kind);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.trace(), c.trace);
    }
}

}  // namespace
