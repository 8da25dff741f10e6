// Helpers for the emulator tests: one voice set up as a plain tone, and
// measurements taken from the output.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "chip/opl2_register_map.h"
#include "opl2/opl2_chip.h"

namespace opl2_test {

using opl2::kOperatorOffset;

inline std::vector<int16_t> render(opl2::Chip& chip, size_t n)
{
    std::vector<int16_t> out(n);
    chip.generate(out.data(), n);
    return out;
}

struct Tone {
    int voice = 3;
    uint16_t fnum = 0x200;
    uint8_t block = 4;
    uint8_t multiplier = 1;
    uint8_t attack = 15, decay = 0, sustain_level = 0, release = 0;
    uint8_t total_level = 0, key_scale_level = 0;
    bool sustained = true, key_scale_rate = false, tremolo = false, vibrato = false;
    uint8_t waveform = 0;
};

// The carrier alone is heard: connection 1 and a modulator that never
// leaves the bottom of its attack (attack rate 0). An attacking operator is
// in the mix even at the bottom, so the modulator plays the absolute sine,
// whose zero magnitude is 0 and never the negative zero -1.
inline void set_tone(opl2::Chip& chip, const Tone& t)
{
    const uint8_t op = kOperatorOffset[t.voice];
    chip.write(0x01, 0x20);
    chip.write(0x20 + op, 0x00);
    chip.write(0x40 + op, 0x3F);
    chip.write(0x60 + op, 0x00);
    chip.write(0x80 + op, 0x0F);
    chip.write(0xE0 + op, 0x02);
    chip.write(0x23 + op, (t.tremolo ? 0x80 : 0) | (t.vibrato ? 0x40 : 0) | (t.sustained ? 0x20 : 0) |
                              (t.key_scale_rate ? 0x10 : 0) | t.multiplier);
    chip.write(0x43 + op, (t.key_scale_level << 6) | t.total_level);
    chip.write(0x63 + op, (t.attack << 4) | t.decay);
    chip.write(0x83 + op, (t.sustain_level << 4) | t.release);
    chip.write(0xE3 + op, t.waveform);
    chip.write(0xC0 + t.voice, 0x01);
    chip.write(0xA0 + t.voice, t.fnum & 0xFF);
    chip.write(0xB0 + t.voice, (t.block << 2) | (t.fnum >> 8));
}

inline void key(opl2::Chip& chip, const Tone& t, bool on)
{
    chip.write(0xB0 + t.voice, (on ? 0x20 : 0) | (t.block << 2) | (t.fnum >> 8));
}

// Frequency from rising zero crossings, interpolated between samples.
inline double measure_frequency(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = (i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) / (last - first) * opl2::kSampleRate;
}

// The largest magnitude; the negative half of a wave is the inverse
// (-m - 1) of its magnitude m.
inline int peak(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int p = 0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        p = std::max(p, s[i] < 0 ? -s[i] - 1 : int(s[i]));
    return p;
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace opl2_test
