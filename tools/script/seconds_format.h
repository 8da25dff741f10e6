// Simulated time as the script runner prints it.
#pragma once

#include <string>

#include "platform/host/sim_clock.h"

namespace host {

// "1.500000": ticks as seconds to the microsecond.
std::string format_seconds(SimTime t);

}  // namespace host
