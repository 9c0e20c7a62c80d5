/*
 * Runs every test, unless argv holds just the child flag and one argument: then that job runs as a
 * child.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "job_child.hpp"

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == robustness::job_child_flag) {
        return robustness::run_job_as_child(argv[2]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
