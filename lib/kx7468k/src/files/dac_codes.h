// DAC codes of waveform samples and their place in a block: 14-bit codes
// as 16-bit little-endian points (docs/data-files.md gives the rules).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx7468k::detail::files {

inline constexpr int most_code = 16383;

// The code of a value normalised to ±1: floor((v + 1) * 8192), the top
// value kept at the most code.  A value beyond ±1 (a float sample may lie
// there) counts as ±1, and so does NaN as -1.
inline std::uint16_t code_of(double value)
{
    const double clamped = !(value >= -1.0) ? -1.0 : (value > 1.0 ? 1.0 : value);
    // Not negative, so the conversion's truncation is the floor.
    const int code = static_cast<int>((clamped + 1.0) * 8192.0);
    return static_cast<std::uint16_t>(code > most_code ? most_code : code);
}

// The code of a 16-bit sample s, the same rule for s / 32768, exactly.
inline std::uint16_t code_of(std::int16_t sample)
{
    return static_cast<std::uint16_t>((static_cast<int>(sample) + 32768) >> 2);
}

// Writes `code` as point `index` of the block bytes at `out`.
inline void put_code(char* out, std::size_t index, std::uint16_t code)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out + 2 * index, &code, 2);
    } else {
        out[2 * index] = static_cast<char>(code & 0xFF);
        out[2 * index + 1] = static_cast<char>(code >> 8);
    }
}

// The codes of `samples` as points `first`, `first` + 1, ... of the block
// bytes at `out`.
template <class Sample>
void put_codes(char* out, std::size_t first, std::span<const Sample> samples)
{
    char* at = out + 2 * first;
    std::size_t i = 0;
#if defined(__SSE2__)
    // 16-bit samples, eight at a time: the code is the sample with its sign
    // bit flipped (s + 32768), shifted right by two.  x86 is little-endian,
    // as the block is.
    if constexpr (std::is_same_v<Sample, std::int16_t>) {
        const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
        for (; i + 8 <= samples.size(); i += 8) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&samples[i]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * i),
                             _mm_srli_epi16(_mm_xor_si128(s, sign), 2));
        }
    }
#endif
    for (; i < samples.size(); ++i)
        put_code(at, i, code_of(samples[i]));
}

}  // namespace kx7468k::detail::files
