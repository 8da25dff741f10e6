// The built-in OPL2 card: it keeps the 256 register values and runs the
// chip's two timers well enough to answer the status port as a real card
// does. The writes it received are in the bus's record
// (register_write_watch.h).
//
// Status byte: bit 7 set when either timer flag is set, bit 6 timer 1's
// flag, bit 5 timer 2's flag, bits 2 and 1 always set (0x06, as an OPL2
// reads), the others clear. Timer 1 counts in steps of 80 microseconds and
// timer 2 in steps of 320 microseconds, from the value of register 0x02 or
// 0x03 up to 256; at the overflow the timer's flag is set unless register
// 0x04 masks it (bit 6 for timer 1, bit 5 for timer 2), and counting goes
// on from the register's value. Register 0x04 with bit 7 set clears both
// flags and changes nothing else; without bit 7 it sets the masks and
// starts (bit 0 timer 1, bit 1 timer 2) or stops the timers.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host/opl_device.h"

namespace host {

class RecordingCard final : public OplDevice {
public:
    void write_port(SimTime t, uint16_t port, uint8_t value) override;
    uint8_t read_port(SimTime t, uint16_t port) override;
    void power_on() override;

    uint8_t reg(uint8_t index) const { return regs_[index]; }

private:
    struct Timer {
        bool running = false;
        SimTime next_overflow = 0;
        bool flag = false;
    };
    void update_timers(SimTime t);
    void start(Timer& timer, int which, SimTime t);
    SimTime period(int which) const;

    std::array<uint8_t, 256> regs_{};
    uint8_t selected_ = 0;
    Timer timers_[2];
};

RecordingCard& recording_card();

}  // namespace host
