#include "voice.h"

#include "chip/opl2_register_map.h"
#include "engine_state.h"
#include "frequency_tables.h"
#include "random.h"
#include "voice_registers.h"

namespace {
void write_voice(uint8_t base, uint8_t value) { write_voice_register(engine.current_channel, base, value); }

void write_operator(uint8_t base, uint8_t value)
{
    write_operator_register(engine.current_channel, engine.current_operator, base, value);
}

uint8_t instrument_byte(Position instrument, InstrumentByte which)
{
    return space_read8(static_cast<Position>(instrument + which));
}

// An attenuation sum: offsets added mod 256, the velocity's share taken
// off, clamped to 0..63 (0x40..0x7F is too quiet, 0x80..0xFF went below 0),
// and the instrument's key-scale bits passed through.
uint8_t level_value(uint8_t instrument_level, uint8_t offsets, uint8_t velocity_shift, uint8_t velocity)
{
    uint8_t s = static_cast<uint8_t>((instrument_level & opl2::kTotalLevelField) + offsets);
    if (velocity_shift != 0 && velocity_shift < 15) {
        // High byte of the 16-bit product velocity * 2^(shift + 1).
        const uint16_t product = static_cast<uint16_t>(velocity << (velocity_shift + 1));
        s = static_cast<uint8_t>(s - (product >> 8));
    }
    if (s >= 0x80)
        s = 0;
    else if (s >= 0x40)
        s = opl2::kTotalLevelSilent;
    return static_cast<uint8_t>(s | (instrument_level & opl2::kKeyScaleLevelField));
}

uint8_t attenuation_offsets(const Channel& record)
{
    return static_cast<uint8_t>(record.volume_offset + record.volume_trim + record.level_offset);
}

// The bend column for |bend|: beyond 31 the table has no column, so the
// last one is used.
uint8_t bend_column(int bend) { return static_cast<uint8_t>(bend > 31 ? 31 : bend); }
// Rows beyond the last (semitone nibbles above 11 bent upwards, above 13
// downwards) use the last row.
uint8_t bend_row(unsigned row) { return static_cast<uint8_t>(row >= kPitchBendRows ? kPitchBendRows - 1 : row); }
}  // namespace

void load_instrument(Channel& record, Position instrument)
{
    write_operator(opl2::kCharacter, instrument_byte(instrument, modulator_character));
    write_operator(opl2::kCharacter + opl2::kCarrierOffset, instrument_byte(instrument, carrier_character));
    const uint8_t connection = instrument_byte(instrument, feedback_connection);
    write_voice(opl2::kFeedbackConnection, connection);
    record.additive = connection & 1;
    write_operator(opl2::kWaveSelect, instrument_byte(instrument, modulator_waveform));
    write_operator(opl2::kWaveSelect + opl2::kCarrierOffset, instrument_byte(instrument, carrier_waveform));
    record.modulator_level = instrument_byte(instrument, modulator_ksl_attenuation);
    write_operator(opl2::kLevel, compute_modulator_level(record));
    record.carrier_level = instrument_byte(instrument, carrier_ksl_attenuation);
    write_operator(opl2::kLevel + opl2::kCarrierOffset, compute_carrier_level(record));
    write_operator(opl2::kAttackDecay, instrument_byte(instrument, modulator_attack_decay));
    write_operator(opl2::kAttackDecay + opl2::kCarrierOffset, instrument_byte(instrument, carrier_attack_decay));
    write_operator(opl2::kSustainRelease, instrument_byte(instrument, modulator_sustain_release));
    write_operator(opl2::kSustainRelease + opl2::kCarrierOffset, instrument_byte(instrument, carrier_sustain_release));
}

uint8_t compute_carrier_level(const Channel& record)
{
    return level_value(record.carrier_level, attenuation_offsets(record), record.car_velocity_shift, record.velocity);
}

// In FM connection the modulator's level is timbre, not loudness: the
// offsets reach it only when both operators are audible. Velocity always does.
uint8_t compute_modulator_level(const Channel& record)
{
    const uint8_t offsets = record.additive ? attenuation_offsets(record) : 0;
    return level_value(record.modulator_level, offsets, record.mod_velocity_shift, record.velocity);
}

void update_levels(const Channel& record)
{
    write_operator(opl2::kLevel + opl2::kCarrierOffset, compute_carrier_level(record));
    if (record.additive)
        write_operator(opl2::kLevel, compute_modulator_level(record));
}

void set_note_frequency(Channel& record, uint8_t note)
{
    record.note = note;
    uint8_t hi = static_cast<uint8_t>((note & 0xF0) + record.octave_shift);
    int semitone = static_cast<int8_t>((note & 0x0F) + record.semitone_shift);
    if (semitone >= 12) {
        semitone -= 12;
        hi = static_cast<uint8_t>(hi + 0x10);
    } else if (semitone < 0) {
        semitone += 12;
        hi = static_cast<uint8_t>(hi - 0x10);
    }
    // The octave is corrected once. A shifted semitone still outside the
    // octave (a shift beyond -12..23 in total) is taken modulo 12 for the
    // table, so it never reads past FNumberTable.
    if (semitone < 0 || semitone >= 12)
        semitone = ((semitone % 12) + 12) % 12;
    const uint16_t fnumber = static_cast<uint16_t>(FNumberTable[semitone] + record.fine_tune);
    uint16_t w = static_cast<uint16_t>((((hi >> 4) & 7) << 10) | fnumber);
    // The bend's row comes from the note byte's own semitone nibble.
    const unsigned nibble = note & 0x0F;
    if (record.bend > 0)
        w = static_cast<uint16_t>(w + PitchBendTable[bend_row(nibble + 2)][bend_column(record.bend)]);
    else if (record.bend < 0)
        w = static_cast<uint16_t>(w - PitchBendTable[bend_row(nibble)][bend_column(-record.bend)]);
    record.freq_lo = static_cast<uint8_t>(w);
    record.freq_hi = static_cast<uint8_t>((w >> 8) | (record.freq_hi & opl2::kKeyOn));
    write_voice(opl2::kFNumberLow, record.freq_lo);
    write_voice(opl2::kKeyBlock, record.freq_hi);
}

void key_on(Channel& record)
{
    record.freq_hi = static_cast<uint8_t>(record.freq_hi | opl2::kKeyOn);
    write_voice(opl2::kKeyBlock, record.freq_hi);
    // Depth shifts above 9 have no meaning; they act as 9 (no shift).
    const unsigned depth = record.vibrato_depth_shift > 9 ? 9 : record.vibrato_depth_shift;
    record.vibrato_step = static_cast<int16_t>((shadow_fnumber(record) >> (9 - depth)) & 0xFF);
    record.vibrato_wait = record.vibrato_delay;
}

void key_off(Channel& record)
{
    const uint8_t c = engine.current_channel;
    if (engine.rhythm_bits != 0 && c >= 6)
        return;
    if (!has_voice(c))
        return;
    record.freq_hi = static_cast<uint8_t>(record.freq_hi & ~opl2::kKeyOn);
    write_voice(opl2::kKeyBlock, record.freq_hi);
}

// With a random length the sum wraps mod 256, as the event's length always
// has: a length plus random part of exactly 256 leaves ticks_left 0 and the
// channel idle, a larger sum gives a short note.
void set_length(Channel& record, uint8_t length)
{
    engine.last_length = length;
    if (record.random_length_mask != 0) {
        const uint8_t extra = static_cast<uint8_t>(next_random() & record.random_length_mask);
        record.ticks_left = static_cast<uint8_t>(length + extra);
        return;
    }
    if (record.gate != 0)
        record.release_at = static_cast<uint8_t>(record.gate * (length >> 3));
    record.ticks_left = length;
}
