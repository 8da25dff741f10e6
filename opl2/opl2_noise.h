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

    // The 18 steps of one sample. The new bits b0..b17 enter at bit 22 in
    // turn: b(j) = bit j ^ bit (j + 14) of the register, where bits 23 and
    // up are the new bits themselves, so b(j) = bit j ^ b(j - 9) from j = 9.
    void step_sample()
    {
        const uint32_t first = (state_ ^ (state_ >> 14)) & 0x1FF;
        const uint32_t second = ((state_ >> 9) ^ first) & 0x1FF;
        state_ = (state_ >> 18) | ((first | (second << 9)) << 5);
    }

    // Steps to make before the register is next read.
    void owe(uint64_t steps) { owed_ += steps; }
    void settle();

private:
    uint32_t state_ = 1;
    uint64_t owed_ = 0;
};

}  // namespace opl2
