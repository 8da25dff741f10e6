// A register capture: the OPL2 register writes of a piece of music, each
// at the time it happened, in master-clock ticks (3,579,545 Hz; the chip
// makes one sample every 72 ticks).
//
// A write at tick t lands just before output sample ceil(t / 72): the
// writes of sample index N are those after sample N - 1 was made and up
// to the moment of sample N.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chip/timed_register_write.h"
#include "tools/common/little_endian.h"

namespace render {

using Ticks = uint64_t;

using opl2::kTicksPerSample;
using opl2::kTicksPerSecond;

using RegisterWrite = opl2::TimedRegisterWrite;

struct Capture {
    std::vector<RegisterWrite> writes;  // in time order
    Ticks end = 0;                      // the length of the piece
};

// Where the register writes of a render go as they happen.
using RegisterWriteSink = std::function<void(const RegisterWrite&)>;

// The sample index at 49,716 Hz a write at tick t lands before.
constexpr uint64_t sample_index(Ticks t) { return opl2::samples_by_tick(t); }

// t x num / den rounded to the nearest integer, without overflow for any
// capture length that fits the formats.
constexpr uint64_t scale_rounded(uint64_t t, uint64_t num, uint64_t den)
{
    return static_cast<uint64_t>((static_cast<unsigned __int128>(t) * num * 2 + den) / (den * 2));
}

// Whether the register number exists on the OPL2.
bool opl2_register_exists(uint8_t reg);

// Little-endian words for the file formats.
using tools::get_u16;
using tools::get_u32;
using tools::put_u16;
using tools::put_u32;

}  // namespace render
