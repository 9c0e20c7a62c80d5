/*
 * Opens a zip package through libzip and reads its entries as inflated bytes. A ZipArchive is
 * built from a file, through a seeking stream source, or from memory. Its constructor indexes
 * every named, non-folder entry under its part_key and rejects two entries with the same key, and
 * find looks names up in that sorted index. open_entry returns a ZipEntryReader that either lets
 * libzip inflate or, when ISA-L is built in, takes the raw deflate stream and inflates it itself.
 * read counts the inflated bytes against the declared size and against a limit derived from the
 * compressed size, and libzip error codes are mapped to Error kinds.
 */
#include "workbook/xlsx/package/zip_archive.hpp"

#include <zip.h>
#ifdef CONVERT_CSV_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/xlsx/package/part_name.hpp"
#include "workbook/xlsx/sheet/text_escape.hpp"

namespace workbook::xlsx {

#ifdef CONVERT_CSV_HAVE_ISAL
// ISA-L inflates well over twice as fast as zlib, and checks the CRC as it goes.
struct ZipEntryReader::Inflater {
    // 64 KiB, the largest input buffer that one Inflater holds.
    static constexpr std::size_t input_size = std::size_t{64} << 10U;

    // The input buffer is no larger than the compressed entry: most parts are a few KiB.
    Inflater(std::uint32_t crc, std::uint64_t compressed_size)
        : input(static_cast<std::size_t>(std::clamp<std::uint64_t>(compressed_size, 1, input_size))),
          expected_crc(crc) {
        isal_inflate_init(&state);
        // Raw deflate with no gzip header, with ISA-L keeping a running CRC-32 in state.crc that
        // is compared with expected_crc once the final block is done.
        state.crc_flag = ISAL_GZIP_NO_HDR;  // the CRC-32 of zip entries
    }

    inflate_state state{};
    // Between 1 byte and input_size long; the lower bound of the clamp gives even an empty
    // compressed entry a buffer for zip_fread.
    std::vector<char> input;
    std::uint32_t expected_crc;
    // input_ended is set once zip_fread returns 0; checked limits the CRC and size test to a
    // single run.
    bool input_ended = false;
    bool checked = false;
};
#else
// Without ISA-L the Inflater is empty and open_entry never creates one, so every entry is inflated
// by libzip.
struct ZipEntryReader::Inflater {};
#endif

// Deletes through the complete Inflater type defined above.
void ZipEntryReader::InflaterDeleter::operator()(Inflater* inflater) const noexcept {
    delete inflater;  // NOLINT(cppcoreguidelines-owning-memory): the deleter of a unique_ptr
}

namespace {

// libzip reads the package through this source rather than by file name, so that
// a path in any script opens the same way on every platform.
struct FileSource {
    std::ifstream stream;
    zip_uint64_t size = 0;
    // position moves with libzip's reads and seeks, and stream_position follows the ifstream; they
    // differ only after a SEEK or a failed read.
    zip_uint64_t position = 0;         // libzip's view
    zip_uint64_t stream_position = 0;  // the stream's, to seek only when libzip jumped
    zip_error_t error{};
};

zip_int64_t fail(FileSource& source, int code) {
    zip_error_set(&source.error, code, 0);
    return -1;
}

zip_int64_t file_source_callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<FileSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_READ: {
        // A read at or past the end returns 0, which libzip takes as the end of data.
        if (source.position >= source.size || length == 0) {
            return 0;
        }
        const zip_uint64_t wanted = std::min(length, source.size - source.position);
        // The stream is moved only when libzip has sought since the last read; clear() first lifts
        // any eof or fail bit left by an earlier read.
        if (source.stream_position != source.position) {
            source.stream.clear();
            source.stream.seekg(static_cast<std::streamoff>(source.position));
            source.stream_position = source.position;
        }
        source.stream.read(static_cast<char*>(data), static_cast<std::streamsize>(wanted));
        const auto count = static_cast<zip_uint64_t>(source.stream.gcount());
        // Zero bytes before the known end is a read error; stream_position is set to a value that
        // position never holds, so the next read seeks again.
        if (count == 0) {
            source.stream.clear();
            source.stream_position = ~zip_uint64_t{0};
            return fail(source, ZIP_ER_READ);
        }
        source.position += count;
        source.stream_position += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_SEEK: {
        // libzip's helper turns the seek request into an absolute offset from the current position
        // and size, and sets the error when the offset is out of range.
        const zip_int64_t target =
            zip_source_seek_compute_offset(source.position, source.size, data, length, &source.error);
        if (target < 0) {
            return -1;
        }
        source.position = static_cast<zip_uint64_t>(target);
        return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(source.position);
    case ZIP_SOURCE_STAT: {
        // The STAT buffer must hold a whole zip_stat_t, and only the size is reported in it.
        if (length < sizeof(zip_stat_t)) {
            return fail(source, ZIP_ER_INVAL);
        }
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = source.size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE: {
        // FREE is the only command that deletes the FileSource, and it does so only after its
        // error has been released.
        const std::unique_ptr<FileSource> owned(&source);
        zip_error_fini(&owned->error);
        return 0;
    }
    case ZIP_SOURCE_SUPPORTS:
        // The bitmap lists exactly the commands handled above; any other command falls to the
        // default and fails as unsupported.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default: return fail(source, ZIP_ER_OPNOTSUPP);
    }
}

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

Error package_error(int code) {
    // Each listed libzip code picks an ErrorKind, and codes that are not listed count as damaged;
    // libzip's own text is added as context in every case.
    Error error = [code] {
        switch (code) {
        case ZIP_ER_NOZIP: return Error(ErrorKind::damaged, "zip 压缩包不完整，找不到它的目录（文件可能被截断）");
        case ZIP_ER_MEMORY: return Error(ErrorKind::too_large, "打开压缩包所需内存不足");
        case ZIP_ER_OPEN: return Error(ErrorKind::no_permission, "无法打开文件");
        default: return Error(ErrorKind::damaged, "zip 压缩包结构已损坏");
        }
    }();
    error.add_context("zip: " + zip_error_text(code));
    return error;
}

// Password and encryption codes map to encrypted, an unsupported method to unsupported, memory to
// too_large, and anything else to damaged.
Error entry_error(int code) {
    Error error = [code] {
        switch (code) {
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
        case ZIP_ER_ENCRNOTSUPP: return Error(ErrorKind::encrypted, "压缩包中的部件已加密");
        case ZIP_ER_COMPNOTSUPP: return Error(ErrorKind::unsupported, "压缩包使用了不支持的压缩方式");
        case ZIP_ER_MEMORY: return Error(ErrorKind::too_large, "解压所需内存不足");
        default: return Error(ErrorKind::damaged, "压缩数据已损坏");
        }
    }();
    error.add_context("zip: " + zip_error_text(code));
    return error;
}

// A source that no archive took over is freed here; for a file source, that deletes its FileSource
// through FREE.
zip* open_source(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        throw package_error(code);
    }
    return archive;
}

// Turns each "%" followed by two hex digits into one byte and copies everything else unchanged:
// "sheet%201.xml" becomes "sheet 1.xml", while "a%2" stays as it is.
std::string percent_decoded(std::string_view name) {
    const auto hex = hex_digit;
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2])));
            i += 2;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

}  // namespace

void ZipArchive::Closer::operator()(zip* archive) const noexcept {
    // zip_discard closes the archive without writing any change back.
    zip_discard(archive);
}

ZipArchive::ZipArchive(zip* archive) : archive_(archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // A negative count from libzip reserves nothing, and the loop below does not run.
    parts_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0);
        // A null name is treated as empty, so it is skipped along with folder entries and can
        // never be found.
        const std::string_view text = name == nullptr ? std::string_view() : std::string_view(name);
        // A folder's entry holds no part.
        if (text.empty() || text.back() == '/' || text.back() == '\\') {
            continue;
        }
        parts_.push_back({part_key(text), static_cast<std::uint64_t>(index)});
    }
    // Sorting by key and then by index places same-key entries next to each other, earlier entry
    // first, which is what adjacent_find detects.
    std::ranges::sort(
        parts_, [](const Part& a, const Part& b) { return a.key < b.key || (a.key == b.key && a.index < b.index); });
    const auto twice = std::ranges::adjacent_find(parts_, [](const Part& a, const Part& b) { return a.key == b.key; });
    if (twice != parts_.end()) {
        // The error names both entries as they are stored. "XL/Workbook.xml" and "xl\workbook.xml"
        // clash because their keys are equal.
        const auto entry_name = [archive](std::uint64_t index) { return std::string(zip_get_name(archive, index, 0)); };
        const std::string first = entry_name(twice->index);
        const std::string second = entry_name(std::next(twice)->index);
        std::string part = first;
        std::ranges::replace(part, '\\', '/');
        throw with_context(
            with_context(Error(ErrorKind::damaged, "压缩包中有重复的部件"), "zip entries " + first + " and " + second),
            "part " + part);
    }
}

void ZipEntryReader::Closer::operator()(zip_file* file) const noexcept {
    zip_fclose(file);
}

ZipArchive ZipArchive::open_file(const std::filesystem::path& path) {
    auto state = std::make_unique<FileSource>();
    zip_error_init(&state->error);
    state->stream.open(path, std::ios::binary);
    // A stream that fails to open counts as missing when the path does not exist, and as a
    // permission problem otherwise; if exists itself fails, it returns false, so the file is
    // reported missing.
    if (!state->stream) {
        std::error_code ignored;
        throw std::filesystem::exists(path, ignored) ? Error(ErrorKind::no_permission, "无法打开文件")
                                                     : Error(ErrorKind::missing, "");
    }
    // The size is taken by seeking to the end, and the stream is then rewound for libzip.
    state->stream.seekg(0, std::ios::end);
    const std::streamoff end = state->stream.tellg();
    if (end < 0) {
        throw Error(ErrorKind::no_permission, "无法读取文件");
    }
    state->size = static_cast<zip_uint64_t>(end);
    state->stream.seekg(0);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(file_source_callback, state.get(), &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (source == nullptr) {
        throw package_error(code);
    }
    // Once the source exists it owns the state; releasing the state here means that a failed open
    // in open_source frees it exactly once, through FREE.
    static_cast<void>(state.release());  // the source's FREE command deletes it
    return ZipArchive(open_source(source));
}

ZipArchive ZipArchive::open_memory(std::span<const std::byte> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0 libzip does not free the bytes, so they stay the caller's to keep alive while
    // the archive is in use.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (source == nullptr) {
        throw package_error(code);
    }
    return ZipArchive(open_source(source));
}

std::optional<std::uint64_t> ZipArchive::find(std::string_view name) const {
    // Binary search over parts_ by key; an exact key match is required.
    const auto locate = [this](const std::string& key) -> std::optional<std::uint64_t> {
        const auto found = std::ranges::lower_bound(parts_, key, {}, &Part::key);
        if (found == parts_.end() || found->key != key) {
            return std::nullopt;
        }
        return found->index;
    };
    std::optional<std::uint64_t> index = locate(part_key(name));
    // The name is first tried as given. Only when that fails and the name holds '%' is the decoded
    // form tried, so an entry whose name really contains '%' is still found first.
    if (!index && name.find('%') != std::string_view::npos) {
        index = locate(part_key(percent_decoded(name)));
    }
    return index;
}

std::uint64_t ZipArchive::declared_size(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A failed stat or a missing size is reported through the archive's last error.
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        throw entry_error(zip_error_code_zip(zip_get_error(archive_.get())));
    }
    return stat.size;
}

ZipEntryReader ZipArchive::open_entry(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
        throw entry_error(zip_error_code_zip(zip_get_error(archive_.get())));
    }
    // The sizes are the central directory's word, checked while inflating: never a reason to allocate.
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // comp_size times max_inflation_ratio, capped at the largest uint64_t when the product would
    // overflow.
    const std::uint64_t inflation_limit =
        stat.comp_size > most / max_inflation_ratio ? most : stat.comp_size * max_inflation_ratio;
    std::unique_ptr<ZipEntryReader::Inflater, ZipEntryReader::InflaterDeleter> inflater;
#ifdef CONVERT_CSV_HAVE_ISAL
    // Plain deflate data with a known CRC is inflated here; libzip handles everything else.
    constexpr zip_uint64_t needed = ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    // ISA-L takes an entry only when its method, CRC and encryption are all known, the method is
    // deflate and there is no encryption; otherwise inflater stays null.
    if ((stat.valid & needed) == needed && stat.comp_method == ZIP_CM_DEFLATE &&
        stat.encryption_method == ZIP_EM_NONE) {
        inflater.reset(
            new ZipEntryReader::Inflater(stat.crc, stat.comp_size));  // NOLINT(cppcoreguidelines-owning-memory)
    }
#endif
    // With an Inflater, ZIP_FL_COMPRESSED makes libzip hand over the raw deflate bytes instead of
    // inflating them.
    zip_file* file = zip_fopen_index(archive_.get(), index, inflater ? ZIP_FL_COMPRESSED : 0);
    if (file == nullptr) {
        throw entry_error(zip_error_code_zip(zip_get_error(archive_.get())));
    }
    return {file, std::move(inflater), stat.size, inflation_limit};
}

#ifdef CONVERT_CSV_HAVE_ISAL
std::size_t ZipEntryReader::inflate(std::span<char> buffer) {
    Inflater& inflater = *inflater_;
    inflate_state& state = inflater.state;
    // avail_out is 32-bit, so one call fills at most UINT32_MAX bytes of a larger buffer.
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    state.next_out = reinterpret_cast<std::uint8_t*>(buffer.data());
    state.avail_out = static_cast<std::uint32_t>(std::min(buffer.size(), most));
    const std::uint32_t room = state.avail_out;
    // Runs until the output is full or the final block is done, refilling the input from the entry
    // each time ISA-L has used all of it.
    while (state.avail_out > 0 && state.block_state != ISAL_BLOCK_FINISH) {
        if (state.avail_in == 0 && !inflater.input_ended) {
            const zip_int64_t count = zip_fread(file_.get(), inflater.input.data(), inflater.input.size());
            if (count < 0) {
                throw entry_error(zip_error_code_zip(zip_file_get_error(file_.get())));
            }
            inflater.input_ended = count == 0;
            state.next_in = reinterpret_cast<std::uint8_t*>(inflater.input.data());
            state.avail_in = static_cast<std::uint32_t>(count);
        }
        const std::uint32_t before = state.avail_out;
        if (isal_inflate(&state) != ISAL_DECOMP_OK) {
            throw entry_error(ZIP_ER_ZLIB);
        }
        // The input is used up and ended, nothing new came out and the stream is unfinished:
        // without this test the loop would repeat forever on truncated data.
        if (state.avail_in == 0 && inflater.input_ended && state.avail_out == before &&
            state.block_state != ISAL_BLOCK_FINISH) {
            throw entry_error(ZIP_ER_ZLIB);  // the deflate data ends early
        }
    }
    const std::size_t count = room - state.avail_out;
    // Runs once, on the call that finishes the stream. inflated_ does not yet include this call's
    // count, so the two are added to give the total; a total below the declared size is
    // inconsistent.
    if (state.block_state == ISAL_BLOCK_FINISH && !inflater.checked) {
        inflater.checked = true;
        // More than declared is read()'s to report.
        if (state.crc != inflater.expected_crc || inflated_ + count < declared_size_) {
            throw entry_error(state.crc != inflater.expected_crc ? ZIP_ER_CRC : ZIP_ER_INCONS);
        }
    }
    return count;
}
#else
std::size_t ZipEntryReader::inflate(std::span<char> /*buffer*/) {
    return 0;
}
#endif

// Every byte returned is counted in inflated_, whichever path inflated it.
std::size_t ZipEntryReader::read(std::span<char> buffer) {
    zip_int64_t count =
        inflater_ ? static_cast<zip_int64_t>(inflate(buffer)) : zip_fread(file_.get(), buffer.data(), buffer.size());
    if (count > 0 && !inflater_ && inflated_ + static_cast<std::uint64_t>(count) == declared_size_) {
        // libzip checks the CRC-32 only when asked for more after the end: ask, or a reader
        // that stops at the declared size would take damaged data.
        char past_end = 0;
        const zip_int64_t more = zip_fread(file_.get(), &past_end, 1);
        count = more < 0 ? more : count + more;  // a byte past the end is reported below
    }
    if (count < 0) {
        throw entry_error(zip_error_code_zip(zip_file_get_error(file_.get())));
    }
    inflated_ += static_cast<std::uint64_t>(count);
    // Both checks run after inflated_ is updated, so the call that crosses a bound throws instead
    // of returning its bytes.
    if (inflated_ > declared_size_) {
        throw with_context(Error(ErrorKind::damaged, "压缩部件解压后比它声明的大小还大"),
                           "inflated past the declared " + std::to_string(declared_size_) + " bytes");
    }
    // The limit comes from the compressed size in open_entry, so an entry that expands further is
    // rejected even when its declared size would allow it.
    if (inflated_ > inflation_limit_) {
        throw with_context(Error(ErrorKind::damaged, "压缩部件解压后超过压缩大小的 1000 倍，疑为压缩炸弹"),
                           "inflated past " + std::to_string(inflation_limit_) + " bytes");
    }
    return static_cast<std::size_t>(count);
}

}  // namespace workbook::xlsx
