// The envelope generator's global clock.
//
// One counter, shared by all 18 operators, advances every second sample.
// Each effective rate (0..63, = 4 x register rate + key-scale offset) turns
// the counter into a step "shift" for the current sample: 0 = no step,
// 1..4 = a step whose size is 1 << (shift - 1) for decay and release, and
// (~level) >> (4 - shift) for attack.
//
// Rates below 48 step at most once per counter tick, on the ticks whose
// count of trailing zero bits picks the rate's octave (rate >> 2); the two
// low rate bits add ticks of the next two octaves, giving 4, 5, 6 or 7
// steps out of 8. Rates 48 and up step on every sample (or every second
// one) with a size that grows by one shift per rate octave, the low bits
// enlarging some of the steps in a fixed pattern over four counter ticks;
// rates 60..63 step by 4 on every sample (attack: instant).
#pragma once

#include <cstdint>

namespace opl2 {

class EnvelopeClock {
public:
    void reset();

    // Step shifts of this sample, indexed by effective rate 0..63.
    const uint8_t* shifts() const { return shifts_; }
    // The rates that step in this sample, a bit each.
    uint64_t stepping_rates() const { return stepping_; }

    // End of a sample: the counter moves on every second call.
    void advance();

    // The shifts of the next n samples, in turn, into `shifts`, moving on
    // past them; returns the rates that step in any of them.
    uint64_t run(const uint8_t** shifts, int n);

private:
    void select();

    uint64_t counter_ = 0;
    uint8_t odd_sample_ = 0;    // 1 on the samples where the counter ticks
    uint8_t octave_ = 0;        // trailing zeros of the counter + 1 (0 when none below bit 13)
    uint8_t low_bits_ = 0;      // counter & 3, for the fast-rate patterns
    const uint8_t* shifts_ = nullptr;
    uint64_t stepping_ = 0;
};

// The shift of one rate for one clock state (exposed for tests).
uint8_t envelope_shift(int rate, int octave, int low_bits, int odd_sample);

}  // namespace opl2
