// The YM3812's register map and the fields of each register.
//
// Operator registers (0x20, 0x40, 0x60, 0x80, 0xE0 + offset) exist for the
// offsets 0..5, 8..13 and 16..21: slot s (0..17) has offset
// (s / 6) * 8 + s % 6. Voice v (0..8) has its modulator at slot
// (v / 3) * 6 + v % 3 and its carrier three slots later.
#pragma once

#include <cstdint>

namespace opl2 {

constexpr int kSlots = 18;
constexpr int kVoices = 9;

// The slot of an operator register offset (reg & 0x1F), or -1 for none.
constexpr int slot_of_offset(int offset)
{
    if (offset < 0 || offset > 21 || (offset & 7) > 5)
        return -1;
    return (offset >> 3) * 6 + (offset & 7);
}
constexpr int modulator_slot(int voice) { return (voice / 3) * 6 + voice % 3; }
constexpr int carrier_slot(int voice) { return modulator_slot(voice) + 3; }
constexpr int voice_of_slot(int slot) { return (slot / 6) * 3 + slot % 3; }

class Registers {
public:
    uint8_t raw[256] = {};

    // 0x01: waveform-select enable.
    bool waveform_select_enable() const { return raw[0x01] & 0x20; }
    // 0x08: note select (key-scale rate uses F-number bit 8 instead of 9).
    bool note_select() const { return raw[0x08] & 0x40; }

    // Per slot (s = 0..17), through its register offset.
    static int offset(int s) { return (s / 6) * 8 + s % 6; }
    bool tremolo(int s) const { return raw[0x20 + offset(s)] & 0x80; }
    bool vibrato(int s) const { return raw[0x20 + offset(s)] & 0x40; }
    bool sustained(int s) const { return raw[0x20 + offset(s)] & 0x20; }  // EGT
    bool key_scale_rate(int s) const { return raw[0x20 + offset(s)] & 0x10; }
    uint8_t multiplier(int s) const { return raw[0x20 + offset(s)] & 0x0F; }
    uint8_t key_scale_level(int s) const { return raw[0x40 + offset(s)] >> 6; }
    uint8_t total_level(int s) const { return raw[0x40 + offset(s)] & 0x3F; }
    uint8_t attack_rate(int s) const { return raw[0x60 + offset(s)] >> 4; }
    uint8_t decay_rate(int s) const { return raw[0x60 + offset(s)] & 0x0F; }
    uint8_t sustain_level(int s) const { return raw[0x80 + offset(s)] >> 4; }
    uint8_t release_rate(int s) const { return raw[0x80 + offset(s)] & 0x0F; }
    uint8_t waveform(int s) const { return raw[0xE0 + offset(s)] & 0x03; }

    // Per voice (v = 0..8).
    uint16_t fnum(int v) const { return raw[0xA0 + v] | ((raw[0xB0 + v] & 0x03) << 8); }
    uint8_t block(int v) const { return (raw[0xB0 + v] >> 2) & 0x07; }
    bool key_on(int v) const { return raw[0xB0 + v] & 0x20; }
    uint8_t feedback(int v) const { return (raw[0xC0 + v] >> 1) & 0x07; }
    bool additive(int v) const { return raw[0xC0 + v] & 0x01; }

    // 0xBD.
    bool deep_tremolo() const { return raw[0xBD] & 0x80; }
    bool deep_vibrato() const { return raw[0xBD] & 0x40; }
    bool rhythm() const { return raw[0xBD] & 0x20; }
    uint8_t drum_keys() const { return raw[0xBD] & 0x1F; }
};

}  // namespace opl2
