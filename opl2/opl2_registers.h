// The emulator's view of the register file. Register numbers and fields
// are the register map's (chip/opl2_register_map.h); this file adds the
// slot geometry the emulator runs on.
//
// Operator registers (base + offset) exist for the offsets 0..5, 8..13 and
// 16..21: slot s (0..17) has offset (s / 6) * 8 + s % 6. Voice v (0..8)
// has its modulator at slot (v / 3) * 6 + v % 3 and its carrier
// kCarrierOffset slots later.
#pragma once

#include <bit>
#include <cstdint>

#include "chip/opl2_register_map.h"

namespace opl2 {

constexpr int kVoices = kVoiceCount;
constexpr int kSlots = 2 * kVoices;

// The slot of an operator register offset (reg & kOperatorOffsetField), or
// -1 for none.
constexpr int slot_of_offset(int offset)
{
    if (offset < 0 || offset > 21 || (offset & 7) > 5)
        return -1;
    return (offset >> 3) * 6 + (offset & 7);
}
constexpr int modulator_slot(int voice) { return (voice / 3) * 6 + voice % 3; }
constexpr int carrier_slot(int voice) { return modulator_slot(voice) + kCarrierOffset; }
constexpr int voice_of_slot(int slot) { return (slot / 6) * 3 + slot % 3; }

// The slot geometry places each voice's operators where the register map
// says they are.
constexpr bool slots_match_register_map()
{
    for (int v = 0; v < kVoices; ++v)
        if (slot_of_offset(kOperatorOffset[v]) != modulator_slot(v) ||
            slot_of_offset(kOperatorOffset[v] + kCarrierOffset) != carrier_slot(v) ||
            voice_of_slot(modulator_slot(v)) != v || voice_of_slot(carrier_slot(v)) != v)
            return false;
    return true;
}
static_assert(slots_match_register_map());

// The value of the field `mask` in a register byte, shifted down.
constexpr uint8_t field(uint8_t value, uint8_t mask)
{
    return static_cast<uint8_t>((value & mask) >> std::countr_zero(mask));
}

class Registers {
public:
    uint8_t raw[256] = {};

    bool waveform_select_enable() const { return raw[kTestRegister] & kWaveformSelectEnable; }
    // Key-scale rate uses F-number bit 8 instead of 9.
    bool note_select() const { return raw[kNoteSelect] & kNoteSelectField; }

    // Per slot (s = 0..17), through its register offset.
    static int offset(int s) { return (s / 6) * 8 + s % 6; }
    bool tremolo(int s) const { return raw[kCharacter + offset(s)] & kTremolo; }
    bool vibrato(int s) const { return raw[kCharacter + offset(s)] & kVibrato; }
    bool sustained(int s) const { return raw[kCharacter + offset(s)] & kSustained; }  // EGT
    bool key_scale_rate(int s) const { return raw[kCharacter + offset(s)] & kKeyScaleRate; }
    uint8_t multiplier(int s) const { return raw[kCharacter + offset(s)] & kMultiplierField; }
    uint8_t key_scale_level(int s) const { return field(raw[kLevel + offset(s)], kKeyScaleLevelField); }
    uint8_t total_level(int s) const { return raw[kLevel + offset(s)] & kTotalLevelField; }
    uint8_t attack_rate(int s) const { return field(raw[kAttackDecay + offset(s)], kAttackRateField); }
    uint8_t decay_rate(int s) const { return raw[kAttackDecay + offset(s)] & kDecayRateField; }
    uint8_t sustain_level(int s) const { return field(raw[kSustainRelease + offset(s)], kSustainLevelField); }
    uint8_t release_rate(int s) const { return raw[kSustainRelease + offset(s)] & kReleaseRateField; }
    uint8_t waveform(int s) const { return raw[kWaveSelect + offset(s)] & kWaveformField; }

    // Per voice (v = 0..8).
    uint16_t fnum(int v) const { return raw[kFNumberLow + v] | ((raw[kKeyBlock + v] & kFNumberHighField) << 8); }
    uint8_t block(int v) const { return field(raw[kKeyBlock + v], kBlockField); }
    bool key_on(int v) const { return raw[kKeyBlock + v] & kKeyOn; }
    uint8_t feedback(int v) const { return field(raw[kFeedbackConnection + v], kFeedbackField); }
    bool additive(int v) const { return raw[kFeedbackConnection + v] & kAdditive; }

    bool deep_tremolo() const { return raw[kRhythmRegister] & kDeepTremolo; }
    bool deep_vibrato() const { return raw[kRhythmRegister] & kDeepVibrato; }
    bool rhythm() const { return raw[kRhythmRegister] & kRhythmMode; }
    uint8_t drum_keys() const { return raw[kRhythmRegister] & kDrumKeys; }
};

}  // namespace opl2
