// The chip's output rate: one sample every kTicksPerSample ticks of the
// master clock (the time base of chip/timed_register_write.h).
#pragma once

#include "chip/timed_register_write.h"

namespace opl2 {

constexpr double kSampleRate = double(kTicksPerSecond) / double(kTicksPerSample);  // 49,715.9 Hz

}  // namespace opl2
