// The one error type of reading and writing a workbook's table.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

enum class ErrorKind {
    missing,        // the file does not exist
    no_permission,  // the file or folder may not be read or written
    not_workbook,   // the content is no workbook (empty, HTML, text, CSV, random bytes)
    encrypted,      // password-protected
    damaged,        // a workbook, but its structure or XML is broken
    unsupported,    // a workbook format that is not read (.xlsb, .ods), text in a code page not decoded
    too_large,      // the table would pass the memory budget
    write_failed,   // the CSV could not be written
    no_such_sheet,  // the worksheet asked for is not in the workbook
    in_use,         // the CSV is open in another program that shares it with nobody
    unexpected,     // anything else: a fault of this program
};

// A stable English name of the kind, for standard error.
std::string_view kind_name(ErrorKind kind);

class Error : public std::exception {
public:
    // `cause` is a short Chinese phrase that says what is wrong, without the file's name.
    Error(ErrorKind kind, std::string cause);

    ErrorKind kind() const noexcept { return kind_; }
    const std::string& cause() const noexcept { return cause_; }
    const std::string& path() const noexcept { return path_; }

    // The file that the error is about; the reading entry and the writer set it.
    Error& set_path(std::string path);
    // One place where the error passed on its way out (a part, a record, an offset, a cell),
    // innermost first.
    Error& add_context(std::string where);
    const std::vector<std::string>& trace() const noexcept { return trace_; }

    // One line in Chinese that names the file by its full path and says the cause.
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    void compose();

    ErrorKind kind_;
    std::string cause_;
    std::string path_;
    std::vector<std::string> trace_;
    std::string message_;
};

// The error with one more place on its trace, for throwing a temporary in one expression.
Error with_context(Error error, std::string where);

// What a failed allocation means, reading or writing: the job needs more memory
// than there is (too_large).
Error memory_exhausted();

// The exception being handled as an Error: an Error as it is, a failed allocation
// as memory_exhausted(), anything else as unexpected with what it said on the
// trace. Call only inside a catch block.
Error current_error();

}  // namespace workbook
