// The two timers and the status register.
//
// Timer 1 counts up from its start value (kTimer1Count) once every 4
// samples (80 us), timer 2 (kTimer2Count) once every 16 samples (320 us);
// both divide one free-running prescaler of the sample clock, so a timer
// started at 0xFF overflows within one step. On overflow the counter
// reloads the start value and, unless masked, raises its flag.
//
// kTimerControl: bit 7 clears both flags (the other bits of such a write
// are ignored); otherwise bits 6 and 5 mask timer 1 and 2 and bits 0 and 1
// run them (a timer loads its start value when it is started). A masked
// timer's flag reads 0, even one that was raised before the mask.
//
// Status: bit 7 = any flag, bit 6 = timer 1, bit 5 = timer 2. The chip
// reads 1 in bits 2 and 1, which tells it apart from its successor.
#pragma once

#include <cstdint>
#include <utility>

namespace opl2 {

class Timers {
public:
    void reset();
    void write(uint8_t reg, uint8_t value);  // kTimer1Count, kTimer2Count, kTimerControl
    uint8_t status() const;
    void advance(uint64_t samples);

private:
    struct Timer {
        uint8_t start = 0;
        uint16_t count = 0;
        bool running = false;
        bool masked = false;
        bool flag = false;
        void tick(uint64_t steps);
    };
    Timer t1_, t2_;
    uint32_t prescaler_ = 0;  // samples, modulo 16
};

}  // namespace opl2
