// The chip's clock: 3,579,545 Hz, one output sample every 72 master clocks.
#pragma once

#include <cstdint>

namespace opl2 {

constexpr uint32_t kMasterClockHz = 3579545;
constexpr uint32_t kClocksPerSample = 72;
constexpr double kSampleRate = double(kMasterClockHz) / kClocksPerSample;  // 49,715.9 Hz

// The samples a chip has made by master clock t, counted from its power-on:
// a register access at t comes after them (sample index ceil(t / 72)).
constexpr uint64_t samples_by_clock(uint64_t t) { return (t + kClocksPerSample - 1) / kClocksPerSample; }

}  // namespace opl2
