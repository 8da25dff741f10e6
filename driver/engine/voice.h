// Voice programming: instrument, levels, pitch, key and length.
//
// Each routine reads and writes the record it is given (normally the record
// of current_channel) and writes the registers of the voice named by
// current_channel and current_operator, through the channel-to-register
// rule (nothing for channel 9). RHYTHM_SETUP is the one caller whose record
// and voice differ.
#pragma once

#include <cstdint>

#include "channel.h"
#include "chip/opl2_register_map.h"
#include "data_space.h"

// An Instrument: 11 register bytes of one two-operator voice.
constexpr unsigned kInstrumentSize = 11;
enum InstrumentByte : uint8_t {
    modulator_character, carrier_character, feedback_connection, modulator_waveform, carrier_waveform,
    modulator_ksl_attenuation, carrier_ksl_attenuation, modulator_attack_decay, carrier_attack_decay,
    modulator_sustain_release, carrier_sustain_release,
};

// Writes the 11 bytes of the Instrument at `instrument`, in table order,
// the two levels as computed from the record.
void load_instrument(Channel& record, Position instrument);

// KSL/attenuation register values from the instrument's level bytes, the
// record's offsets and the note velocity.
uint8_t compute_carrier_level(const Channel& record);
uint8_t compute_modulator_level(const Channel& record);

// Carrier level, and modulator level when the connection is additive.
void update_levels(const Channel& record);

// F-number and block of a note byte; writes 0xA0 and 0xB0 with the key
// bit as it was.
void set_note_frequency(Channel& record, uint8_t note);

// Key bit on; the vibrato's step and delay are set up for the new note.
void key_on(Channel& record);

// Key bit off, except for channel 9 and for voices 6..8 in rhythm mode.
void key_off(Channel& record);

// ticks_left, release_at and last_length from a length byte.
void set_length(Channel& record, uint8_t length);

// The 10-bit F-number held in freq_hi / freq_lo.
constexpr uint16_t shadow_fnumber(const Channel& record)
{
    return static_cast<uint16_t>(((record.freq_hi & opl2::kFNumberHighField) << 8) | record.freq_lo);
}
