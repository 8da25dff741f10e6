// Tremolo and vibrato: two low-frequency counters shared by every
// operator, driven by the chip's sample counter.
//
// Tremolo is a triangle 0..105..0 that moves one step every 64 samples
// (13,440 samples a period, 3.7 Hz); the attenuation it adds is the value
// >> 2 with deep tremolo (4.8 dB) and >> 4 without (1 dB).
// Vibrato has 8 phases of 1,024 samples (6.07 Hz a cycle); the F-number
// offset is F-number >> 7 on the peak phase of each quarter, half of that
// on its neighbours, 0 between them, negative in the second half; without
// deep vibrato it is halved again.
#pragma once

#include <cstdint>

namespace opl2 {

class Lfo {
public:
    void reset()
    {
        sample_counter_ = 0;
        tremolo_position_ = 0;
        vibrato_position_ = 0;
        update_tremolo();
    }

    void set_depths(bool deep_tremolo, bool deep_vibrato)
    {
        tremolo_shift_ = deep_tremolo ? 2 : 4;
        vibrato_shift_ = deep_vibrato ? 0 : 1;
        update_tremolo();
    }

    uint8_t tremolo() const { return tremolo_; }

    // The F-number offset for an F-number at the current vibrato phase.
    int vibrato_offset(uint16_t fnum) const
    {
        int range = (fnum >> 7) & 7;
        const int pos = vibrato_position_;
        if ((pos & 3) == 0)
            range = 0;
        else if (pos & 1)
            range >>= 1;
        range >>= vibrato_shift_;
        return (pos & 4) ? -range : range;
    }

    // Samples up to and including the next one whose end moves either.
    uint32_t samples_to_change() const
    {
        const uint32_t to_tremolo = 64 - (sample_counter_ & 63);
        const uint32_t to_vibrato = 1024 - ((sample_counter_ + kVibratoLead) & 1023);
        return to_tremolo < to_vibrato ? to_tremolo : to_vibrato;
    }

    // The end of n samples. Returns true when the vibrato phase changed.
    bool advance(uint32_t n = 1)
    {
        // Each counter value c passed with c % 64 = 63 moves the tremolo
        // (c + lead) % 1024 = 1023 the vibrato.
        const uint32_t c = sample_counter_;
        const uint32_t tremolo_steps = ((c + n) >> 6) - (c >> 6);
        const uint32_t vibrato_steps = ((c + n + kVibratoLead) >> 10) - ((c + kVibratoLead) >> 10);
        sample_counter_ = c + n;
        if (tremolo_steps) {
            tremolo_position_ = static_cast<uint8_t>((tremolo_position_ + tremolo_steps) % 210);
            update_tremolo();
        }
        vibrato_position_ = static_cast<uint8_t>((vibrato_position_ + vibrato_steps) & 7);
        return vibrato_steps != 0;
    }

private:
    // The vibrato steps one sample before the tremolo's counter reaches a
    // multiple of 1,024 (vib_ch3, vib_deep_ch3).
    static constexpr uint32_t kVibratoLead = 1;
    int triangle() const { return tremolo_position_ < 105 ? tremolo_position_ : 210 - tremolo_position_; }
    void update_tremolo() { tremolo_ = static_cast<uint8_t>(triangle() >> tremolo_shift_); }

    uint32_t sample_counter_ = 0;
    uint8_t tremolo_position_ = 0;  // 0..209
    uint8_t vibrato_position_ = 0;  // 0..7
    uint8_t tremolo_shift_ = 4;
    uint8_t vibrato_shift_ = 1;
    uint8_t tremolo_ = 0;
};

}  // namespace opl2
