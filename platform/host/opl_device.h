// The OPL2 card on the simulated PC's bus: whatever answers ports 0x388
// (index write, status read) and 0x389 (data write). Every access carries
// the simulated time at which it happens, so an emulator can produce its
// output and run its timers in step with the program.
//
// The machine owns a built-in recording card (recording_card.h); an
// emulator is plugged in with set_opl_device(). Whether a card sits on the
// bus at all is the machine's business (set_card_present in pc_machine.h):
// without one, reads of both ports give 0xFF and writes go nowhere.
#pragma once

#include <cstdint>

#include "chip/opl2_register_map.h"
#include "platform/host/sim_clock.h"

namespace host {

class OplDevice {
public:
    virtual ~OplDevice() = default;
    // One byte written to 0x388 or 0x389 at time t.
    virtual void write_port(SimTime t, uint16_t port, uint8_t value) = 0;
    // One byte read from 0x388 or 0x389 at time t.
    virtual uint8_t read_port(SimTime t, uint16_t port) = 0;
    // Called when the machine is booted: back to the state at power-on.
    virtual void power_on() {}
};

// The card on the bus; nullptr puts the built-in recording card back.
void set_opl_device(OplDevice* device);
OplDevice& opl_device();

}  // namespace host
