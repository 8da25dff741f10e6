// Runs a game script on a freshly booted simulated PC with sounddrv.
//
// Output, one line per event, in the order of simulated time (T in
// seconds with six decimals):
//   T exec sounddrv TAIL -> exit N [resident]
//   T AX -> ax=XXXX [reg=XXXX ...]      int 33h: AX on return and every other
//                                       register (bx cx dx si di bp ds es
//                                       flags) that came back changed; a call
//                                       that lasted 1 ms or more ends with
//                                       "done at T2"
//   T RR VV                             with trace: every data write the card
//                                       receives, RR the selected register
//   machine lines (machine_view.h)      with machine: vectors, PIT divisors
//                                       and counts per second; "show memory"
//                                       lists the memory blocks in any case
// T of an exec or int 33h line is the time the command began (later than
// the script's time when an earlier command was still running then); the
// line follows the register writes made during the command.
// A call still waiting when the run ends prints "T AX -> still waiting at
// END" and ends the run.
#pragma once

#include <ostream>

#include "platform/host/opl_device.h"
#include "tools/script/game_script.h"
#include "tools/script/seconds_format.h"

namespace host {

struct GameRunOptions {
    bool trace = false;
    bool machine = false;  // the machine view's lines
    OplDevice* card = nullptr;  // nullptr: the built-in recording card
};

// The game's memory: a block of 4096 paragraphs that the shell owns from
// boot on; file names go at offset FF00h and data at offset 0, unless the
// command's DX or SI says where.
constexpr uint16_t kGameParagraphs = 0x1000;
constexpr uint16_t kGameNameOffset = 0xFF00;
constexpr size_t kGameDataLimit = kGameNameOffset;

void run_game_script(const GameScript& script, const GameRunOptions& options, std::ostream& out);

}  // namespace host
