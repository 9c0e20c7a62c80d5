// The compound file (OLE2 structured storage) that holds a binary workbook's
// streams: header, FAT with its DIFAT chain, mini stream and directory tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace workbook::xls {

// True when the bytes start with the compound file signature.
bool has_compound_signature(std::span<const std::byte> file);

class CompoundFile {
public:
    // Checks the header and loads the FAT and the directory. Throws Error(damaged)
    // for any chain, size or tree that does not fit the file.
    explicit CompoundFile(std::span<const std::byte> file);

    // A stream directly below the root storage, found by name whatever its ASCII letter case.
    std::optional<std::size_t> find_stream(std::u16string_view name) const;
    // The whole content of a stream that find_stream returned.
    std::vector<std::byte> read_stream(std::size_t entry) const;

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        std::uint32_t child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    std::span<const std::byte> sector(std::uint32_t index) const;
    void load_fat();
    void load_directory();
    void collect_root_streams();
    std::vector<std::uint32_t> load_mini_fat() const;
    // With `may_end_short`, the file may end inside the chain's last sector, and
    // what is there is returned.
    std::vector<std::byte> read_regular(std::uint32_t start, std::uint64_t size, bool may_end_short = false) const;
    std::vector<std::byte> read_mini(std::uint32_t start, std::uint64_t size) const;

    std::span<const std::byte> file_;
    std::uint32_t sector_size_ = 512;
    std::uint32_t sector_count_ = 0;  // sectors that start inside the file
    bool version4_ = false;
    std::vector<std::uint32_t> fat_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> root_streams_;
};

}  // namespace workbook::xls
