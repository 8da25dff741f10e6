// An emulation of the YM3812 (OPL2) FM synthesizer, sample for sample.
//
// The chip runs from a 3,579,545 Hz clock and produces one output sample
// every 72 clocks (49,716 Hz), visiting its 18 operator slots in turn. This
// class models one such sample per step:
//
//   write(reg, value)  a write that reaches the chip while the next sample
//                      is made, as a card's write does: part-way through
//                      that sample's slot cycle;
//   read_status()      the timer flags as of the samples generated so far;
//   generate(out, n)   n samples of the exact 16-bit sum of the voices;
//   generate_dac(...)  the same as the YM3014B DAC puts it out;
//   skip(n)            n samples without output (timers, envelopes and
//                      phases move on as in generate).
//
// The output equals a die-level model's sample for sample
// (tests/opl2/reference/). What of the die's timing that takes (each
// quirk names, where it is modelled, the reference log that shows it):
// the state a reset leaves (envelope, LFO and noise counters already
// running), a sample's way to the output (one sample; the carriers of
// voices 6..8 one more; the drums a sample sooner), which slots see a
// write a sample later (operator registers and feedback in slots 3..8),
// voices 0..2's modulators running a sample ahead of their carriers, and
// how the drums see each other's phases.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opl2/opl2_clock.h"
#include "opl2/opl2_envelope_clock.h"
#include "opl2/opl2_lfo.h"
#include "opl2/opl2_noise.h"
#include "opl2/opl2_operator.h"
#include "opl2/opl2_registers.h"
#include "opl2/opl2_timers.h"

namespace opl2 {

// One drum's phase as another drum sees it (opl2_chip.cpp).
struct PhaseView {
    uint32_t now = 0, before = 0, last_step = 0;
    void run(const Operator& op, bool restart, int k, uint16_t* now_seen, uint16_t* before_seen);
};

class Chip {
public:
    Chip();

    void reset();
    void write(uint8_t reg, uint8_t value);
    uint8_t read_status() const { return timers_.status(); }

    void generate(int16_t* out, size_t n);
    void generate_dac(int16_t* out, size_t n);
    void skip(size_t n);

    uint64_t samples_generated() const { return samples_; }
    const Registers& registers() const { return regs_; }
    const Operator& slot(int s) const { return op_[s]; }

private:
    // Samples are made in blocks that never cross a change of tremolo or
    // vibrato (every 64 samples of the chip's counter); within a block only
    // the envelope clock and the noise move, and those are laid out per
    // sample first, so that each voice can run through the whole block with
    // its state at hand.
public:
    static constexpr int kBlock = 64;
    using BlockShifts = const uint8_t* [kBlock + 1];  // and the first of the next block

private:
    struct BlockClock {
        BlockShifts shifts;
        uint64_t stepping;  // the rates that step in any of them, a bit each
        uint32_t noise_hh[kBlock];  // the noise as the hi-hat (slot 13) sees it
        uint32_t noise_sd[kBlock];  // and the snare drum (slot 16)
        uint8_t tremolo;
        // In rhythm mode: the phases the drums see of each other.
        uint16_t hihat_now[kBlock];
        uint16_t cymbal_now[kBlock];
        uint16_t cymbal_before[kBlock];
        const uint8_t* previous_shifts;  // of the sample before the block
        uint64_t previous_stepping;      // of the block before (those shifts among them)
        // The LFO after the block: what voices 0..2's modulators see in
        // its last sample.
        Lfo next_lfo;
        bool vibrato_moves;
        uint8_t next_tremolo;
    };

    template <bool Dac>
    void run(int16_t* out, size_t n);
    void prepare_block(BlockClock& clock, int k);
    void follow_drum_phases(BlockClock& clock, int k);
    template <bool ModulatorLate>
    void clock_voice(int v, const BlockClock& clock, int k, int32_t* mix, int32_t* modulator_mix);
    void clock_rhythm(const BlockClock& clock, int k, int32_t* bass_mix, int32_t* drum_mix);
    template <bool AfterWrite>
    // The drums, their operators and the two mixes are four separate arrays.
    void clock_rhythm_samples(Operator* __restrict ops, const BlockClock& clock, int from, int to,
                              int32_t* __restrict bass_mix, int32_t* __restrict drum_mix);
    void end_of_block(int k);

    void refresh_slot(int s);
    void refresh_voice(int v);
    void refresh_phase_step(int s);
    uint32_t phase_step(int s, const Lfo& lfo) const;
    uint32_t modulator_step_ahead(int v, const BlockClock& clock) const;
    void write_key(int v, bool on);
    void write_rhythm(uint8_t value);
    void retake_modulator_tails();
    void retake_modulator_tail(int v);

    Registers regs_;
    Operator op_[kSlots];
    EnvelopeClock envelope_clock_;
    Lfo lfo_;
    Noise noise_;
    Timers timers_;

    // Rhythm phase bits: from the hi-hat's phase (2, 3, 7, 8) and the top
    // cymbal's (3, 5).
    uint8_t hh_bit2_ = 0, hh_bit3_ = 0, hh_bit7_ = 0, hh_bit8_ = 0;
    uint8_t tc_bit3_ = 0, tc_bit5_ = 0;
    PhaseView views_[2];  // of the hi-hat's and the cymbal's phase
    // Voices 0..2's modulators before their last sample, to make it again
    // (retake_modulator_tails).
    struct ModulatorTail {
        Operator before;
        uint8_t feedback = 0;
        bool after_write = false;
        bool valid = false;
    };
    ModulatorTail tails_[3];

    // The mix on its way to the output: voices 0..5 of the last sample,
    // voices 6..8 of the last one and of the one before.
    int32_t front_voices_ = 0, middle_voices_ = 0, late_voices_ = 0;
    uint8_t feedback_[kVoices] = {};   // the feedback each modulator uses
    uint32_t deferred_feedback_ = 0;   // voices whose modulator sees a new one a sample later
    uint32_t deferred_slots_ = 0;      // slots that see their operator registers a sample later
    const uint8_t* previous_shifts_ = nullptr;
    uint64_t previous_stepping_ = 0;  // the rates that stepped in the last block
    uint64_t samples_ = 0;
    uint64_t written_at_ = 0;  // samples_ at the last register write
};

}  // namespace opl2
