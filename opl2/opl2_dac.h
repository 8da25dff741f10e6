// The YM3014B DAC: the chip hands it the clamped 16-bit sum as a 10-bit
// mantissa with a 3-bit exponent, so a sample keeps its top 10 significant
// bits (sign included) and loses the ones below. Values within +-512 pass
// unchanged; above that each octave drops one more low bit.
#pragma once

#include <bit>
#include <cstdint>

namespace opl2 {

inline int16_t dac_shape(int16_t sample)
{
    // Significant bits beside the sign; the exponent keeps 9 of them.
    const int v = sample;
    // (| 1: the same count for every value but 0, which keeps all its
    // bits either way, and no test for a zero.)
    const unsigned bits = 32 - std::countl_zero(static_cast<unsigned>(v ^ (v >> 31)) | 1u);
    const int exponent = bits > 9 ? static_cast<int>(bits) - 9 : 0;
    return static_cast<int16_t>((v >> exponent) * (1 << exponent));
}

}  // namespace opl2
