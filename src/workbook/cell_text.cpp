/*
 * Turns cell values into the text the program writes. Numbers are written in their shortest
 * round-trip form, switching to an exponent only for very large or small magnitudes. Date serials
 * in the 1900 or 1904 system become dates, times, date-times or elapsed hours, and ISO 8601 dates
 * and durations are checked and shown the same way. Booleans, error codes, code points and UTF-16
 * are written as text too. Calendar work goes through day counts since 1970-01-01. Dates past year
 * 9999 are rejected or written as the plain number.
 */
#include "workbook/cell_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace workbook {
namespace {

// ---- numbers ------------------------------------------------------------------

// The shortest round-trip digits of |value| (no leading or trailing zeros) and
// the decimal exponent n such that value = 0.d1d2d3... * 10^n.
struct Shortest {
    std::array<char, 24> digits{};
    int count = 0;
    int point = 0;
};

// to_chars in scientific form gives the shortest digits that read back to the same double. The
// digits are gathered without the point, and the exponent moves up one to fit 0.d1d2.... Example:
// 1234.5 prints as 1.2345e+03, giving digits 12345, count 5, point 4.
Shortest shortest_digits(double magnitude) {
    std::array<char, 32> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
    // "d.ddde+XX" or "de-XX"
    Shortest s;
    const char* p = buffer.data();
    for (; p != result.ptr && *p != 'e'; ++p) {
        if (*p != '.') {
            s.digits[static_cast<std::size_t>(s.count++)] = *p;
        }
    }
    int exponent = 0;
    // Skips the 'e' and any '+'; from_chars reads a '-' itself.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, exponent);
    // Keeps at least one digit.
    while (s.count > 1 && s.digits[static_cast<std::size_t>(s.count - 1)] == '0') {
        --s.count;
    }
    s.point = exponent + 1;
    return s;
}

// ---- calendar -----------------------------------------------------------------

struct CivilDate {
    int year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
constexpr std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
    // Counts years from March, so that a leap day falls at the end of its year. An era is one
    // 400-year cycle of 146097 days, and 719468 moves the count from 0000-03-01 to 1970-01-01.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse: splits the day count into era, day of era and year of era, then maps the
// March-based day of the year back to a month and a day.
constexpr CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const auto y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
    return CivilDate{y, m, d};
}

constexpr std::int64_t ms_per_day = 86'400'000;
// Day 0 of the 1900 system for serials from 61 on; below that its fictitious 1900-02-29 shifts the count by one.
constexpr std::int64_t epoch_1900 = days_from_civil(1899, 12, 30);
constexpr std::int64_t epoch_1904 = days_from_civil(1904, 1, 1);
// Dates past this day have no four-digit year; serials beyond it are written as plain numbers.
constexpr std::int64_t last_day = days_from_civil(9999, 12, 31);

bool is_leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned days_in_month(int y, unsigned m) {
    static constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// A moment as the spreadsheet shows it: a calendar date and the milliseconds into it.
struct Moment {
    CivilDate date;
    std::int64_t ms;  // 0 .. ms_per_day - 1
};

// A fast path covers 0..99 at widths up to two; otherwise to_chars writes the number with leading
// zeros up to `width`. The width is a minimum: 12345 at width 4 is written whole.
void append_padded(std::string& out, std::int64_t value, int width) {
    if (value >= 0 && value < 100 && width <= 2) {
        if (value >= 10 || width == 2) {
            out.push_back(static_cast<char>('0' + value / 10));
        }
        out.push_back(static_cast<char>('0' + value % 10));
        return;
    }
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    for (auto length = static_cast<int>(result.ptr - buffer.data()); length < width; ++length) {
        out.push_back('0');
    }
    out.append(buffer.data(), result.ptr);
}

// Digits written in place: dates and times are many, and each part is short.
char* put_digits(char* out, unsigned value, int width) {
    // Writes exactly `width` digits and keeps only the low ones; the values passed here fit their
    // widths.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

void append_date(std::string& out, const CivilDate& date) {
    // A year outside 0..9999 cannot take the fixed ten-character form and goes through
    // append_padded.
    if (date.year < 0 || date.year > 9999) {
        append_padded(out, date.year, 4);
        out.push_back('-');
        append_padded(out, date.month, 2);
        out.push_back('-');
        append_padded(out, date.day, 2);
        return;
    }
    std::array<char, 10> text{};  // YYYY-MM-DD
    char* p = put_digits(text.data(), static_cast<unsigned>(date.year), 4);
    *p++ = '-';
    p = put_digits(p, date.month, 2);
    *p++ = '-';
    put_digits(p, date.day, 2);
    out.append(text.data(), text.size());
}

// "H:MM:SS" with the hours not padded, or padded to two for a clock time; ".fff" only when not zero.
void append_clock(std::string& out, std::int64_t ms, int hour_width) {
    // Hours are not taken modulo 24, so elapsed time can pass a day: 90000000 ms at width 1 gives
    // 25:00:00.
    append_padded(out, ms / 3'600'000, hour_width);
    std::array<char, 10> text{};  // :MM:SS.fff
    char* p = text.data();
    *p++ = ':';
    p = put_digits(p, static_cast<unsigned>(ms / 60'000 % 60), 2);
    *p++ = ':';
    p = put_digits(p, static_cast<unsigned>(ms / 1000 % 60), 2);
    // Example: 45296789 ms gives 12:34:56.789, while 45296000 ms gives 12:34:56.
    if (ms % 1000 != 0) {
        *p++ = '.';
        p = put_digits(p, static_cast<unsigned>(ms % 1000), 3);
    }
    out.append(text.data(), static_cast<std::size_t>(p - text.data()));
}

void append_moment(std::string& out, const Moment& moment, FormatClass format) {
    // Every class but date and time writes both parts, separated by a space.
    switch (format) {
    case FormatClass::date: append_date(out, moment.date); break;
    case FormatClass::time: append_clock(out, moment.ms, 2); break;
    default:
        append_date(out, moment.date);
        out.push_back(' ');
        append_clock(out, moment.ms, 2);
        break;
    }
}

// ---- ISO 8601 -------------------------------------------------------------------

class IsoScanner {
public:
    // A cursor that moves forward only on a match; copying it gives a probe that can try a reading
    // and then be kept or dropped.
    explicit IsoScanner(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    bool accept(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool peek_digit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
    // Exactly `count` digits.
    bool number(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (!peek_digit()) {
                return false;
            }
            value = value * 10 + (text_[pos_++] - '0');
        }
        return true;
    }
    // Digits of a fraction of a second, rounded to milliseconds (may give 1000).
    int fraction_ms() {
        std::int64_t ms = 0;
        int digits = 0;
        bool round_up = false;
        // Only the fourth digit decides the rounding, so .9995 gives 999 + 1 = 1000. Digits past
        // the fourth are read and ignored, and .12 is padded to 120.
        while (peek_digit()) {
            const int digit = text_[pos_++] - '0';
            if (digits < 3) {
                ms = ms * 10 + digit;
            } else if (digits == 3) {
                round_up = digit >= 5;
            }
            ++digits;
        }
        for (; digits < 3; ++digits) {
            ms *= 10;
        }
        return static_cast<int>(ms + (round_up ? 1 : 0));
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// "hh:mm[:ss[.fff]]" into milliseconds of the day (86'400'000 and more after rounding up).
bool scan_time(IsoScanner& scan, std::int64_t& ms) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int fraction = 0;
    // Hours and minutes are required with two digits each; seconds and a fraction are optional.
    if (!scan.number(2, hour) || !scan.accept(':') || !scan.number(2, minute)) {
        return false;
    }
    if (scan.accept(':')) {
        if (!scan.number(2, second)) {
            return false;
        }
        // A '.' or a ',' may mark the fraction, and a digit must follow it.
        if (scan.accept('.') || scan.accept(',')) {
            if (!scan.peek_digit()) {
                return false;
            }
            fraction = scan.fraction_ms();
        }
    }
    // 24:00 is allowed only as exact midnight at the day's end. It, or a fraction rounded up to
    // 1000, gives ms that reach or pass a day, which the caller carries into the date.
    if (hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute != 0 || second != 0 || fraction != 0))) {
        return false;
    }
    ms = ((hour * 60LL + minute) * 60 + second) * 1000 + fraction;
    return true;
}

// "Z", "+hh:mm", "+hhmm" or "+hh": the offset is shown as written, so it is only checked.
bool scan_zone(IsoScanner& scan) {
    if (scan.accept('Z')) {
        return true;
    }
    // No sign means no offset, which is allowed.
    if (!scan.accept('+') && !scan.accept('-')) {
        return true;
    }
    int hours = 0;
    int minutes = 0;
    if (!scan.number(2, hours)) {
        return false;
    }
    if (scan.accept(':')) {
        return scan.number(2, minutes);
    }
    if (scan.peek_digit()) {
        return scan.number(2, minutes);
    }
    return true;
}

// Up to nine digits, so that no sum of the parts of a duration can overflow.
bool scan_count(IsoScanner& scan, std::int64_t& value) {
    value = 0;
    int digits = 0;
    int digit = 0;
    // Stops after nine digits; a tenth digit then fails the final check, so longer counts are
    // rejected rather than cut. Nine digits of days, 999999999 × 86400000 ms, stays far below the
    // int64 limit.
    while (scan.peek_digit() && digits < 9) {
        scan.number(1, digit);
        value = value * 10 + digit;
        ++digits;
    }
    return digits > 0 && !scan.peek_digit();
}

// "P[nD][T[nH][nM][n[.f]S]]" as milliseconds. Years and months have no fixed
// length and are no duration that a cell holds.
bool scan_duration(IsoScanner& scan, std::int64_t& ms) {
    if (!scan.accept('P')) {
        return false;
    }
    ms = 0;
    bool any = false;
    std::int64_t count = 0;
    // Days come before the 'T', as in P3DT4H.
    const bool days_first = scan.peek_digit();
    if (days_first) {
        if (!scan_count(scan, count) || !scan.accept('D')) {
            return false;
        }
        ms += count * ms_per_day;
        any = true;
    }
    if (scan.accept('T')) {
        bool in_time = false;
        // Hours and then minutes, each optional. A probe tries each unit, so a count that lacks
        // that unit is left for the next unit or for the seconds. Example PT90S: both probes fail,
        // and the seconds branch reads 90.
        constexpr std::array<std::pair<char, std::int64_t>, 2> units{{{'H', 3'600'000}, {'M', 60'000}}};
        for (const auto& [unit, unit_ms] : units) {
            IsoScanner probe = scan;
            if (scan_count(probe, count) && probe.accept(unit)) {
                scan = probe;
                ms += count * unit_ms;
                in_time = true;
            }
        }
        if (scan.peek_digit()) {
            if (!scan_count(scan, count)) {
                return false;
            }
            ms += count * 1000;
            if (scan.accept('.') || scan.accept(',')) {
                if (!scan.peek_digit()) {
                    return false;
                }
                ms += scan.fraction_ms();
            }
            if (!scan.accept('S')) {
                return false;
            }
            in_time = true;
        }
        // A 'T' with nothing valid after it, as in P1DT, is rejected.
        if (!in_time) {
            return false;
        }
        any = true;
    }
    // A bare "P" has no part and is rejected, as is anything left over.
    return any && scan.at_end();
}

}  // namespace

void append_number(std::string& out, double value) {
    // Non-finite values become #NUM!, and zero is written "0" whatever its sign.
    if (!std::isfinite(value)) {
        out.append("#NUM!");
        return;
    }
    if (value == 0) {
        out.push_back('0');  // -0 too
        return;
    }
    if (value < 0) {
        out.push_back('-');
    }
    const Shortest s = shortest_digits(std::fabs(value));
    const std::string_view digits(s.digits.data(), static_cast<std::size_t>(s.count));
    const int k = s.count;
    const int n = s.point;
    // With k digits and point n: an integer up to 21 digits is written out with zeros, as 1e20 is
    // 1 followed by 20 zeros. With 0 < n ≤ 21 the point goes inside the digits, as in 1234.5. For
    // n from -5 to 0, zeros follow "0.", as in 0.000001. Anything else takes an exponent: 1e21
    // gives "1e+21" and 1e-7 gives "1e-7".
    if (k <= n && n <= 21) {
        out.append(digits);
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits.substr(0, static_cast<std::size_t>(n)));
        out.push_back('.');
        out.append(digits.substr(static_cast<std::size_t>(n)));
    } else if (-6 < n && n <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits);
    } else {
        out.push_back(digits.front());
        if (k > 1) {
            out.push_back('.');
            out.append(digits.substr(1));
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        // Width 1 writes the exponent without padding.
        append_padded(out, std::abs(n - 1), 1);
    }
}

// Checks that text has the form append_number writes: an optional '-', no leading zero, and no
// exponent. A fraction needs at least one digit and no trailing zero. At most 21 integer digits,
// at most 5 zeros after "0.", and at most 15 significant digits. Examples: "12.5" and "-0.001"
// pass; "012", "1.50", "-0" and "0.0000001" fail.
bool is_shortest_number_text(std::string_view text) noexcept {
    constexpr std::size_t max_digits = 15;
    constexpr std::size_t max_integer_digits = 21;
    constexpr std::size_t max_leading_fraction_zeros = 5;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    const std::size_t integer_begin = i;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    const std::size_t integer_digits = i - integer_begin;
    if (integer_digits == 0 || integer_digits > max_integer_digits) {
        return false;
    }
    const bool zero_integer = text[integer_begin] == '0';
    if (zero_integer && integer_digits > 1) {
        return false;  // a leading zero
    }
    // A zero integer part adds no significant digits, so "0.05" counts one.
    std::size_t significant = zero_integer ? 0 : integer_digits;
    if (i == text.size()) {
        if (zero_integer) {
            return integer_begin == 0;  // "-0" is written "0"
        }
        // Example: "1200" counts two significant digits.
        while (significant > 1 && text[integer_begin + significant - 1] == '0') {
            --significant;  // trailing zeros of an integer are no significant digits
        }
        return significant <= max_digits;
    }
    if (text[i] != '.') {
        return false;
    }
    const std::size_t fraction_begin = ++i;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    if (i != text.size() || i == fraction_begin || text.back() == '0') {
        return false;
    }
    if (zero_integer) {
        std::size_t zeros = 0;
        // This loop needs no bound: the last digit of the fraction is not zero, checked above.
        while (text[fraction_begin + zeros] == '0') {
            ++zeros;
        }
        if (zeros > max_leading_fraction_zeros) {
            return false;  // written with an exponent
        }
        significant = i - fraction_begin - zeros;
    } else {
        significant += i - fraction_begin;
    }
    return significant <= max_digits;
}

void append_serial(std::string& out, double serial, FormatClass format, bool date1904) {
    // General format, and serials that are non-finite, negative or 3000000 or more, are written as
    // plain numbers.
    if (format == FormatClass::general || !std::isfinite(serial) || serial < 0 || serial >= 3'000'000) {
        append_number(out, serial);
        return;
    }
    // Whole days, then the fraction rounded to the millisecond; both steps are exact.
    const double whole = std::floor(serial);
    auto day = static_cast<std::int64_t>(whole);
    // Example: serial 1.75 gives day 1 and 64800000 ms. A fraction within half a millisecond of a
    // whole day rounds to ms_per_day and carries into the next day.
    std::int64_t ms = std::llround((serial - whole) * static_cast<double>(ms_per_day));
    if (ms >= ms_per_day) {
        ++day;
        ms -= ms_per_day;
    }

    if (format == FormatClass::elapsed) {
        // Elapsed time is hours since serial 0, up to the serial of 9999-12-31 in the chosen
        // system. Example: serial 1.5 gives 1 × 86400000 + 43200000 ms, shown as 36:00:00.
        const std::int64_t last_serial = last_day - (date1904 ? epoch_1904 : epoch_1900);
        if (day > last_serial) {
            append_number(out, serial);
            return;
        }
        append_clock(out, day * ms_per_day + ms, 1);
        return;
    }

    Moment moment{};
    // In the 1900 system serial 60 is the fictitious 1900-02-29. Serials below it are one day
    // behind epoch_1900 and get one added: serial 1 gives 1899-12-30 + 2, which is 1900-01-01, and
    // serial 61 gives 1900-03-01.
    if (date1904) {
        moment.date = civil_from_days(epoch_1904 + day);
    } else if (day == 60) {
        moment.date = CivilDate{1900, 2, 29};  // the day the 1900 system counts and the calendar does not
    } else {
        moment.date = civil_from_days(epoch_1900 + day + (day < 60 ? 1 : 0));
    }
    // Reachable because serials up to 3000000 pass the first check, which is about eight thousand
    // years past either epoch.
    if (moment.date.year > 9999) {
        append_number(out, serial);
        return;
    }
    moment.ms = ms;
    append_moment(out, moment, format);
}

// Accepts "YYYY-MM-DD", a date followed by 'T' or a space and a time, or a time alone with or
// without a leading 'T'. Each time may carry a zone, which is checked and not applied. The date or
// time found then goes out in the cell's format.
bool append_iso8601(std::string& out, std::string_view iso, FormatClass format) {
    IsoScanner scan(iso);
    std::int64_t day = days_from_civil(1899, 12, 31);  // a time alone is on the day of serial 0
    std::int64_t ms = 0;
    bool time_follows = scan.accept('T');
    if (!time_follows) {
        // The probe only decides the form: four digits and a '-' start a date, which the real scan
        // then reads from the beginning; anything else is read as a time.
        IsoScanner probe = scan;
        int year = 0;
        if (probe.number(4, year) && probe.accept('-')) {
            int month = 0;
            int mday = 0;
            if (!scan.number(4, year) || !scan.accept('-') || !scan.number(2, month) || !scan.accept('-') ||
                !scan.number(2, mday)) {
                return false;
            }
            // The day is checked against the real month length, leap years included, so February
            // 29 passes only in a leap year.
            if (month < 1 || month > 12 || mday < 1 ||
                static_cast<unsigned>(mday) > days_in_month(year, static_cast<unsigned>(month))) {
                return false;
            }
            day = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(mday));
            if (!scan.at_end()) {
                // After a date, only 'T' or a space may start the time.
                if (!scan.accept('T') && !scan.accept(' ')) {
                    return false;
                }
                time_follows = true;
            }
        } else {
            time_follows = true;
        }
    }
    if (time_follows && (!scan_time(scan, ms) || !scan_zone(scan))) {
        return false;
    }
    if (!scan.at_end()) {
        return false;
    }
    // A time of 24:00, or a fraction rounded up to a whole day, moves the moment to 00:00:00 of
    // the next day.
    day += ms / ms_per_day;
    ms %= ms_per_day;
    // The date itself is already limited to four-digit years, so only a day carried past
    // 9999-12-31 fails here.
    if (day > last_day) {
        return false;
    }
    if (format == FormatClass::elapsed) {
        // Hours since the 1900 system's day 0, as the same cell holding a serial shows them.
        const std::int64_t days = day - epoch_1900;
        // Before 1900-03-01 the 1900 system's count runs one day behind, so a day is taken off.
        // That gives the serial the cell would hold, and append_serial shows it as hours; a time
        // alone therefore starts from serial 0.
        const bool before_leap_day = day < days_from_civil(1900, 3, 1);
        append_serial(out, static_cast<double>(days - (before_leap_day ? 1 : 0)) + static_cast<double>(ms) / ms_per_day,
                      FormatClass::elapsed, false);
        return true;
    }
    // General becomes a full date-time.
    append_moment(out, Moment{civil_from_days(day), ms},
                  format == FormatClass::general ? FormatClass::date_time : format);
    return true;
}

// A duration becomes a fraction of days and goes through append_serial, so a time format shows it
// as a clock time and elapsed as total hours. Example: PT36H gives serial 1.5, which elapsed shows
// as 36:00:00.
bool append_iso8601_duration(std::string& out, std::string_view iso, FormatClass format, bool date1904) {
    IsoScanner scan(iso);
    std::int64_t ms = 0;
    if (!scan_duration(scan, ms)) {
        return false;
    }
    append_serial(out, static_cast<double>(ms) / ms_per_day, format, date1904);
    return true;
}

void append_bool(std::string& out, bool value) {
    out.append(value ? "TRUE" : "FALSE");
}

// Maps each known error code to its text; any other code gives #N/A.
std::string_view error_text(std::uint8_t code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#N/A";
    }
}

// Surrogates and values above U+10FFFF become U+FFFD; the rest take the one- to four-byte UTF-8
// form. Example: U+00E9 gives 0xC3 0xA9.
void append_code_point(std::string& out, char32_t code_point) {
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
        code_point = 0xFFFD;
    }
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0U | (code_point >> 6U)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0U | (code_point >> 12U)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xF0U | (code_point >> 18U)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 12U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    }
}

// A high surrogate followed by a low one joins into one code point. Example: D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
void append_utf16(std::string& out, std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            const char32_t high = unit - 0xD800U;
            const char32_t low = units[i + 1] - 0xDC00U;
            append_code_point(out, 0x10000U + (high << 10U) + low);
            ++i;
        } else {
            append_code_point(out, unit);  // a lone surrogate becomes U+FFFD there
        }
    }
}

}  // namespace workbook
