// What a command's routine is handed and what it answers: the call of one
// command of the command table (command_table.h) by read_events.
#pragma once

#include <cstdint>

#include "channel.h"
#include "data_space.h"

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

// A timed command (REST, HOLD, REKEY, TIE_NOTE) ends the read when its
// length byte is not 0; with length 0 it continues like a note of length 0.
constexpr Outcome timed_outcome(uint8_t length) { return length ? Outcome::end : Outcome::continue_read; }
