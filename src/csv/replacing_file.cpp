#include "csv/replacing_file.hpp"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "platform/replace_file.hpp"
#include "platform/utf8_path.hpp"
#include "workbook/error.hpp"

namespace csv {
namespace {

namespace fs = std::filesystem;

// A name that no other run picks: the output's own name may already be near the
// file system's length limit, so the temporary name does not grow from it.
fs::path temporary_name() {
    std::random_device device;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t bits = (std::uint64_t{device()} << 32U) ^ device() ^ ticks;
    std::string name = "~convert_csv-";
    constexpr std::string_view hex = "0123456789abcdef";
    for (int i = 0; i < 16; ++i, bits >>= 4U) {
        name.push_back(hex[bits & 0xFU]);
    }
    name += ".tmp";
    return {name};
}

bool is_permission_error(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

workbook::Error write_error(workbook::ErrorKind kind, const char* cause, const fs::path& target, std::string detail) {
    workbook::Error error(kind, cause);
    error.set_path(platform::utf8_text(target));
    if (!detail.empty()) {
        error.add_context(std::move(detail));
    }
    return error;
}

}  // namespace

ReplacingFile::ReplacingFile(fs::path target) : target_(std::move(target)) {
    std::error_code error;
    if (fs::is_directory(target_, error)) {
        throw write_error(workbook::ErrorKind::write_failed, "目标路径是一个文件夹", target_, {});
    }
    const fs::path folder = target_.parent_path();
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary_ = folder / temporary_name();
        if (!fs::exists(temporary_, error)) {
            break;
        }
    }
    // Unbuffered: the writer hands over large blocks itself.
    if (const std::error_code open_error = out_.open(temporary_)) {
        temporary_.clear();
        if (open_error == std::errc::no_such_file_or_directory) {
            fail(open_error, "目标文件夹不存在");
        }
        fail(open_error,
             is_permission_error(open_error) ? "没有在目标文件夹中新建文件的权限" : "无法在目标文件夹中新建文件");
    }
}

ReplacingFile::~ReplacingFile() {
    if (committed_ || temporary_.empty()) {
        return;
    }
    if (out_.is_open()) {
        out_.close();
    }
    std::error_code ignored;
    fs::remove(temporary_, ignored);
}

void ReplacingFile::write(std::string_view bytes) {
    if (const std::error_code error = out_.write(bytes)) {
        fail(error, "写入数据时出错，磁盘空间可能不足");
    }
    // The disk takes what is written while the rest is formatted, so that the
    // flush at commit has little left to wait for.
    out_.start_write_back();
}

void ReplacingFile::commit() {
    flush_bytes();
    check_replaced(platform::replace_file(temporary_, target_));
}

void ReplacingFile::flush_bytes() {
    // On the disk before it takes the target's name: after a power cut the target
    // holds either its earlier bytes or all of the new ones.
    if (const std::error_code error = out_.flush()) {
        fail(error, "无法把数据写入磁盘");
    }
    if (const std::error_code error = out_.close()) {
        fail(error, "写入数据时出错，磁盘空间可能不足");
    }
}

void ReplacingFile::rename() {
    check_replaced(platform::rename_file(temporary_, target_));
}

void ReplacingFile::folder_flushed(const std::error_code& error) {
    check_replaced({error, false, true});
}

void ReplacingFile::check_replaced(const platform::ReplaceOutcome& outcome) {
    const auto& [error, in_use, replaced] = outcome;
    if (replaced && error) {
        committed_ = true;  // the temporary file has become the target
        fail(error, "已替换原有文件，但无法把文件夹的变更写入磁盘");
    }
    if (in_use) {
        throw write_error(workbook::ErrorKind::in_use, "请先关闭打开它的程序，再重新转档", target_,
                          error.message() + " (" + platform::utf8_text(temporary_) + ")");
    }
    if (error) {
        fail(error, is_permission_error(error) ? "无法替换原有文件，它可能是只读文件或正被其他程序打开"
                                               : "无法替换原有文件，它可能正被其他程序打开");
    }
    committed_ = true;
}

void ReplacingFile::fail(const std::error_code& error, const char* cause) const {
    const auto kind =
        is_permission_error(error) ? workbook::ErrorKind::no_permission : workbook::ErrorKind::write_failed;
    std::string detail;
    if (error) {
        detail = error.message() + " (" + platform::utf8_text(temporary_.empty() ? target_ : temporary_) + ")";
    }
    throw write_error(kind, cause, target_, std::move(detail));
}

}  // namespace csv
