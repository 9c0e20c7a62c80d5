/*
 * Chooses at run time how wide the lexer's byte search steps, and supplies its AVX2 loops. detect
 * asks the processor once, best_simd keeps that answer, and chosen holds the level in use, which
 * use_simd can lower but never raise past best_simd. Only the AVX2 functions carry the avx2
 * target, so the rest of the program still runs on processors without it. Each AVX2 loop hands a
 * tail shorter than 32 bytes to the SSE2 path. Builds without x86 SSE2 keep the same entry points
 * but scan byte by byte.
 */
#include "workbook/xlsx/tokens/byte_search.hpp"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CONVERT_CSV_X86 1
#endif

namespace workbook::xlsx::lexer {

namespace {

Simd detect() noexcept {
#if defined(CONVERT_CSV_X86) && defined(__SSE2__)
    // __builtin_cpu_supports reads the feature data that __builtin_cpu_init fills in.
    __builtin_cpu_init();
    // Any x86 build with SSE2 enabled gets at least sse2.
    return __builtin_cpu_supports("avx2") ? Simd::avx2 : Simd::sse2;
#else
    return Simd::scalar;
#endif
}

// Chosen once; only the tests change it, between scans.
std::atomic<Simd>& chosen() noexcept {
    static std::atomic<Simd> level{best_simd()};
    return level;
}

}  // namespace

Simd best_simd() noexcept {
    static const Simd best = detect();
    return best;
}

Simd use_simd(Simd level) noexcept {
    // The enum runs scalar, sse2, avx2, so asking for avx2 on a processor that reports only SSE2
    // gives sse2.
    const Simd usable = level > best_simd() ? best_simd() : level;
    // Relaxed order is enough, because scanners read the level as they start and tests change it
    // only between scans; the old level is returned so it can be put back.
    return chosen().exchange(usable, std::memory_order_relaxed);
}

Simd current_simd() noexcept {
    return chosen().load(std::memory_order_relaxed);
}

namespace detail {

#if defined(CONVERT_CSV_X86) && defined(__SSE2__)

namespace {

__attribute__((target("avx2"))) inline __m256i load32(const char* p) noexcept {
    return _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(p));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

}  // namespace

// As text_stops and value_stops, 32 bytes a step; the last bytes by the 16-byte steps.
__attribute__((target("avx2"))) const char* find_text_stop_avx2(const char* p, const char* e) noexcept {
    while (e - p >= 32) {
        const __m256i v = load32(p);
        // The compare is signed, so every byte from 0x80 up counts as below 0x20, and UTF-8 bytes
        // stop the run with the controls.
        const __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v);
        const __m256i tab_or_line =
            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')));
        const __m256i marks = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('&'))),
            _mm256_cmpeq_epi8(v, _mm256_set1_epi8(']')));
        const auto stops =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_andnot_si256(tab_or_line, low), marks)));
        if (stops != 0) {
            // The lowest set bit is the first stop: a mask of 0b1000 returns p + 3.
            return p + __builtin_ctz(stops);
        }
        p += 32;
    }
    // With sse2 passed, this call never comes back to AVX2; it takes 16-byte steps and then single
    // bytes.
    return find_text_stop(p, e, Simd::sse2);
}

__attribute__((target("avx2"))) const char* find_value_stop_avx2(const char* p, const char* e, char quote) noexcept {
    const __m256i quotes = _mm256_set1_epi8(quote);
    while (e - p >= 32) {
        const __m256i v = load32(p);
        const __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v);
        const __m256i marks = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('&'))),
            _mm256_cmpeq_epi8(v, quotes));
        // Unlike text, every low byte stops a value here, tab and line feed included.
        const auto stops = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(low, marks)));
        if (stops != 0) {
            return p + __builtin_ctz(stops);
        }
        p += 32;
    }
    return find_value_stop(p, e, quote, Simd::sse2);
}

#else

// Without x86 SSE2 the AVX2 names stay, but they scan one byte at a time.
const char* find_text_stop_avx2(const char* p, const char* e) noexcept {
    return find_text_stop(p, e, Simd::scalar);
}

const char* find_value_stop_avx2(const char* p, const char* e, char quote) noexcept {
    return find_value_stop(p, e, quote, Simd::scalar);
}

#endif

}  // namespace detail

}  // namespace workbook::xlsx::lexer
