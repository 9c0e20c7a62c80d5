// What every fuzz target shares: the input as bytes, a budget that keeps a run
// far below libFuzzer's memory limit, and the one kind of failure a reader may
// report. Anything else that leaves a reader (another exception, a crash, a
// sanitizer report, a leak, a hang) is a bug that libFuzzer stops on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <streambuf>

#include "preview/preview.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"

namespace fuzz {

inline constexpr std::size_t budget_bytes = std::size_t{256} << 20U;

inline std::span<const std::byte> as_bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const std::byte*>(data), size};
}

// Swallows what it is given, so that rendering runs without filling a log.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char* /*s*/, std::streamsize count) override { return count; }
};

// A table that was read is shown as the job shows it, so that the preview meets odd tables too.
inline void exercise(const workbook::Table& table) {
    NullBuffer buffer;
    std::ostream out(&buffer);
    workbook::render_preview(table, out);
}

}  // namespace fuzz
