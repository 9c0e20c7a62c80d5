// xls_floor WORKBOOK.xls: reads the file, opens its compound file with the
// converter's own reader, takes the workbook stream and walks its BIFF records
// without looking into them. What any .xls reader pays at the least, so the
// benchmark can say how far above that floor the converter is.
//
// Prints the records walked and the seconds taken on standard output.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/xls/compound_file.hpp"
#include "workbook/xls/record_reader.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xls_floor WORKBOOK.xls\n");
        return 2;
    }
    const char* path = argv[1];
    try {
        const auto start = std::chrono::steady_clock::now();
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "xls_floor: cannot read %s\n", path);
            return 1;
        }
        const workbook::xls::CompoundFile compound(std::as_bytes(std::span<const char>(bytes)));
        std::optional<std::size_t> entry = compound.find_stream(u"Workbook");
        if (!entry) {
            entry = compound.find_stream(u"Book");
        }
        if (!entry) {
            std::fprintf(stderr, "xls_floor: %s has no workbook stream\n", path);
            return 1;
        }
        const std::vector<std::byte> stream = compound.read_stream(*entry);
        workbook::xls::RecordReader records(stream);
        workbook::xls::Record record;
        std::uint64_t count = 0;
        std::uint64_t checksum = 0;  // so that the walk is not optimised away
        while (records.next(record)) {
            ++count;
            checksum += record.type + record.data.size();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%llu records (%llu) walked in %.3f s\n", static_cast<unsigned long long>(count),
                    static_cast<unsigned long long>(checksum), seconds);
    } catch (const workbook::Error& failure) {
        std::fprintf(stderr, "xls_floor: %s: %s\n", path, failure.message().c_str());
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "xls_floor: %s: %s\n", path, failure.what());
        return 1;
    }
    return 0;
}
