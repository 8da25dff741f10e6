// The command table: one routine and one total length per opcode
// (0x00..0x7F; the event byte is 0x80 + opcode).
//
// read_events hands a command the position of its opcode byte and the
// position of the event after it (opcode position + length). The routine
// reads its operands, may move `next` (flow commands), and says how the
// read goes on.
#pragma once

#include <array>
#include <cstdint>

#include "channel.h"
#include "data_space.h"
#include "opcodes.h"

enum class Outcome : uint8_t {
    continue_read,     // the next event is read at once, in the same step
    end,               // the read is over for this step; effects run
    end_no_effects,    // the read is over; no effects this step (WAIT_BEAT)
    stop,              // stop_channel: idle, no effects
};

struct CommandCall {
    Channel& record;   // the issuing channel's record
    Position at;       // the opcode byte
    Position next;     // where reading goes on

    // Byte n of the command: 1 is the parameter p, 2.. the operands b2 ...
    uint8_t byte(uint8_t n) const { return space_read8(static_cast<Position>(at + n)); }
    uint8_t p() const { return byte(1); }
    // A position operand, low byte first, starting at byte n.
    Position position(uint8_t n) const { return static_cast<Position>(byte(n) | (byte(n + 1) << 8)); }
};

using CommandRoutine = Outcome (*)(CommandCall&);

struct Command {
    CommandRoutine run;
    uint8_t length;    // total bytes, opcode byte included
};

extern const std::array<Command, kOpcodeCount> command_table;

// A timed command (REST, HOLD, REKEY, TIE_NOTE) ends the read when its
// length byte is not 0; with length 0 it continues like a note of length 0.
constexpr Outcome timed_outcome(uint8_t length) { return length ? Outcome::end : Outcome::continue_read; }
