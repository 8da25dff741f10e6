#include "command_table.h"

#include "command_routines.h"
#include "command_set.h"
#include "opcodes.h"

namespace {
// Not constexpr: a routine given to an opcode the command set does not
// describe, or a described command left without a routine, stops the table
// from being built.
uint8_t undescribed_opcode() { return 0; }
void command_without_routine() {}

constexpr uint8_t length_of(uint8_t opcode)
{
    const int i = command_set::index_of(opcode);
    return i < 0 ? undescribed_opcode() : command_length(command_set::kCommands[i]);
}

// The routines by opcode; the lengths come from the command set. Opcodes
// without a command act as STOP and are as long as it.
constexpr std::array<Command, kOpcodeCount> build_command_table()
{
    std::array<Command, kOpcodeCount> t{};
    for (auto& entry : t)
        entry = {cmd_stop, length_of(op::STOP)};
    bool given[kOpcodeCount] = {};
    auto set = [&t, &given](uint8_t opcode, CommandRoutine run) {
        t[opcode] = {run, length_of(opcode)};
        given[opcode] = true;
    };
    set(op::SET_LOOP_COUNT, store_parameter<&Channel::loop_count>);
    set(op::LOOP, cmd_loop);
    set(op::START_SEQUENCE, cmd_start_sequence);
    set(op::SET_CUT, store_parameter<&Channel::cut_at>);
    set(op::JUMP, cmd_jump);
    set(op::CALL, cmd_call);
    set(op::RETURN, cmd_return);
    set(op::SET_OCTAVE_SHIFT, store_parameter<&Channel::octave_shift>);
    set(op::STOP, cmd_stop);
    set(op::REST, cmd_rest);
    set(op::WRITE_REGISTER, cmd_write_register);
    set(op::TIE_NOTE, cmd_tie_note);
    set(op::SET_SEMITONE_SHIFT, store_parameter<&Channel::semitone_shift>);
    set(op::TABLE_MODULATION, cmd_table_modulation);
    set(op::STOP_CHANNEL, cmd_stop_channel);
    set(op::SET_INSTRUMENT, cmd_set_instrument);
    set(op::SLIDE, cmd_slide);
    set(op::SLIDE_OFF, cmd_slide_off);
    set(op::SET_FINE_TUNE, store_parameter<&Channel::fine_tune>);
    set(op::VIBRATO, cmd_vibrato);
    set(op::SET_PRIORITY, store_parameter<&Channel::priority>);
    set(op::SET_BEAT, cmd_set_beat);
    set(op::WAIT_BEAT, cmd_wait_beat);
    set(op::SET_VOLUME, cmd_set_volume);
    set(op::HOLD, cmd_hold);
    set(op::REKEY, cmd_rekey);
    set(op::SET_GATE, cmd_set_gate);
    set(op::SET_GLOBAL_TEMPO, cmd_set_global_tempo);
    set(op::TABLE_OFF, cmd_table_off);
    set(op::SET_TEMPO, store_parameter<&Channel::tempo>);
    set(op::SET_LEVEL_OFFSET, store_parameter<&Channel::level_offset>);
    set(op::SET_TRIM, cmd_set_trim);
    set(op::ADD_TRIM, cmd_add_trim);
    set(op::DEEP_TREMOLO, cmd_deep_tremolo);
    set(op::DEEP_VIBRATO, cmd_deep_vibrato);
    set(op::ADD_VOLUME, cmd_add_volume);
    set(op::SILENCE_CHANNEL, cmd_silence_channel);
    set(op::RANDOM_PITCH, cmd_random_pitch);
    set(op::VIBRATO_OFF, cmd_vibrato_off);
    set(op::SET_BEND, cmd_set_bend);
    set(op::TAKE_GLOBAL_TEMPO, cmd_take_global_tempo);
    set(op::NOP, cmd_nop);
    set(op::SET_RANDOM_LENGTH, store_parameter<&Channel::random_length_mask>);
    set(op::ADD_TEMPO, cmd_add_tempo);
    set(op::PULSE_ON, cmd_pulse_on);
    set(op::PULSE_OFF, cmd_pulse_off);
    set(op::RHYTHM_SETUP, cmd_rhythm_setup);
    set(op::DRUM_HIT, cmd_drum_hit);
    set(op::RHYTHM_OFF, cmd_rhythm_off);
    set(op::SET_DRUM_LEVEL, cmd_set_drum_level);
    set(op::ADD_DRUM_OFFSET, cmd_add_drum_offset);
    set(op::SET_DRUM_OFFSET, cmd_set_drum_offset);
    set(op::SET_FOLLOW_TEMPO, store_parameter<&Channel::follow_tempo>);
    set(op::SET_VELOCITY_SHIFTS, cmd_set_velocity_shifts);
    for (const CommandDescription& command : command_set::kCommands)
        if (!given[command.opcode])
            command_without_routine();
    return t;
}
}  // namespace

constinit const std::array<Command, kOpcodeCount> command_table = build_command_table();
