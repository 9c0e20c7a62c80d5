/*
 * Performs the permission test's single write, either in the test process or in an unprivileged
 * copy of it. It prints the marker, writes a one-cell table into the given folder, and turns the
 * outcome into a ChildExit status.
 */
#include "csv_child.hpp"

#include <exception>
#include <filesystem>
#include <iostream>
#include <utility>

#include "csv/csv_writer.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"

namespace csv_test {

int write_as_child(const char* folder) {
    // The marker goes out first and std::endl flushes it, so a parent can tell this code ran even
    // when the write then fails.
    std::cout << child_marker << std::endl;
    try {
        workbook::MemoryBudget budget(1 << 20);
        workbook::TableBuilder builder(budget);
        builder.add_cell(0, 0, "new");
        csv::write_file(std::move(builder).finish(), std::filesystem::path(folder) / child_output_name);
        return written;
    } catch (const workbook::Error& e) {
        std::cerr << e.message() << '\n';
        return e.kind() == workbook::ErrorKind::no_permission ? refused_no_permission : refused_other_kind;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return other_exception;
    }
}

}  // namespace csv_test
