#include "tools/common/command_info.h"

namespace {
struct Table {
    CommandInfo rows[kOpcodeCount];
};

// Opcodes without a description stay zero: no name, and they act as STOP.
constexpr Table make_table()
{
    Table t{};
    for (const CommandDescription& command : command_set::kCommands) {
        CommandInfo& row = t.rows[command.opcode];
        row.name = command.name;
        row.length = command_length(command);
        for (unsigned i = 0; i < kMaxOperands; ++i)
            row.operands[i] = command.operands[i];
    }
    return t;
}

constexpr Table kTable = make_table();
}  // namespace

const CommandInfo& command_info(uint8_t opcode) { return kTable.rows[opcode & 0x7F]; }
