#include "workbook/xls/old_formats.hpp"

#include <array>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "workbook/xls/biff_text.hpp"
#include "workbook/xls/old_records.hpp"
#include "workbook/xls/record_reader.hpp"

namespace workbook::xls {

namespace {

// The built-in formats of Excel 2.x and 3.0, by index. Files written by Excel
// carry them as FORMAT records anyway; these serve files written without any.
constexpr std::array<std::string_view, 21> builtin_biff2 = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    R"("$"#,##0_);("$"#,##0))",
    R"("$"#,##0_);[Red]("$"#,##0))",
    R"("$"#,##0.00_);("$"#,##0.00))",
    R"("$"#,##0.00_);[Red]("$"#,##0.00))",
    "0%",
    "0.00%",
    "0.00E+00",
    "m/d/yy",
    "d-mmm-yy",
    "d-mmm",
    "mmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy h:mm",
};

// Excel 4.0 put the two fraction formats after the scientific one.
constexpr std::size_t biff4_fractions_at = 12;
constexpr std::array<std::string_view, 2> biff4_fractions = {"# ?/?", "# ?\?/?\?"};

constexpr std::uint16_t xf_style_flag = 0x0004;

std::vector<FormatClass> builtin_formats(int biff) {
    std::vector<FormatClass> classes;
    for (const std::string_view code : builtin_biff2) {
        if (biff == 4 && classes.size() == biff4_fractions_at) {
            for (const std::string_view fraction : biff4_fractions) {
                classes.push_back(classify_format_code(fraction));
            }
        }
        classes.push_back(classify_format_code(code));
    }
    return classes;
}

int checked_codepage(std::uint16_t value) {
    const int codepage = normalize_codepage(value);
    if (!platform::can_decode_codepage(codepage)) {
        throw undecodable_codepage(codepage);
    }
    return codepage;
}

// A FORMAT's code: a byte string with a one-byte count, after a two-byte number
// field in BIFF4. A code cut short keeps what is there (only its class matters,
// and a cut code is no guess at a cell's value).
std::string_view format_code(const Record& record) {
    const std::size_t start = record.type == old_record::format4 ? 2 : 0;
    if (record.data.size() <= start) {
        return {};
    }
    const auto count = std::to_integer<std::size_t>(record.data[start]);
    const std::size_t available = record.data.size() - start - 1;
    return {reinterpret_cast<const char*>(record.data.data() + start + 1), std::min(count, available)};
}

// BIFF3 and BIFF4 XF: font, format, then the type and protection bits (a style XF has bit 2).
// One too short for its format has General.
OldStyles::Xf read_xf(const Record& record) {
    const std::size_t size = record.data.size();
    const std::uint8_t format = size >= 2 ? std::to_integer<std::uint8_t>(record.data[1]) : 0;
    const bool style = size >= 3 && (std::to_integer<unsigned>(record.data[2]) & xf_style_flag) != 0;
    return {format, style};
}

}  // namespace

OldStyles::OldStyles(int biff) : formats(builtin_formats(biff)) {}

void read_old_styles(std::span<const std::byte> stream, std::size_t position, OldStyles& styles) {
    RecordReader records(stream, position);
    Record record;
    records.next(record);  // the BOF
    std::size_t next_format = 0;
    bool own_xfs = false;
    int depth = 1;
    while (records.next(record)) {
        if (is_bof(record.type)) {
            ++depth;
            continue;
        }
        if (record.type == record_type::eof && --depth == 0) {
            break;
        }
        if (depth != 1) {
            continue;
        }
        try {
            switch (record.type) {
            case record_type::filepass:
                throw Error(ErrorKind::encrypted, "这是设有密码的 Excel 4.0 或更早版本的工作簿");
            case record_type::codepage:
                if (record.data.size() >= 2) {
                    styles.codepage = checked_codepage(load_u16(record.data.data()));
                }
                break;
            case record_type::datemode:
                if (record.data.size() >= 2) {
                    styles.date1904 = load_u16(record.data.data()) == 1;
                }
                break;
            case old_record::format2:
            case old_record::format4:
                if (next_format >= styles.formats.size()) {
                    styles.formats.resize(next_format + 1, FormatClass::general);
                }
                styles.formats[next_format++] = classify_format_code(format_code(record));
                break;
            case old_record::xf3:
            case old_record::xf4:
                if (!own_xfs) {
                    styles.xfs.clear();
                    own_xfs = true;
                }
                styles.xfs.push_back(read_xf(record));
                break;
            default: break;
            }
        } catch (Error& error) {
            error.add_context(record_context(record));
            throw;
        }
    }
}

}  // namespace workbook::xls
