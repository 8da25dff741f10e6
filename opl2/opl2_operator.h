// One operator slot: phase generator, envelope generator and output.
//
// Each sample the slot (1) puts out the attenuation of the envelope level
// it held at the start of the sample and moves the level on, (2) puts out
// the phase it held and moves the phase on, and (3) looks the waveform up
// at that phase plus its modulation and turns the log-domain sum into a
// 13-bit signed output. The register-derived values (phase step, rates,
// base attenuation) are kept ready by the chip whenever a register that
// feeds them is written.
#pragma once

#include <cstdint>

#include "opl2/opl2_tables.h"

namespace opl2 {

enum class EnvelopePhase : uint8_t { attack, decay, sustain, release };

// Key sources: the key bit of register kKeyBlock + voice and the drum bits
// of kRhythmRegister.
constexpr uint8_t kKeyVoice = 1;
constexpr uint8_t kKeyDrum = 2;

// A level of 0x1F8 or more outside the attack is silence: the level is
// forced to the bottom.
constexpr uint16_t kLevelSilent = 0x1FF;

// Decay and release step sizes per shift: 1 << (shift - 1), none for 0.
constexpr uint8_t kLinearStep[5] = {0, 1, 2, 4, 8};

class Operator {
public:
    // ---- Values derived from the registers --------------------------------
    uint32_t phase_step = 0;          // per sample, in 1/512 waveform steps
    uint16_t attenuation_base = 0;    // total level x 4 + key-scale level
    uint32_t rates = 0;               // effective rate per envelope phase, a byte each
    uint32_t block_attenuation = 0;   // attenuation_base plus this block's tremolo
    uint8_t sustain_level = 0;        // compared with level >> 4
    uint8_t tremolo_mask = 0;         // 0xFF when tremolo applies, else 0
    bool vibrato = false;
    const uint16_t* wave = kWaveform[0].data();

    // ---- State -------------------------------------------------------------
    uint32_t phase = 0;               // 19-bit accumulator; top 10 bits index the wave
    uint32_t level = kLevelSilent;    // envelope attenuation, 9 bits, 0.1875 dB steps
    EnvelopePhase envelope = EnvelopePhase::release;
    uint8_t current_rate = 0;         // rate(envelope)
    uint8_t key = 0;
    int32_t out = 0;                  // this sample's output (13-bit signed)
    int32_t previous_out = 0;         // the one before (feedback)
    int32_t heard = 0;                // -1, or 0 while the envelope is silent: masks the mix

    void reset()
    {
        phase = 0;
        level = kLevelSilent;
        envelope = EnvelopePhase::release;
        current_rate = rate(envelope);
        key = 0;
        out = 0;
        previous_out = 0;
        heard = 0;
    }

    void set_rates(uint8_t attack, uint8_t decay, uint8_t sustain, uint8_t release)
    {
        rates = attack | (decay << 8) | (sustain << 16) | (uint32_t(release) << 24);
        current_rate = rate(envelope);
    }
    uint8_t rate(EnvelopePhase p) const { return static_cast<uint8_t>(rates >> (8 * static_cast<int>(p))); }

    // Tremolo holds still through a block of samples.
    void begin_block(uint8_t tremolo) { block_attenuation = attenuation_base + (tremolo & tremolo_mask); }

    void enter(EnvelopePhase p)
    {
        envelope = p;
        current_rate = rate(p);
    }

    // Whether the envelope holds its level through samples with no write
    // in which only `stepping_rates` (a bit per rate) step: its rate does
    // not step, it is audible, and no phase ends at the level it holds.
    bool envelope_still(uint64_t stepping_rates) const
    {
        if (((stepping_rates >> current_rate) & 1) || level >= 0x1F8)
            return false;
        if (envelope == EnvelopePhase::attack)
            return level != 0;
        if (envelope == EnvelopePhase::decay)
            return (level >> 4) != sustain_level;
        return true;
    }
    uint16_t still_attenuation() const
    {
        const uint32_t atten = level + block_attenuation;
        return static_cast<uint16_t>(atten > 0x1FF ? 0x1FF : atten);
    }

    bool silent() const { return key == 0 && envelope == EnvelopePhase::release && level == kLevelSilent; }

    // Envelope generator for one sample. Returns the attenuation to use in
    // this sample's output (from the level at its start) and sets `restart`
    // when a key-on restarts the envelope, which also resets the phase.
    //
    // Key bits change only by register writes, which come between runs of
    // samples; `AfterWrite` = false promises that no write came since the
    // last sample, so that neither a restart nor a key-off can be pending.
    template <bool AfterWrite = true>
    uint16_t clock_envelope(const uint8_t* shifts, bool& restart)
    {
        uint32_t atten = level + block_attenuation;
        if (atten > 0x1FF)
            atten = 0x1FF;

        // A key-on is seen while the envelope is in release: the attack
        // starts from the current level, and attack rates of 60 and up reach
        // full level at once. An envelope that starts the sample silent
        // (outside the attack and not restarting) keeps the operator out of
        // the mix.
        restart = AfterWrite && key != 0 && envelope == EnvelopePhase::release;
        heard = -1;
        if (restart) {
            if (rate(EnvelopePhase::attack) >= 60)
                level = 0;
            enter(EnvelopePhase::attack);
            return static_cast<uint16_t>(atten);
        }

        const uint8_t r = current_rate;
        const uint8_t shift = shifts[r];
        if (envelope == EnvelopePhase::attack) {
            // The attack approaches 0 exponentially; it is never clipped.
            if (level == 0)
                enter(EnvelopePhase::decay);
            else if (key && shift > 0 && r < 60)
                level = (level + static_cast<uint32_t>((~static_cast<int>(level)) >> (4 - shift))) & 0x1FF;
        } else {
            // Decay, sustain and release step linearly; a level of 0x1F8 or
            // more drops to the bottom and stays there.
            const bool off = level >= 0x1F8;
            heard = off ? 0 : -1;
            if (envelope == EnvelopePhase::decay && (level >> 4) == sustain_level)
                enter(EnvelopePhase::sustain);
            else if (!off)
                level = (level + kLinearStep[shift]) & 0x1FF;
            if (off)
                level = kLevelSilent;
        }
        if (AfterWrite && !key && envelope != EnvelopePhase::release)
            enter(EnvelopePhase::release);
        return static_cast<uint16_t>(atten);
    }

    // Phase generator for one sample: returns the phase at the start of the
    // sample (10 bits and above) and moves on, from 0 after a restart.
    template <bool AfterWrite = true>
    uint32_t clock_phase(bool restart)
    {
        const uint32_t current = phase >> 9;
        if (AfterWrite && restart)
            phase = 0;
        phase = (phase + phase_step) & 0x7FFFF;
        return current;
    }

    // Waveform output at `phase_in` (phase plus modulation) and attenuation
    // `atten`. The negative half is the bitwise inverse of the magnitude.
    int16_t render(uint32_t phase_in, uint16_t atten)
    {
        previous_out = out;
        out = kOutput[wave[phase_in & 0x3FF] + (static_cast<uint32_t>(atten) << 3)];
        return static_cast<int16_t>(out);
    }

    // This operator's share of the mix: nothing while its envelope is
    // silent; otherwise its output, a negative zero (-1, the inverse of a
    // zero magnitude) included.
    int mix() const { return out & heard; }
};

}  // namespace opl2
