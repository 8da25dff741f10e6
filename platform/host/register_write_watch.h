// The OPL2 register writes on the simulated PC's bus: every data write
// (port 0x389) that reaches a card, with the register that the last index
// write (port 0x388) selected. Writes made while no card sits on the bus
// reach nothing and are not recorded.
//
// This is the one record of the writes: the machine hands every OPL2 port
// write to it once, and whoever wants the writes (tests, traces, the
// render's capture) reads the record or watches it; the cards themselves
// keep none.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "chip/timed_register_write.h"
#include "platform/host/sim_clock.h"

namespace host {

// Every write since the machine was booted, in order.
const std::vector<opl2::TimedRegisterWrite>& register_writes();

using RegisterWriteSink = std::function<void(const opl2::TimedRegisterWrite&)>;

// Whether the record keeps the writes (on unless turned off; off, it is
// emptied, and a watch still sees every write): a long run that only
// watches them then keeps its memory flat.
void keep_register_writes(bool on);

// Each write as it is recorded; an empty sink ends the watch. The watch
// outlives a boot.
void watch_register_writes(RegisterWriteSink sink);

// For the machine: a write to the index or data port that reaches a card,
// and the boot, which empties the record.
void record_register_port_write(SimTime t, uint16_t port, uint8_t value);
void clear_register_writes();

}  // namespace host
