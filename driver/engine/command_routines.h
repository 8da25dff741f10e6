// Every routine of the command table, by command name.
#pragma once

#include <type_traits>

#include "command_call.h"

// The commands that only store their parameter in a field of the issuing
// record (SET_LOOP_COUNT, SET_CUT, SET_OCTAVE_SHIFT, SET_PRIORITY,
// SET_RANDOM_LENGTH, SET_TEMPO, SET_FOLLOW_TEMPO, SET_SEMITONE_SHIFT,
// SET_FINE_TUNE, SET_LEVEL_OFFSET; signed fields take the byte as signed).
// SET_LEVEL_OFFSET writes no register: the offset reaches the voice with
// the next update_levels or load_instrument.
template <auto field>
Outcome store_parameter(CommandCall& call)
{
    using Field = std::remove_reference_t<decltype(call.record.*field)>;
    call.record.*field = static_cast<Field>(call.p());
    return Outcome::continue_read;
}

// Flow, other channels, timing, tempo, registers.
Outcome cmd_loop(CommandCall&);
Outcome cmd_start_sequence(CommandCall&);
Outcome cmd_jump(CommandCall&);
Outcome cmd_call(CommandCall&);
Outcome cmd_return(CommandCall&);
Outcome cmd_stop(CommandCall&);
Outcome cmd_rest(CommandCall&);
Outcome cmd_write_register(CommandCall&);
Outcome cmd_stop_channel(CommandCall&);
Outcome cmd_hold(CommandCall&);
Outcome cmd_rekey(CommandCall&);
Outcome cmd_set_gate(CommandCall&);
Outcome cmd_set_global_tempo(CommandCall&);
Outcome cmd_silence_channel(CommandCall&);
Outcome cmd_take_global_tempo(CommandCall&);
Outcome cmd_nop(CommandCall&);
Outcome cmd_add_tempo(CommandCall&);

// Voice, level and pitch.
Outcome cmd_tie_note(CommandCall&);
Outcome cmd_table_modulation(CommandCall&);
Outcome cmd_set_instrument(CommandCall&);
Outcome cmd_slide(CommandCall&);
Outcome cmd_slide_off(CommandCall&);
Outcome cmd_vibrato(CommandCall&);
Outcome cmd_set_volume(CommandCall&);
Outcome cmd_table_off(CommandCall&);
Outcome cmd_set_trim(CommandCall&);
Outcome cmd_add_trim(CommandCall&);
Outcome cmd_deep_tremolo(CommandCall&);
Outcome cmd_deep_vibrato(CommandCall&);
Outcome cmd_add_volume(CommandCall&);
Outcome cmd_random_pitch(CommandCall&);
Outcome cmd_vibrato_off(CommandCall&);
Outcome cmd_set_bend(CommandCall&);
Outcome cmd_set_velocity_shifts(CommandCall&);

// Rhythm section.
Outcome cmd_rhythm_setup(CommandCall&);
Outcome cmd_drum_hit(CommandCall&);
Outcome cmd_rhythm_off(CommandCall&);
Outcome cmd_set_drum_level(CommandCall&);
Outcome cmd_add_drum_offset(CommandCall&);
Outcome cmd_set_drum_offset(CommandCall&);

// Beat counter and pulse effect.
Outcome cmd_set_beat(CommandCall&);
Outcome cmd_wait_beat(CommandCall&);
Outcome cmd_pulse_on(CommandCall&);
Outcome cmd_pulse_off(CommandCall&);
