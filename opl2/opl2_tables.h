// The YM3812's fixed tables, computed from the formulas the chip's ROMs
// follow.
//
// The chip works in the log domain: a waveform lookup yields an attenuation
// (log-sine, in units of 1/256 of an octave), the envelope adds to it, and
// an exponent table turns the sum back into a linear magnitude.
#pragma once

#include <array>
#include <cstdint>

namespace opl2 {

// Quarter wave of -log2(sin) in 1/256 octave units: entry i is
// round(-log2(sin((i + 0.5) * pi / 512)) * 256). Entry 0 is 0x859, the
// last entry 0.
extern const std::array<uint16_t, 256> kLogSine;

// 2^x fraction: entry i is round((2^(i / 256) - 1) * 1024).
extern const std::array<uint16_t, 256> kExponent;

// One waveform cycle (1,024 phase steps) as log attenuation plus sign:
// kNegative added = the negative half, 0x1000 or more (before the sign) =
// silent. Indexed [waveform select 0..3][phase & 0x3FF].
constexpr uint16_t kNegative = 0x2000;
constexpr uint16_t kSilentWave = 0x1000;
extern const std::array<std::array<uint16_t, 1024>, 4> kWaveform;

// Frequency multiplier, doubled so that the value 0 (= 1/2) is an integer.
constexpr std::array<uint8_t, 16> kMultiplierX2 = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key-scale level base per top four F-number bits, in 0.75 dB units before
// the octave correction.
constexpr std::array<uint8_t, 16> kKeyScaleBase = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};

// Right shift applied to the key-scale attenuation for register values
// 0..3: none (shift past every bit), 3 dB, 1.5 dB and 6 dB per octave.
constexpr std::array<uint8_t, 4> kKeyScaleShift = {8, 1, 2, 0};

// Magnitude of an operator for a total attenuation x (log-sine plus
// envelope << 3): ((exponent[~x & 0xFF] + 1024) << 1) >> (x >> 8), so
// 0..4084. The sum never reaches 0x2000; from 0x1000 on it is 0.
constexpr uint32_t kAttenuationLimit = 0x2000;
extern const std::array<int16_t, kAttenuationLimit> kMagnitude;

// An operator's output for a waveform entry (sign included) plus the
// envelope's attenuation << 3: the magnitude, or its bitwise inverse on the
// negative half.
extern const std::array<int16_t, 2 * kAttenuationLimit> kOutput;

inline int magnitude_of(uint32_t x)
{
    if (x >= 0x1000)
        return 0;
    return ((kExponent[(~x) & 0xFF] + 1024) << 1) >> (x >> 8);
}

}  // namespace opl2
