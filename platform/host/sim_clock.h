// The simulated PC's time base.
//
// Simulated time counts ticks of the 3,579,545 Hz master clock that the PC's
// timing derives from: the PIT's input clock is a third of it (1,193,182 Hz)
// and the OPL2 produces one output sample every 72 ticks (49,716 Hz).
#pragma once

#include <cstdint>

#include "chip/timed_register_write.h"

namespace host {

using SimTime = uint64_t;

constexpr SimTime kMasterHz = opl2::kTicksPerSecond;
constexpr SimTime kTicksPerPitClock = 3;
constexpr SimTime kTicksPerOplSample = opl2::kTicksPerSample;

constexpr double to_seconds(SimTime t) { return static_cast<double>(t) / kMasterHz; }
constexpr SimTime from_seconds(double s) { return static_cast<SimTime>(s * kMasterHz + 0.5); }

}  // namespace host
