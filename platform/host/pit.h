// Channel 0 of the 8253/8254 programmable interval timer, as the driver
// uses it: control port 0x43, data port 0x40, input clock 1,193,182 Hz
// (a third of the master clock).
//
// A control byte for channel 0 with an access mode (bits 5..4 not 00)
// stops the channel until its divisor has been written (low byte then high
// byte for access mode 3; 0 means 65536). The channel then raises IRQ 0
// every `divisor` input clocks, the first time `divisor` clocks after the
// high byte. In mode 3 (square wave) the count goes down by 2 per input
// clock through each half of the period; in the other modes by 1 per
// clock. The latch command (access mode 00) freezes the current count for
// reading until both its bytes have been read; without a latch, reads give
// the running count, low byte then high byte. Channels 1 and 2 are not
// simulated: their control bytes and data are accepted and ignored.
#pragma once

#include <cstdint>

#include "platform/host/sim_clock.h"

namespace host {

class Pit {
public:
    void power_on(SimTime t);  // as the BIOS leaves it: mode 3, divisor 65536

    void write(SimTime t, uint16_t port, uint8_t value);
    uint8_t read(SimTime t, uint16_t port);

    // The time of the next IRQ 0 edge after `after`, or kNever.
    static constexpr SimTime kNever = ~SimTime{0};
    SimTime next_edge_after(SimTime after) const;

    uint32_t divisor() const { return reload_; }  // 1..65536
    uint8_t mode() const { return mode_; }
    bool counting() const { return counting_; }
    uint64_t loads() const { return loads_; }  // divisors written since power-on
    uint16_t count_at(SimTime t) const;

private:
    uint8_t access_ = 3;
    uint8_t mode_ = 3;
    uint32_t reload_ = 65536;
    bool counting_ = false;
    SimTime start_ = 0;  // time of the divisor's high byte
    bool write_high_next_ = false;
    uint8_t low_written_ = 0;
    bool latched_ = false;
    uint16_t latch_ = 0;
    bool read_high_next_ = false;
    uint64_t loads_ = 0;
};

}  // namespace host
