// A game script: the game's part in a run of the simulated PC, one command
// a line. Blank lines are ignored and '#' starts a comment.
//
//   at T exec sounddrv[TAIL]   start sounddrv; TAIL is everything after the
//                              program name up to the end of the line or
//                              the comment, trailing blanks removed, so
//                              "sounddrv /U" passes " /U" as DOS would and
//                              "sounddrv/U" passes "/U"
//   at T int33 AX [cx=N] [dx=N] [si=N] [file=PATH] [data=PATH]
//                              the game issues int 33h; AX is hexadecimal
//                              (C002, C002h or 0xC002); N is decimal, or
//                              hexadecimal with 0x or h; file= puts a file
//                              name in the game's memory with DS:DX at it
//                              (at offset FF00h unless dx= gives the place);
//                              data= puts a file's bytes there (at most
//                              65,280) with DS:SI at them, and CX is their
//                              length unless cx= says otherwise
//   at T card absent|present   take the OPL2 card off the bus or put it back
//   at T show memory           list DOS's memory blocks (machine_view.h)
//   at T poke POS HEX...       put bytes into the driver's data space from
//                              position POS on (N as for cx=); HEX is one
//                              or more words of hexadecimal byte pairs
//                              ("13 49 01 57" or "13490157")
//   at T load POS PATH         put a file's bytes there (PATH as for data=)
//   until T                    the run ends at T (at most once, last)
//
// T is in seconds of simulated time ("0", "1.5", "0.000250"); the times of
// the commands may not go down. PATH is a host path without blanks,
// relative to the script's directory; the file's name must be a DOS 8.3
// name, and the driver sees it as H:\NAME, drive H being mapped to the
// file's directory for that call. Without "until" the run ends with the
// last command.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/host/sim_clock.h"

namespace host {

struct GameCommand {
    enum class Kind { exec, int33, card, show_memory, poke } kind;
    SimTime at;
    int line;
    std::string tail;        // exec
    uint16_t ax = 0;         // int33
    bool has_cx = false, has_dx = false, has_si = false;
    uint16_t cx = 0, dx = 0, si = 0;
    std::string file_dir;    // int33 file=: host directory and DOS name
    std::string file_name;
    std::vector<uint8_t> data;  // int33 data=, poke and load
    uint16_t position = 0;      // poke and load
    bool has_data = false;
    bool card_present = true;   // card
};

// The latest time a script may name: a day.
constexpr SimTime kLongestScript = SimTime(24 * 3600) * kMasterHz;

struct GameScript {
    std::vector<GameCommand> commands;
    SimTime end = 0;
};

struct ScriptError {
    int line = 0;
    int column = 0;
    std::string message;
};

// `base_dir` is where relative paths start. False with `error` set when the
// script is bad; data files are read here.
bool parse_game_script(std::istream& in, const std::string& base_dir, GameScript& script, ScriptError& error);

}  // namespace host
