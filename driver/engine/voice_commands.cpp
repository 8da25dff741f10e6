// Commands that shape the issuing channel's voice: instrument, levels and
// trims, transposition and tuning, pitch effects, one-off pitch changes and
// the chip-wide depth bits.
#include "chip/opl2_register_map.h"
#include "command_routines.h"
#include "effects.h"
#include "engine_state.h"
#include "instrument_table.h"
#include "opl_port.h"
#include "random.h"
#include "voice.h"
#include "voice_registers.h"

// ---- Notes and tuning ------------------------------------------------------

// A new pitch without a key-on: a sounding voice glides, a released one
// stays silent at the new pitch. No velocity byte.
Outcome cmd_tie_note(CommandCall& call)
{
    set_note_frequency(call.record, call.p());
    set_length(call.record, call.byte(2));
    return timed_outcome(call.byte(2));
}

// Re-pitches the stored note at once with the new bend, key bit kept.
Outcome cmd_set_bend(CommandCall& call)
{
    call.record.bend = static_cast<int8_t>(call.p());
    set_note_frequency(call.record, call.record.note);
    return Outcome::continue_read;
}

// One random deviation of the voice's frequency; the shadows keep the
// undisturbed value, so it lasts until the next frequency write.
Outcome cmd_random_pitch(CommandCall& call)
{
    const Channel& r = call.record;
    const uint16_t mask = static_cast<uint16_t>((call.p() << 8) | call.byte(2));
    const uint16_t deviation = static_cast<uint16_t>(next_random() & mask);
    const uint16_t v = static_cast<uint16_t>((((r.freq_hi & 0x1F) << 8) | r.freq_lo) + deviation);
    const uint8_t c = engine.current_channel;
    write_voice_register(c, opl2::kFNumberLow, static_cast<uint8_t>(v));
    write_voice_register(c, opl2::kKeyBlock, static_cast<uint8_t>((v >> 8) | (r.freq_hi & opl2::kKeyOn)));
    return Outcome::continue_read;
}

// ---- Instrument and levels -------------------------------------------------

Outcome cmd_set_instrument(CommandCall& call)
{
    const Position instrument = find_instrument(call.p());
    if (instrument != 0)
        load_instrument(call.record, instrument);
    return Outcome::continue_read;
}

Outcome cmd_set_volume(CommandCall& call)
{
    call.record.volume_offset = call.p();
    update_levels(call.record);
    return Outcome::continue_read;
}

Outcome cmd_add_volume(CommandCall& call)
{
    call.record.volume_offset = static_cast<uint8_t>(call.record.volume_offset + call.p());
    update_levels(call.record);
    return Outcome::continue_read;
}

namespace {
// SET_TRIM and ADD_TRIM: channel n's trim, and its levels written at once
// with current_channel (and its operator) naming n for the call. Channel
// numbers above 9 name no channel: the command does nothing.
Outcome change_trim(CommandCall& call, bool add)
{
    const uint8_t n = call.p();
    if (n >= kChannelCount)
        return Outcome::continue_read;
    const uint8_t issuing_channel = engine.current_channel;
    const uint8_t issuing_operator = engine.current_operator;
    engine.current_channel = n;
    engine.current_operator = has_voice(n) ? OperatorOffsetTable[n] : kNoOperator;
    Channel& target = channel_table[n];
    target.volume_trim = static_cast<uint8_t>((add ? target.volume_trim : 0) + call.byte(2));
    update_levels(target);
    engine.current_channel = issuing_channel;
    engine.current_operator = issuing_operator;
    return Outcome::continue_read;
}
}  // namespace

Outcome cmd_set_trim(CommandCall& call) { return change_trim(call, false); }

Outcome cmd_add_trim(CommandCall& call) { return change_trim(call, true); }

// While either shift is non-zero every note carries a velocity byte.
Outcome cmd_set_velocity_shifts(CommandCall& call)
{
    call.record.mod_velocity_shift = call.p();
    call.record.car_velocity_shift = call.byte(2);
    return Outcome::continue_read;
}

// ---- Chip-wide depth bits --------------------------------------------------

// Register 0xBD gets the depth bits alone: in rhythm mode that leaves the
// chip out of it until the next DRUM_HIT (rhythm_bits is kept).
Outcome cmd_deep_tremolo(CommandCall& call)
{
    engine.depth_bits = static_cast<uint8_t>((engine.depth_bits & 0x7F) | ((call.p() & 1) << 7));
    write_register(opl2::kRhythmRegister, engine.depth_bits);
    return Outcome::continue_read;
}

Outcome cmd_deep_vibrato(CommandCall& call)
{
    engine.depth_bits = static_cast<uint8_t>((engine.depth_bits & 0xBF) | ((call.p() & 1) << 6));
    write_register(opl2::kRhythmRegister, engine.depth_bits);
    return Outcome::continue_read;
}

// ---- Continuous effects ----------------------------------------------------

// The step and the delay countdown come with the next key_on;
// vibrato_phase runs on.
Outcome cmd_vibrato(CommandCall& call)
{
    Channel& r = call.record;
    const uint8_t half_swing = call.byte(3);
    r.vibrato_rate = call.p();
    r.vibrato_depth_shift = call.byte(2);
    r.vibrato_count = static_cast<uint8_t>(half_swing + 1);
    r.vibrato_period = static_cast<uint8_t>(2 * half_swing);
    r.vibrato_delay = call.byte(4);
    r.pitch_effect = vibrato_tick;
    return Outcome::continue_read;
}

Outcome cmd_vibrato_off(CommandCall& call)
{
    call.record.pitch_effect = no_effect;
    return Outcome::continue_read;
}

// The step is stored high byte first. slide_phase 0xFF makes the first
// slide step at the end of this same step for any rate from 1.
Outcome cmd_slide(CommandCall& call)
{
    Channel& r = call.record;
    r.slide_rate = call.p();
    r.slide_step = static_cast<int16_t>((call.byte(2) << 8) | call.byte(3));
    r.slide_phase = 0xFF;
    r.pitch_effect = slide_tick;
    return Outcome::continue_read;
}

Outcome cmd_slide_off(CommandCall& call)
{
    call.record.pitch_effect = no_effect;
    call.record.slide_step = 0;
    return Outcome::continue_read;
}

Outcome cmd_table_modulation(CommandCall& call)
{
    Channel& r = call.record;
    r.table_rate = call.p();
    r.table_phase = call.p();
    r.table_length = call.byte(2);
    r.table_index = call.byte(2);
    r.table_register = call.byte(3);
    r.table_ptr = call.position(4);
    r.table_effect = table_tick;
    return Outcome::continue_read;
}

Outcome cmd_table_off(CommandCall& call)
{
    call.record.table_effect = no_effect;
    return Outcome::continue_read;
}
