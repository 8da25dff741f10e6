// The Sequence command set: opcode numbers, shared by the engine (which
// keeps its table of routines indexed by opcode), the converter and the host
// tools (command_set.h describes each command's name and operands).
//
// A command is an event whose first byte is 0x80 + opcode. The byte after it
// is the parameter p; longer commands have further operand bytes b2, b3 ...
// One-byte commands have no parameter: the next event begins right after the
// opcode byte. Every opcode without a command acts as STOP.
#pragma once

#include <cstdint>

// Opcodes are 0x00..0x7F.
constexpr unsigned kOpcodeCount = 128;

namespace op {
enum Opcode : uint8_t {
    SET_LOOP_COUNT = 0x00,
    LOOP = 0x01,
    START_SEQUENCE = 0x02,
    SET_CUT = 0x03,
    JUMP = 0x04,
    CALL = 0x05,
    RETURN = 0x06,
    SET_OCTAVE_SHIFT = 0x07,
    STOP = 0x08,
    REST = 0x09,
    WRITE_REGISTER = 0x0A,
    TIE_NOTE = 0x0B,
    SET_SEMITONE_SHIFT = 0x0C,
    TABLE_MODULATION = 0x0D,
    STOP_CHANNEL = 0x0E,
    SET_INSTRUMENT = 0x10,
    SLIDE = 0x11,
    SLIDE_OFF = 0x12,
    SET_FINE_TUNE = 0x13,
    VIBRATO = 0x15,
    SET_PRIORITY = 0x1A,
    SET_BEAT = 0x1C,
    WAIT_BEAT = 0x1D,
    SET_VOLUME = 0x1E,
    HOLD = 0x20,
    REKEY = 0x21,
    SET_GATE = 0x24,
    SET_GLOBAL_TEMPO = 0x26,
    TABLE_OFF = 0x27,
    SET_TEMPO = 0x29,
    SET_LEVEL_OFFSET = 0x2B,
    SET_TRIM = 0x2C,
    ADD_TRIM = 0x2D,
    DEEP_TREMOLO = 0x2E,
    DEEP_VIBRATO = 0x2F,
    ADD_VOLUME = 0x30,
    SILENCE_CHANNEL = 0x33,
    RANDOM_PITCH = 0x35,
    VIBRATO_OFF = 0x36,
    SET_BEND = 0x39,
    TAKE_GLOBAL_TEMPO = 0x3A,
    NOP = 0x3B,
    SET_RANDOM_LENGTH = 0x3C,
    ADD_TEMPO = 0x3D,
    PULSE_ON = 0x3F,
    PULSE_OFF = 0x40,
    RHYTHM_SETUP = 0x41,
    DRUM_HIT = 0x42,
    RHYTHM_OFF = 0x43,
    SET_DRUM_LEVEL = 0x44,
    ADD_DRUM_OFFSET = 0x45,
    SET_DRUM_OFFSET = 0x46,
    SET_FOLLOW_TEMPO = 0x48,
    SET_VELOCITY_SHIFTS = 0x49,
};
}  // namespace op
