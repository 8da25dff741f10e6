// The rhythm section's noise: a 23-bit linear-feedback shift register that
// moves once per operator slot, 18 times a sample, whether rhythm mode is
// on or not. The new top bit (22) is bit 0 XOR bit 14.
//
// Only the drums read it, so outside rhythm mode the chip lets the steps
// pile up and makes them in one jump when the drums need the register
// again: the register is linear, and n steps are a product of the
// precomputed powers M^(2^j) of its one-step matrix.
#pragma once

#include <cstdint>

namespace opl2 {

class Noise {
public:
    void reset()
    {
        state_ = 1;
        owed_ = 0;
    }
    uint32_t state() const { return state_; }

    // Moves the register on by `steps` slots. Up to 8 steps at a time, every
    // new bit depends only on bits that are still the old ones (the newest
    // reaches bit 14 only 8 steps after it entered at bit 22).
    void step(int steps)
    {
        while (steps > 0) {
            const int k = steps < 8 ? steps : 8;
            const uint32_t mask = (1u << k) - 1;
            const uint32_t fresh = (state_ ^ (state_ >> 14)) & mask;
            state_ = (state_ >> k) | (fresh << (23 - k));
            steps -= k;
        }
    }

    // Steps to make before the register is next read.
    void owe(uint64_t steps) { owed_ += steps; }
    void settle();

private:
    uint32_t state_ = 1;
    uint64_t owed_ = 0;
};

}  // namespace opl2
