// The zip package of an .xlsx workbook, opened for reading. The only code that
// calls libzip; its failures leave as workbook::Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zip;
struct zip_file;

namespace workbook::xlsx {

// A part may inflate to at most this many times its packed size: real worksheets
// stay far below, a zip bomb goes far beyond.
inline constexpr std::uint64_t max_inflation_ratio = 1000;

// One entry being inflated.
class ZipEntryReader {
public:
    // Fills `buffer` as far as the entry goes; 0 at its end. Throws on a broken
    // entry, and as soon as the entry inflates beyond its declared size or beyond
    // max_inflation_ratio times its packed size (both "damaged").
    std::size_t read(std::span<char> buffer);

    // The inflated size the package declares: a hint, checked while inflating.
    std::uint64_t declared_size() const noexcept { return declared_size_; }

private:
    friend class ZipArchive;
    struct Closer {
        void operator()(zip_file* file) const noexcept;
    };
    // A faster inflater over the entry's raw deflate data, in builds that have one.
    struct Inflater;
    struct InflaterDeleter {
        void operator()(Inflater* inflater) const noexcept;
    };
    ZipEntryReader(zip_file* file, std::unique_ptr<Inflater, InflaterDeleter> inflater, std::uint64_t declared_size,
                   std::uint64_t inflation_limit)
        : file_(file),
          inflater_(std::move(inflater)),
          declared_size_(declared_size),
          inflation_limit_(inflation_limit) {}

    std::size_t inflate(std::span<char> buffer);

    std::unique_ptr<zip_file, Closer> file_;
    std::unique_ptr<Inflater, InflaterDeleter> inflater_;
    std::uint64_t declared_size_;
    std::uint64_t inflation_limit_;
    std::uint64_t inflated_ = 0;
};

class ZipArchive {
public:
    // Both refuse a package in which two entries name one part (see part_key) as
    // "damaged": which of them a reader takes would decide what the user gets.
    static ZipArchive open_file(const std::filesystem::path& path);
    // `bytes` must outlive the archive.
    static ZipArchive open_memory(std::span<const std::byte> bytes);

    // The entry of a part name (without the leading slash), compared as part names
    // are (see part_key); a percent-encoded name is tried decoded as well.
    std::optional<std::uint64_t> find(std::string_view name) const;

    ZipEntryReader open_entry(std::uint64_t index) const;
    // The inflated size that the central directory declares for an entry; only
    // reading the entry checks it.
    std::uint64_t declared_size(std::uint64_t index) const;

private:
    struct Closer {
        void operator()(zip* archive) const noexcept;
    };
    struct Part {
        std::string key;  // part_key of the entry's name
        std::uint64_t index;
    };
    explicit ZipArchive(zip* archive);

    std::unique_ptr<zip, Closer> archive_;
    std::vector<Part> parts_;  // sorted by key
};

}  // namespace workbook::xlsx
