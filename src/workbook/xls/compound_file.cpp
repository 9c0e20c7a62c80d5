/*
 * Parses a compound file held in memory and hands out the streams that sit directly below its root
 * storage. The constructor checks the header, then load_fat gathers the FAT from the header's list
 * and the DIFAT chain, load_directory reads entries along the directory's FAT chain, and
 * collect_root_streams walks the root's sibling tree. That order is required, since each step
 * reads what the one before it filled. find_stream gives an entry index that read_stream turns
 * into bytes, through the mini stream for small streams and the FAT chain for the rest. Every
 * chain walk checks bounds and repeats, so damaged input throws rather than hangs.
 */
#include "workbook/xls/compound_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "workbook/xls/byte_cursor.hpp"

namespace workbook::xls {

namespace {

// Compared byte for byte with the start of the file by has_compound_signature.
constexpr std::array<unsigned char, 8> signature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t header_size = 512;
constexpr std::size_t header_difat_entries = 109;
constexpr std::size_t entry_size = 128;
constexpr std::size_t mini_sector_size = 64;
// Streams shorter than this are read from the mini stream: a size of 4095 goes through read_mini,
// one of 4096 through read_regular.
constexpr std::uint64_t mini_stream_cutoff = 4096;

// In the FAT and the mini FAT, the link that ends a chain; walk_chain stops on it or reports a
// chain that ends too soon.
constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
// A left, right or child link with this value points to no entry, and collect_root_streams skips
// it.
constexpr std::uint32_t no_stream = 0xFFFFFFFF;

constexpr std::uint8_t type_stream = 2;
constexpr std::uint8_t type_root = 5;

// Follows a sector chain through `table`, calling visit(sector) for each sector.
// Stops after `wanted` sectors, or at the end of the chain when `wanted` is
// nothing. Every sector is checked against `limit` and visited at most once,
// so a loop or a sector past the end is the "damaged" error, never a hang.
template <class Visit>
void walk_chain(std::span<const std::uint32_t> table, std::uint32_t first, std::size_t limit,
                std::optional<std::size_t> wanted, Visit&& visit) {
    // Sized by the smaller of `limit` and the table, so the bounds check below also keeps
    // table[current] inside the table.
    std::vector<bool> seen(std::min(limit, table.size()));
    std::uint32_t current = first;
    // With `wanted` equal to 0 the loop never runs and `first` is not checked, so an empty stream
    // reads as empty whatever its start.
    for (std::size_t count = 0; !wanted || count < *wanted; ++count) {
        if (current == end_of_chain && !wanted) {
            return;
        }
        if (current == end_of_chain) {
            throw_damaged("流的扇区链比流的长度短");
        }
        if (current >= seen.size()) {
            throw_damaged("扇区编号超出文件末尾");
        }
        if (seen[current]) {
            throw_damaged("扇区链出现循环");
        }
        seen[current] = true;
        visit(current);
        current = table[current];
    }
}

bool same_name(std::u16string_view a, std::u16string_view b) {
    // Folds only ASCII a to z; every other code unit must match exactly.
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

}  // namespace

bool has_compound_signature(std::span<const std::byte> file) {
    return file.size() >= signature.size() && std::memcmp(file.data(), signature.data(), signature.size()) == 0;
}

CompoundFile::CompoundFile(std::span<const std::byte> file) : file_(file) {
    if (!has_compound_signature(file)) {
        throw Error(ErrorKind::not_workbook, "不是复合文档");
    }
    if (file.size() < header_size) {
        throw_damaged("文件在复合文档头之内就结束了");
    }
    const std::byte* header = file.data();
    const std::uint16_t major = load_u16(header + 26);
    const std::uint16_t byte_order = load_u16(header + 28);
    const std::uint16_t sector_shift = load_u16(header + 30);
    const std::uint16_t mini_shift = load_u16(header + 32);
    if (byte_order != 0xFFFE || (major != 3 && major != 4) || (sector_shift != 9 && sector_shift != 12) ||
        mini_shift != 6) {
        throw_damaged("复合文档头无效");
    }
    version4_ = major == 4;
    sector_size_ = 1U << sector_shift;
    // The header sits in the slot of sector -1 and sector N starts at (N + 1) * sector_size_, so a
    // file with 4096-byte sectors must hold a whole first sector, not just 512 bytes.
    if (file.size() < sector_size_) {
        throw_damaged("文件在复合文档头之内就结束了");
    }
    // Counts only sectors that start inside the file: a 4700-byte file with 512-byte sectors gives
    // (4188 + 511) / 512 = 9, and sector 8 at offset 4608 has only 92 bytes.
    sector_count_ = static_cast<std::uint32_t>(
        std::min<std::size_t>((file.size() - sector_size_ + sector_size_ - 1) / sector_size_, 0xFFFFFFFAU));

    load_fat();
    load_directory();
    collect_root_streams();
}

std::span<const std::byte> CompoundFile::sector(std::uint32_t index) const {
    const std::size_t offset = (static_cast<std::size_t>(index) + 1) * sector_size_;
    // Rejects a partial last sector too; read_regular copies such bytes straight from file_ when
    // it allows them.
    if (index >= sector_count_ || file_.size() - offset < sector_size_) {
        throw_damaged("扇区超出文件末尾");
    }
    return file_.subspan(offset, sector_size_);
}

void CompoundFile::load_fat() {
    const std::byte* header = file_.data();
    const std::uint32_t fat_sectors = load_u32(header + 44);
    // Bounds the reserve and the loops below by the file's size, since no valid FAT has more
    // sectors than the file.
    if (fat_sectors > sector_count_) {
        throw_damaged("FAT 扇区数超出文件大小");
    }
    std::vector<std::uint32_t> fat_ids;
    fat_ids.reserve(fat_sectors);
    // The header lists up to 109 FAT sectors; for 200 FAT sectors with 512-byte sectors, 109 come
    // from here and 91 from the first DIFAT sector, which holds 127.
    for (std::size_t i = 0; i < header_difat_entries && fat_ids.size() < fat_sectors; ++i) {
        fat_ids.push_back(load_u32(header + 76 + 4 * i));
    }
    // The rest of the FAT's sector list is in the DIFAT chain: each DIFAT sector
    // ends with the number of the next one.
    const std::size_t ids_per_difat = sector_size_ / 4 - 1;
    // Marks DIFAT sectors already read, so a DIFAT chain that points back on itself is reported
    // instead of looping.
    std::vector<bool> seen(sector_count_);
    std::uint32_t difat = load_u32(header + 68);
    while (fat_ids.size() < fat_sectors) {
        if (difat >= sector_count_) {
            throw_damaged("DIFAT 链在列出全部 FAT 扇区之前就结束了");
        }
        if (seen[difat]) {
            throw_damaged("DIFAT 链出现循环");
        }
        seen[difat] = true;
        const std::span<const std::byte> bytes = sector(difat);
        for (std::size_t i = 0; i < ids_per_difat && fat_ids.size() < fat_sectors; ++i) {
            fat_ids.push_back(load_u32(bytes.data() + 4 * i));
        }
        difat = load_u32(bytes.data() + 4 * ids_per_difat);
    }

    const std::size_t per_sector = sector_size_ / 4;
    // Each FAT sector adds sector_size_ / 4 entries, 128 for 512 bytes. Entries past sector_count_
    // stay in fat_, and walk_chain's limit rejects them.
    fat_.reserve(fat_ids.size() * per_sector);
    for (const std::uint32_t id : fat_ids) {
        const std::span<const std::byte> bytes = sector(id);
        for (std::size_t i = 0; i < per_sector; ++i) {
            fat_.push_back(load_u32(bytes.data() + 4 * i));
        }
    }
}

void CompoundFile::load_directory() {
    const std::uint32_t first = load_u32(file_.data() + 48);
    // Walked to its end marker; each directory sector holds sector_size_ / 128 entries, 4 or 32.
    walk_chain(fat_, first, sector_count_, std::nullopt, [&](std::uint32_t index) {
        const std::span<const std::byte> bytes = sector(index);
        for (std::size_t at = 0; at + entry_size <= bytes.size(); at += entry_size) {
            const std::byte* raw = bytes.data() + at;
            Entry entry;
            // The stored name length in bytes, capped at 64 bytes (32 UTF-16 units). Reading stops
            // at the first zero unit, so the terminator never becomes part of the name.
            const std::size_t name_bytes = std::min<std::size_t>(load_u16(raw + 64), 64);
            for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
                const auto unit = static_cast<char16_t>(load_u16(raw + i));
                if (unit == 0) {
                    break;
                }
                entry.name.push_back(unit);
            }
            entry.type = std::to_integer<std::uint8_t>(raw[66]);
            entry.left = load_u32(raw + 68);
            entry.right = load_u32(raw + 72);
            entry.child = load_u32(raw + 76);
            entry.start = load_u32(raw + 116);
            // Version 3 files may leave garbage in the high half of the size.
            entry.size = version4_ ? load_u64(raw + 120) : load_u32(raw + 120);
            entries_.push_back(std::move(entry));
        }
    });
    // Entry 0 must be the root, because collect_root_streams and read_mini both read
    // entries_.front().
    if (entries_.empty() || entries_.front().type != type_root) {
        throw_damaged("复合文档缺少根目录项");
    }
}

void CompoundFile::collect_root_streams() {
    // The root's children form a binary tree through their left and right siblings.
    std::vector<bool> seen(entries_.size());
    std::vector<std::uint32_t> pending{entries_.front().child};
    // Marks the root as seen, so a sibling link back to entry 0 counts as a loop.
    seen.front() = true;
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id == no_stream) {
            continue;
        }
        if (id >= entries_.size()) {
            throw_damaged("目录项编号超出目录末尾");
        }
        if (seen[id]) {
            throw_damaged("目录树出现循环");
        }
        seen[id] = true;
        const Entry& entry = entries_[id];
        // Only stream entries are kept. A storage's own child is never followed, only its
        // siblings, so only streams directly below the root are found.
        if (entry.type == type_stream) {
            root_streams_.push_back(id);
        }
        // A stack, so the order is depth-first; find_stream returns the first match in this order
        // when names repeat.
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
}

std::optional<std::size_t> CompoundFile::find_stream(std::u16string_view name) const {
    for (const std::size_t id : root_streams_) {
        if (same_name(entries_[id].name, name)) {
            return id;
        }
    }
    return std::nullopt;
}

std::vector<std::byte> CompoundFile::read_stream(std::size_t entry) const {
    // at() throws std::out_of_range for an index outside the directory.
    const Entry& found = entries_.at(entry);
    if (found.size < mini_stream_cutoff) {
        return read_mini(found.start, found.size);
    }
    return read_regular(found.start, found.size);
}

std::vector<std::byte> CompoundFile::read_regular(std::uint32_t start, std::uint64_t size, bool may_end_short) const {
    // Checked before allocating, so a huge stored size cannot ask for more memory than the file
    // could fill.
    if (size > static_cast<std::uint64_t>(sector_count_) * sector_size_) {
        throw_damaged("流的长度超出文件大小");
    }
    std::vector<std::byte> out(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    // Whole sectors, rounded up: 5000 bytes with 512-byte sectors needs 10 sectors, and the last
    // one copies 392 bytes.
    const std::size_t wanted = (out.size() + sector_size_ - 1) / sector_size_;
    walk_chain(fat_, start, sector_count_, wanted, [&](std::uint32_t index) {
        const std::size_t offset = (static_cast<std::size_t>(index) + 1) * sector_size_;
        const std::size_t count = std::min<std::size_t>(sector_size_, out.size() - filled);
        // The last sector of the file may be cut short, as long as the stream's bytes are there.
        const std::size_t present = std::min(count, file_.size() - offset);
        // A short copy is allowed only in the chain's last sector and only with may_end_short.
        // `filled` then stays below the size, and the resize below trims the unfilled tail.
        if (present < count && !(may_end_short && filled + count == out.size())) {
            throw_damaged("流的内容超出文件末尾");
        }
        std::memcpy(out.data() + filled, file_.data() + offset, present);
        filled += present;
    });
    out.resize(filled);
    return out;
}

std::vector<std::uint32_t> CompoundFile::load_mini_fat() const {
    std::vector<std::uint32_t> mini_fat;
    walk_chain(fat_, load_u32(file_.data() + 60), sector_count_, std::nullopt, [&](std::uint32_t index) {
        const std::span<const std::byte> bytes = sector(index);
        for (std::size_t at = 0; at < bytes.size(); at += 4) {
            mini_fat.push_back(load_u32(bytes.data() + at));
        }
    });
    return mini_fat;
}

std::vector<std::byte> CompoundFile::read_mini(std::uint32_t start, std::uint64_t size) const {
    if (size == 0) {
        return {};
    }
    const Entry& root = entries_.front();
    // The mini stream's size counts whole mini sectors; a file may end where the
    // last stream in it ends. What a stream needs and the file lacks is damage below.
    const std::vector<std::byte> container = read_regular(root.start, root.size, true);
    // The container and the mini FAT are rebuilt on every call and nothing is cached between
    // reads.
    const std::vector<std::uint32_t> mini_fat = load_mini_fat();
    std::vector<std::byte> out(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    const std::size_t wanted = (out.size() + mini_sector_size - 1) / mini_sector_size;
    // For a 3000-byte container, mini sectors 0 to 46 exist; for a 100-byte stream, `wanted` is 2,
    // and the second mini sector copies 36 bytes.
    const std::size_t limit = (container.size() + mini_sector_size - 1) / mini_sector_size;
    walk_chain(mini_fat, start, limit, wanted, [&](std::uint32_t index) {
        const std::size_t offset = static_cast<std::size_t>(index) * mini_sector_size;
        const std::size_t count = std::min(mini_sector_size, out.size() - filled);
        // A mini sector cut short at the container's end is enough when the stream needs only the
        // bytes that are there.
        if (container.size() - offset < count) {
            throw_damaged("流的内容超出迷你流末尾");
        }
        std::memcpy(out.data() + filled, container.data() + offset, count);
        filled += count;
    });
    return out;
}

}  // namespace workbook::xls
