// The Sequence command set, described once: each command's opcode, name and
// operands. The engine's command table takes the lengths from it (and adds
// its routines); the assembler, the disassembler and the listings take the
// names and the operand layouts (tools/common/command_info.h).
//
// A command's total length is its opcode byte plus the bytes of its
// operands. Freestanding: the engine reads the description only while its
// table is built at compile time, so none of it reaches the driver's image.
#pragma once

#include <cstdint>

#include "opcodes.h"

// How one operand is stored after the opcode byte.
enum class OperandKind : uint8_t {
    none,       // end of the operand list
    byte,       // one byte, 0..255 (or -128..127 where the meaning is signed)
    position,   // two bytes, low byte first: a position in the data space
    word_be,    // two bytes, high byte first (SLIDE's step, RANDOM_PITCH's mask)
};

// What an operand means, for range checks and readable listings.
enum class OperandRole : uint8_t {
    none,
    value,        // unsigned byte
    signed_value, // signed byte (-128..127; 0xFF is minus one)
    length,       // a length in channel ticks
    note,         // a note byte: octave in the high nibble, semitone in the low
    channel,      // a channel number 0..9
    song,         // a song number
    instrument,   // an instrument number 0..31
    reg,          // an OPL2 register number
    mask,         // a bit mask
    address,      // a position
    step,         // signed 16-bit step (high byte first)
    wide_mask,    // 16-bit mask (high byte first)
};

struct Operand {
    OperandKind kind;
    OperandRole role;
};

constexpr unsigned kMaxOperands = 9;

struct CommandDescription {
    uint8_t opcode;
    const char* name;
    Operand operands[kMaxOperands];  // in stream order; kind none ends the list
};

constexpr uint8_t operand_size(OperandKind kind)
{
    return kind == OperandKind::none ? 0 : kind == OperandKind::byte ? 1 : 2;
}

// Total length in bytes, opcode byte included.
constexpr uint8_t command_length(const CommandDescription& command)
{
    uint8_t length = 1;
    for (const Operand& operand : command.operands)
        length = static_cast<uint8_t>(length + operand_size(operand.kind));
    return length;
}

namespace command_set {
constexpr Operand B(OperandRole r) { return {OperandKind::byte, r}; }
constexpr Operand kAddress{OperandKind::position, OperandRole::address};
constexpr Operand kStep{OperandKind::word_be, OperandRole::step};
constexpr Operand kWideMask{OperandKind::word_be, OperandRole::wide_mask};
constexpr Operand kValue = B(OperandRole::value);
constexpr Operand kSigned = B(OperandRole::signed_value);
constexpr Operand kLength = B(OperandRole::length);
constexpr Operand kChannel = B(OperandRole::channel);
constexpr Operand kInstrument = B(OperandRole::instrument);
constexpr Operand kMask = B(OperandRole::mask);
constexpr Operand kNote = B(OperandRole::note);
constexpr Operand kRegister = B(OperandRole::reg);
constexpr Operand kSong = B(OperandRole::song);

// Every command; an opcode not listed acts as STOP.
inline constexpr CommandDescription kCommands[] = {
    {op::SET_LOOP_COUNT, "SET_LOOP_COUNT", {kValue}},
    {op::LOOP, "LOOP", {kAddress}},
    {op::START_SEQUENCE, "START_SEQUENCE", {kSong}},
    {op::SET_CUT, "SET_CUT", {kValue}},
    {op::JUMP, "JUMP", {kAddress}},
    {op::CALL, "CALL", {kAddress}},
    {op::RETURN, "RETURN", {}},
    {op::SET_OCTAVE_SHIFT, "SET_OCTAVE_SHIFT", {kSigned}},
    {op::STOP, "STOP", {kValue}},
    {op::REST, "REST", {kLength}},
    {op::WRITE_REGISTER, "WRITE_REGISTER", {kRegister, kValue}},
    {op::TIE_NOTE, "TIE_NOTE", {kNote, kLength}},
    {op::SET_SEMITONE_SHIFT, "SET_SEMITONE_SHIFT", {kSigned}},
    {op::TABLE_MODULATION, "TABLE_MODULATION", {kValue, kValue, kRegister, kAddress}},
    {op::STOP_CHANNEL, "STOP_CHANNEL", {kChannel}},
    {op::SET_INSTRUMENT, "SET_INSTRUMENT", {kInstrument}},
    {op::SLIDE, "SLIDE", {kValue, kStep}},
    {op::SLIDE_OFF, "SLIDE_OFF", {}},
    {op::SET_FINE_TUNE, "SET_FINE_TUNE", {kValue}},
    {op::VIBRATO, "VIBRATO", {kValue, kValue, kValue, kValue}},
    {op::SET_PRIORITY, "SET_PRIORITY", {kSigned}},
    {op::SET_BEAT, "SET_BEAT", {kValue}},
    {op::WAIT_BEAT, "WAIT_BEAT", {kMask}},
    {op::SET_VOLUME, "SET_VOLUME", {kSigned}},
    {op::HOLD, "HOLD", {kLength}},
    {op::REKEY, "REKEY", {kLength}},
    {op::SET_GATE, "SET_GATE", {kValue}},
    {op::SET_GLOBAL_TEMPO, "SET_GLOBAL_TEMPO", {kValue}},
    {op::TABLE_OFF, "TABLE_OFF", {}},
    {op::SET_TEMPO, "SET_TEMPO", {kValue}},
    {op::SET_LEVEL_OFFSET, "SET_LEVEL_OFFSET", {kSigned}},
    {op::SET_TRIM, "SET_TRIM", {kChannel, kSigned}},
    {op::ADD_TRIM, "ADD_TRIM", {kChannel, kSigned}},
    {op::DEEP_TREMOLO, "DEEP_TREMOLO", {kValue}},
    {op::DEEP_VIBRATO, "DEEP_VIBRATO", {kValue}},
    {op::ADD_VOLUME, "ADD_VOLUME", {kSigned}},
    {op::SILENCE_CHANNEL, "SILENCE_CHANNEL", {kChannel}},
    {op::RANDOM_PITCH, "RANDOM_PITCH", {kWideMask}},
    {op::VIBRATO_OFF, "VIBRATO_OFF", {}},
    {op::SET_BEND, "SET_BEND", {kSigned}},
    {op::TAKE_GLOBAL_TEMPO, "TAKE_GLOBAL_TEMPO", {}},
    {op::NOP, "NOP", {}},
    {op::SET_RANDOM_LENGTH, "SET_RANDOM_LENGTH", {kMask}},
    {op::ADD_TEMPO, "ADD_TEMPO", {kSigned}},
    {op::PULSE_ON, "PULSE_ON", {kValue, kSong}},
    {op::PULSE_OFF, "PULSE_OFF", {}},
    {op::RHYTHM_SETUP, "RHYTHM_SETUP", {kInstrument, kInstrument, kInstrument, kValue, kValue, kValue, kValue, kValue, kValue}},
    {op::DRUM_HIT, "DRUM_HIT", {kMask}},
    {op::RHYTHM_OFF, "RHYTHM_OFF", {}},
    {op::SET_DRUM_LEVEL, "SET_DRUM_LEVEL", {kMask, kSigned}},
    {op::ADD_DRUM_OFFSET, "ADD_DRUM_OFFSET", {kMask, kSigned}},
    {op::SET_DRUM_OFFSET, "SET_DRUM_OFFSET", {kMask, kSigned}},
    {op::SET_FOLLOW_TEMPO, "SET_FOLLOW_TEMPO", {kValue}},
    {op::SET_VELOCITY_SHIFTS, "SET_VELOCITY_SHIFTS", {kValue, kValue}},
};

// The index in kCommands of an opcode's description, -1 when it has none.
constexpr int index_of(uint8_t opcode)
{
    for (unsigned i = 0; i < sizeof kCommands / sizeof kCommands[0]; ++i)
        if (kCommands[i].opcode == opcode)
            return static_cast<int>(i);
    return -1;
}
}  // namespace command_set
