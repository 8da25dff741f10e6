// The rhythm section's noise: a 23-bit linear-feedback shift register that
// moves once per operator slot, 18 times a sample. The new top bit (22) is
// bit 0 XOR bit 14.
#pragma once

#include <cstdint>

namespace opl2 {

class Noise {
public:
    void reset() { state_ = 1; }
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

private:
    uint32_t state_ = 1;
};

}  // namespace opl2
