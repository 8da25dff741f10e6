#include "opl2/opl2_envelope_clock.h"

#include <array>
#include <bit>

namespace opl2 {
namespace {

// Extra shift of the fast rates (48..63) per low rate bits, over the four
// counter ticks of a cycle.
constexpr uint8_t kFastStep[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};

constexpr int kOctaves = 14;

// Per clock state (octave, low bits, odd sample): the shift of each rate
// and the rates that step at all, a bit each.
struct ClockState {
    std::array<uint8_t, 64> shifts;
    uint64_t stepping;
};
using ShiftTable = std::array<std::array<std::array<ClockState, 2>, 4>, kOctaves>;

ShiftTable make_shift_table()
{
    ShiftTable t{};
    for (int oct = 0; oct < kOctaves; ++oct)
        for (int low = 0; low < 4; ++low)
            for (int odd = 0; odd < 2; ++odd) {
                ClockState& state = t[oct][low][odd];
                for (int rate = 0; rate < 64; ++rate) {
                    state.shifts[rate] = envelope_shift(rate, oct, low, odd);
                    if (state.shifts[rate])
                        state.stepping |= uint64_t{1} << rate;
                }
            }
    return t;
}

const ShiftTable kShiftTable = make_shift_table();

}  // namespace

uint8_t envelope_shift(int rate, int octave, int low_bits, int odd_sample)
{
    // Register rate 0 holds the envelope still; with a register rate of 1
    // or more the effective rate is at least 4.
    if (rate < 4)
        return 0;
    const int hi = rate >> 2;
    const int lo = rate & 3;
    if (hi < 12) {
        if (!odd_sample)
            return 0;
        switch (hi + octave) {
        case 12: return 1;
        case 13: return (lo >> 1) & 1;
        case 14: return lo & 1;
        default: return 0;
        }
    }
    // The top octave (60..63, and every sum above it) steps by 4 on every
    // sample whatever the low bits: its decay time is the same for all four.
    if (hi == 15)
        return 3;
    int shift = (hi & 3) + kFastStep[lo][low_bits];
    if (shift & 4)
        shift = 4;
    if (shift == 0)
        shift = odd_sample;
    return static_cast<uint8_t>(shift);
}

void EnvelopeClock::reset()
{
    counter_ = 0;
    odd_sample_ = 0;
    octave_ = 0;
    low_bits_ = 0;
    select();
}

void EnvelopeClock::advance()
{
    if (odd_sample_) {
        const int zeros = std::countr_zero(counter_ | (uint64_t{1} << 13));
        octave_ = zeros > 12 ? 0 : static_cast<uint8_t>(zeros + 1);
        low_bits_ = counter_ & 3;
        ++counter_;
    }
    odd_sample_ ^= 1;
    select();
}

uint64_t EnvelopeClock::run(const uint8_t** shifts, int n)
{
    // advance() on locals: the table of shifts written may alias the
    // clock's own bytes. The two samples of a counter tick are neighbours
    // in the state table.
    uint64_t stepping = 0;
    uint64_t counter = counter_;
    int odd = odd_sample_;
    const ClockState* state = &kShiftTable[octave_][low_bits_][odd];
    for (int i = 0; i < n; ++i) {
        shifts[i] = state->shifts.data();
        stepping |= state->stepping;
        if (odd) {
            const int zeros = std::countr_zero(counter | (uint64_t{1} << 13));
            state = &kShiftTable[zeros > 12 ? 0 : zeros + 1][counter & 3][0];
            ++counter;
        } else {
            ++state;
        }
        odd ^= 1;
    }
    if (counter != counter_) {
        const int zeros = std::countr_zero((counter - 1) | (uint64_t{1} << 13));
        octave_ = zeros > 12 ? 0 : static_cast<uint8_t>(zeros + 1);
        low_bits_ = (counter - 1) & 3;
    }
    counter_ = counter;
    odd_sample_ = static_cast<uint8_t>(odd);
    select();
    return stepping;
}

void EnvelopeClock::select()
{
    const ClockState& state = kShiftTable[octave_][low_bits_][odd_sample_];
    shifts_ = state.shifts.data();
    stepping_ = state.stepping;
}

}  // namespace opl2
