#include "workbook/xls/globals.hpp"

#include <utility>

namespace workbook::xls {

namespace {

constexpr std::uint16_t xf_style_flag = 0x0004;

struct XfEntry {
    std::uint16_t format;
    bool style;
};

void require(const Record& record, std::size_t size) {
    if (record.data.size() < size) {
        throw_damaged("记录比应有的短");
    }
}

// A sheet's name only serves to choose a sheet: one that cannot be read stays
// empty rather than failing a workbook whose first sheet reads well.
void read_sheet_name(const Record& record, RecordReader& records, TextDecoder& decoder, std::string& name) {
    try {
        ContinuedReader in(record.data.subspan(6), records);
        decoder.read_string(in, 1, name);
    } catch (const Error&) {
        name.clear();
    }
}

}  // namespace

void SharedStrings::read(ContinuedReader& in, std::uint32_t count, TextDecoder& decoder) {
    // The count comes from the file: strings are read one by one as the data
    // lasts, and nothing is reserved for it.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t before = arena_.size();
        decoder.read_shared_string(in, arena_);
        charge_.add(arena_.size() - before + sizeof(std::size_t));
        ends_.push_back(arena_.size());
    }
}

void read_globals(RecordReader& records, TextDecoder& decoder, Globals& globals) {
    NumberFormats formats;
    std::vector<XfEntry> xfs;
    std::string code;
    Record record;
    globals.end = records.position();
    while (true) {
        const std::size_t start = records.position();
        if (!records.next(record)) {
            globals.end = records.position();
            break;
        }
        if (record.type == record_type::eof) {
            globals.end = records.position();
            break;
        }
        if (is_bof(record.type)) {
            // The globals lack their EOF: the first sheet starts here.
            globals.end = start;
            break;
        }
        try {
            switch (record.type) {
            case record_type::filepass: throw Error(ErrorKind::encrypted, "工作簿设有打开密码");
            case record_type::codepage:
                require(record, 2);
                decoder.set_codepage(normalize_codepage(load_u16(record.data.data())));
                break;
            case record_type::datemode:
                require(record, 2);
                globals.date1904 = load_u16(record.data.data()) == 1;
                break;
            case record_type::format: {
                ContinuedReader in(record.data, records);
                const std::uint16_t id = in.u16();
                code.clear();
                decoder.read_string(in, decoder.biff() == 8 ? 2 : 1, code);
                formats.define(id, code);
                break;
            }
            case record_type::xf:
                require(record, 6);
                xfs.push_back(
                    {load_u16(record.data.data() + 2), (load_u16(record.data.data() + 4) & xf_style_flag) != 0});
                break;
            case record_type::boundsheet:
                require(record, 6);
                globals.sheets.push_back({load_u32(record.data.data()), std::to_integer<std::uint8_t>(record.data[5])});
                read_sheet_name(record, records, decoder, globals.sheets.back().name);
                break;
            case record_type::sst:
                if (decoder.biff() == 8) {
                    ContinuedReader in(record.data, records);
                    in.u32();  // total references: not needed
                    globals.strings.read(in, in.u32(), decoder);
                }
                break;
            default: break;
            }
        } catch (Error& error) {
            error.add_context(record_context(record));
            throw;
        }
    }
    globals.xf_classes.reserve(xfs.size());
    for (const XfEntry& xf : xfs) {
        globals.xf_classes.push_back(xf.style ? FormatClass::general : formats.class_of(xf.format));
    }
}

}  // namespace workbook::xls
