// inflate_floor PACKAGE.xlsx: inflates every entry of a zip package and throws
// the bytes away. What any .xlsx reader pays at the least, so the benchmark can
// say how far above that floor the converter is.
//
//   (default)  raw deflate data through zlib, no CRC: the bare inflate
//   --libzip   through libzip's own reading path (inflate and CRC check)
//   --isal     raw deflate data through ISA-L's inflater with its CRC (when built with it)
//
// Prints the entries' total inflated size and the seconds taken on standard output.

#include <zip.h>
#include <zlib.h>
#ifdef CONVERT_CSV_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// Size of both the compressed-input and inflated-output buffers. main allocates each once and
// every entry reuses them; inflated bytes are overwritten as soon as they are counted.
constexpr std::size_t buffer_size = 256 * 1024;

// Deleter for the archive's unique_ptr. zip_discard closes without writing anything back, which
// suits the read-only open, and it still runs when an entry throws.
struct ArchiveCloser {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

// Raw deflate data in, inflated bytes counted and dropped.
class Inflater {
public:
    // Negative window bits make zlib expect raw deflate data with no zlib or gzip wrapper, which
    // is what an entry opened with ZIP_FL_COMPRESSED yields. A failed setup throws, so a
    // constructed Inflater always owns a live stream.
    Inflater() {
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            throw std::runtime_error("inflateInit2");
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() { inflateEnd(&stream_); }

    // Returns false at the end of the deflate stream.
    bool feed(const char* data, std::size_t size, std::vector<char>& out, std::uint64_t& produced) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = static_cast<uInt>(size);
        // One compressed chunk can inflate to many output buffers, so the output pointer is reset
        // on each pass until the chunk is used up.
        while (stream_.avail_in > 0) {
            stream_.next_out = reinterpret_cast<Bytef*>(out.data());
            stream_.avail_out = static_cast<uInt>(out.size());
            const int status = inflate(&stream_, Z_NO_FLUSH);
            // The bytes made in this pass are the buffer size less the space left. With 262144
            // bytes of buffer and 200000 of avail_out left, 62144 are counted.
            produced += out.size() - stream_.avail_out;
            // End of the deflate stream: input after it is not looked at, and false tells
            // inflate_entry to stop reading the entry.
            if (status == Z_STREAM_END) {
                return false;
            }
            // Z_BUF_ERROR only means this call could make no progress, and zlib does not treat it
            // as fatal. Any other code, such as Z_DATA_ERROR, throws; main reports it and exits
            // with 1.
            if (status != Z_OK && status != Z_BUF_ERROR) {
                throw std::runtime_error("inflate failed");
            }
        }
        return true;
    }

private:
    // Value-initialised so that zalloc, zfree and opaque are null, which makes inflateInit2 use
    // zlib's default allocator.
    z_stream stream_{};
};

enum class Path { zlib, libzip, isal };

#ifdef CONVERT_CSV_HAVE_ISAL
std::uint64_t inflate_isal(zip_file_t* file, std::vector<char>& in, std::vector<char>& out) {
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    // Raw deflate with no header, while ISA-L keeps a running CRC-32 of the output, so this path
    // pays for a checksum as --libzip does.
    state->crc_flag = ISAL_GZIP_NO_HDR;
    std::uint64_t produced = 0;
    for (zip_int64_t count; (count = zip_fread(file, in.data(), in.size())) > 0;) {
        state->next_in = reinterpret_cast<std::uint8_t*>(in.data());
        state->avail_in = static_cast<std::uint32_t>(count);
        while (state->avail_in > 0 && state->block_state != ISAL_BLOCK_FINISH) {
            state->next_out = reinterpret_cast<std::uint8_t*>(out.data());
            state->avail_out = static_cast<std::uint32_t>(out.size());
            if (isal_inflate(state.get()) != ISAL_DECOMP_OK) {
                throw std::runtime_error("isal_inflate failed");
            }
            produced += out.size() - state->avail_out;
        }
    }
    // The input is used up, but ISA-L may still hold decoded bytes that did not fit the last
    // output buffer. Calls with no input flush them until the final block is done.
    while (state->block_state != ISAL_BLOCK_FINISH) {
        state->next_out = reinterpret_cast<std::uint8_t*>(out.data());
        state->avail_out = static_cast<std::uint32_t>(out.size());
        if (isal_inflate(state.get()) != ISAL_DECOMP_OK) {
            throw std::runtime_error("isal_inflate failed");
        }
        const std::uint64_t count = out.size() - state->avail_out;
        // A call that yields nothing with no input left cannot make progress. The loop ends here
        // instead of spinning on a stream that stops short.
        if (count == 0) {
            break;
        }
        produced += count;
    }
    return produced;
}
#endif

// Returns one entry's inflated size. Entries that are not deflate, and every entry under --libzip,
// go through libzip's own decompression. Deflate entries on the zlib and ISA-L paths are opened
// compressed and inflated here.
std::uint64_t inflate_entry(zip_t* archive, zip_uint64_t index, Path path, std::vector<char>& in,
                            std::vector<char>& out) {
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0) {
        throw std::runtime_error("zip_stat_index");
    }
    const bool raw = path != Path::libzip && stat.comp_method == ZIP_CM_DEFLATE;
    // ZIP_FL_COMPRESSED makes zip_fread return the entry's deflate bytes untouched, skipping
    // libzip's inflate and CRC check.
    const std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, raw ? ZIP_FL_COMPRESSED : 0));
    if (!file) {
        throw std::runtime_error("zip_fopen_index");
    }
    std::uint64_t produced = 0;
    if (!raw) {
        for (zip_int64_t count; (count = zip_fread(file.get(), out.data(), out.size())) > 0;) {
            produced += static_cast<std::uint64_t>(count);
        }
        return produced;
    }
#ifdef CONVERT_CSV_HAVE_ISAL
    if (path == Path::isal) {
        return inflate_isal(file.get(), in, out);
    }
#endif
    // A fresh Inflater for each entry, since each entry is a deflate stream of its own.
    Inflater inflater;
    for (zip_int64_t count; (count = zip_fread(file.get(), in.data(), in.size())) > 0;) {
        if (!inflater.feed(in.data(), static_cast<std::size_t>(count), out, produced)) {
            break;
        }
    }
    return produced;
}

}  // namespace

int main(int argc, char** argv) {
    Path path_kind = Path::zlib;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--libzip") {
            path_kind = Path::libzip;
        } else if (argument == "--isal") {
#ifdef CONVERT_CSV_HAVE_ISAL
            path_kind = Path::isal;
#else
            std::fprintf(stderr, "inflate_floor: built without ISA-L\n");
            return 2;
#endif
        } else {
            // Any other argument, an unknown flag included, is taken as the package path; the last
            // one wins.
            path = argv[i];
        }
    }
    if (path == nullptr) {
        std::fprintf(stderr, "usage: inflate_floor [--libzip | --isal] PACKAGE.xlsx\n");
        return 2;
    }
    try {
        // The timing covers opening the archive and reading its directory as well as inflating.
        const auto start = std::chrono::steady_clock::now();
        int error = 0;
        const std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(path, ZIP_RDONLY, &error));
        if (!archive) {
            std::fprintf(stderr, "inflate_floor: cannot open %s (libzip error %d)\n", path, error);
            return 1;
        }
        std::vector<char> in(buffer_size);
        std::vector<char> out(buffer_size);
        std::uint64_t total = 0;
        const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t index = 0; index < entries; ++index) {
            total += inflate_entry(archive.get(), static_cast<zip_uint64_t>(index), path_kind, in, out);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%llu bytes inflated in %.3f s\n", static_cast<unsigned long long>(total), seconds);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "inflate_floor: %s: %s\n", path, failure.what());
        return 1;
    }
    return 0;
}
