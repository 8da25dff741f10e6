// The chip's clock: 3,579,545 Hz, one output sample every 72 master clocks
// (the time base of chip/timed_register_write.h).
#pragma once

#include <cstdint>

#include "chip/timed_register_write.h"

namespace opl2 {

constexpr uint32_t kMasterClockHz = static_cast<uint32_t>(kTicksPerSecond);
constexpr uint32_t kClocksPerSample = static_cast<uint32_t>(kTicksPerSample);
constexpr double kSampleRate = double(kMasterClockHz) / kClocksPerSample;  // 49,715.9 Hz

}  // namespace opl2
