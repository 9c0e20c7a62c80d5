/*
 * Builds each error's one-line Chinese message from its kind, its cause and, once set, its path,
 * and rebuilds it whenever the path changes, so what() always matches the current state. Context
 * places go only onto the trace and never into the message. current_error maps whatever exception
 * is being handled onto an Error, and kind_name gives fixed English names for standard error.
 */
#include "workbook/error.hpp"

#include <new>
#include <utility>

namespace workbook {

std::string_view kind_name(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::missing: return "file missing";
    case ErrorKind::no_permission: return "no permission";
    case ErrorKind::not_workbook: return "not a workbook";
    case ErrorKind::encrypted: return "encrypted";
    case ErrorKind::damaged: return "damaged";
    case ErrorKind::unsupported: return "unsupported format";
    case ErrorKind::too_large: return "too large";
    case ErrorKind::write_failed: return "write failed";
    case ErrorKind::no_such_sheet: return "no such sheet";
    case ErrorKind::in_use: return "in use";
    case ErrorKind::unexpected: return "unexpected";
    }
    // Reached only for a value outside the named enumerators, since every named kind returns
    // inside the switch.
    return "unknown";
}

Error::Error(ErrorKind kind, std::string cause) : kind_(kind), cause_(std::move(cause)) {
    // Composed at once so message() and what() are valid even if set_path is never called.
    compose();
}

Error& Error::set_path(std::string path) {
    path_ = std::move(path);
    compose();
    return *this;
}

Error& Error::add_context(std::string where) {
    // The trace is kept apart from the message, so nothing is recomposed here.
    trace_.push_back(std::move(where));
    return *this;
}

Error with_context(Error error, std::string where) {
    error.add_context(std::move(where));
    return error;
}

Error memory_exhausted() {
    return {ErrorKind::too_large, "内存不足"};
}

Error current_error() {
    try {
        // Rethrows the exception being handled; outside a catch block there is none, and the
        // language then calls std::terminate.
        throw;
    } catch (const Error& error) {
        // Error and bad_alloc must be caught before std::exception, which both derive from, or
        // they would land in the generic branch.
        return error;
    } catch (const std::bad_alloc&) {
        return memory_exhausted();
    } catch (const std::exception& error) {
        // The foreign text goes on the trace and the cause stays empty, so the Chinese message
        // carries no English.
        return with_context(Error(ErrorKind::unexpected, ""), error.what());
    } catch (...) {
        return {ErrorKind::unexpected, ""};
    }
}

void Error::compose() {
    // With a path, the word is followed by a space, the path and another space, so text after it
    // reads apart from the path.
    const std::string file = path_.empty() ? std::string("文件") : "文件 " + path_ + " ";
    std::string lead;
    switch (kind_) {
    case ErrorKind::missing: lead = "找不到" + file; break;
    case ErrorKind::no_permission: lead = "没有权限访问" + file; break;
    case ErrorKind::not_workbook: lead = file + "不是 Excel 工作簿"; break;
    case ErrorKind::encrypted: lead = file + "受密码保护，无法读取"; break;
    case ErrorKind::damaged: lead = file + "已损坏"; break;
    case ErrorKind::unsupported: lead = file + "的格式不受支持"; break;
    case ErrorKind::too_large: lead = file + "太大，无法转档"; break;
    case ErrorKind::write_failed: lead = "无法写入" + file; break;
    case ErrorKind::no_such_sheet: lead = file + "中没有所选的工作表"; break;
    case ErrorKind::in_use: lead = file + "正被其他程序使用"; break;
    case ErrorKind::unexpected: lead = "转档" + file + "时发生意外错误"; break;
    }
    // Drops the trailing space when the path ends the lead: for missing with path /a.xlsx the lead
    // is 找不到文件 /a.xlsx followed by a space, which is trimmed here.
    while (!lead.empty() && lead.back() == ' ') {
        lead.pop_back();
    }
    // The cause follows a full-width colon, and a full-width full stop always ends the line.
    message_ = cause_.empty() ? lead + "。" : lead + "：" + cause_ + "。";
}

}  // namespace workbook
