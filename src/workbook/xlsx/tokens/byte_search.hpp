// Runs of plain bytes in text and attribute values skipped 16 or 32 bytes at a
// time: the scanner's texts and values are mostly plain, and a table look-up and
// a branch per byte cost more than the rest of a cell. SSE2 is part of every
// x86-64 processor; AVX2 is used only where the processor reports it, for runs
// long enough to pay for a call; elsewhere, one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "workbook/xlsx/tokens/xml_lexer.hpp"

namespace workbook::xlsx::lexer {

enum class Simd : std::uint8_t { scalar, sse2, avx2 };

// What this processor runs: AVX2 where it says so, SSE2 on any other x86-64.
Simd best_simd() noexcept;

// The level that scanners started from now on use: the best by default. The
// tests choose each level in turn, to hold every path against the XML parser;
// a level past best_simd() is lowered to it. Returns the level before.
Simd use_simd(Simd level) noexcept;
Simd current_simd() noexcept;

namespace detail {

const char* find_text_stop_avx2(const char* p, const char* e) noexcept;
const char* find_value_stop_avx2(const char* p, const char* e, char quote) noexcept;

// Long enough for a 32-byte step to win over the 16-byte ones.
inline constexpr std::ptrdiff_t avx2_run = 64;

#if defined(__SSE2__)
// Bytes that are not plain in text: controls but tab and line feed, '<', '&',
// ']' and every byte of a UTF-8 sequence (signed, those are below 0x20 too).
inline unsigned text_stops(__m128i v) noexcept {
    const __m128i low = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    const __m128i tab_or_line =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const __m128i marks =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(']')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(tab_or_line, low), marks)));
}

// Bytes that are not plain in an attribute value, and its closing quote.
inline unsigned value_stops(__m128i v, __m128i quote) noexcept {
    const __m128i low = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    const __m128i marks =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                     _mm_cmpeq_epi8(v, quote));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, marks)));
}

inline __m128i load16(const char* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}
#endif

}  // namespace detail

// The first byte at or after `p` whose text class is not plain, or `e`.
inline const char* find_text_stop(const char* p, const char* e, Simd simd) noexcept {
#if defined(__SSE2__)
    if (simd != Simd::scalar) {
        while (e - p >= 16) {
            if (const unsigned stops = detail::text_stops(detail::load16(p)); stops != 0) {
                return p + __builtin_ctz(stops);
            }
            p += 16;
            if (simd == Simd::avx2 && e - p >= detail::avx2_run) {
                return detail::find_text_stop_avx2(p, e);
            }
        }
    }
#endif
    while (p < e && text_class(*p) == plain) {
        ++p;
    }
    return p;
}

// The first byte at or after `p` that is `quote` or whose attribute class is not plain, or `e`.
inline const char* find_value_stop(const char* p, const char* e, char quote, Simd simd) noexcept {
#if defined(__SSE2__)
    if (simd != Simd::scalar) {
        const __m128i quotes = _mm_set1_epi8(quote);
        while (e - p >= 16) {
            if (const unsigned stops = detail::value_stops(detail::load16(p), quotes); stops != 0) {
                return p + __builtin_ctz(stops);
            }
            p += 16;
            if (simd == Simd::avx2 && e - p >= detail::avx2_run) {
                return detail::find_value_stop_avx2(p, e, quote);
            }
        }
    }
#endif
    while (p < e && *p != quote && attribute_class(*p) == plain) {
        ++p;
    }
    return p;
}

}  // namespace workbook::xlsx::lexer
