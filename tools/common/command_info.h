// What the host tools know about each command, by opcode: name, total
// length and the layout of its operands (assembler, disassembler,
// listings), all taken from the command set (driver/engine/command_set.h).
#pragma once

#include <cstdint>

#include "driver/engine/command_set.h"

struct CommandInfo {
    const char* name;     // nullptr: no command (acts as STOP)
    uint8_t length;       // total length in bytes, opcode byte included
    Operand operands[kMaxOperands];  // in stream order; kind none ends the list
};

// The row of an opcode 0x00..0x7F (the high bit is ignored).
const CommandInfo& command_info(uint8_t opcode);
