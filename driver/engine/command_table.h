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

#include "command_call.h"
#include "opcodes.h"

struct Command {
    CommandRoutine run;
    uint8_t length;    // total bytes, opcode byte included
};

extern const std::array<Command, kOpcodeCount> command_table;
