// sdtool's subcommands. Each lives in its own cmd_<name>.cpp and receives
// the arguments after its name. Exit codes: 0 done, 1 the work failed,
// 2 bad usage or unreadable input (with a message on stderr).
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int cmd_trace(const Args& args);
int cmd_run(const Args& args);
int cmd_soak(const Args& args);
int cmd_disasm(const Args& args);
int cmd_bank(const Args& args);
int cmd_asm(const Args& args);
int cmd_convert(const Args& args);
int cmd_mkmusic(const Args& args);
int cmd_render(const Args& args);
int cmd_play(const Args& args);
int cmd_analyze(const Args& args);
int cmd_roll(const Args& args);
int cmd_sdk(const Args& args);
int cmd_import_midi(const Args& args);
