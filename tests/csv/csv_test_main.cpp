// The test program doubles as the unprivileged child of the permission test:
// started as "<program> --write-as-child <folder>" it tries one write and answers
// by its exit status instead of running the tests.
#include <gtest/gtest.h>

#include <string_view>

#include "csv_child.hpp"

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == csv_test::child_flag) {
        return csv_test::write_as_child(argv[2]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
