// Which driver instrument plays each General MIDI program: a default map
// of all 128 programs onto the bank's timbres, and a map file a user
// edits (format in driver/music/README.md, "MIDI files"):
//
//   # comment
//   program 0-7 piano          programs to a bank timbre by name
//   program 33 1               ... or to an instrument number 0..31
//   timbre mylead 0x21 0x21 0x0E 0 0 0x1A 0x00 0xF2 0xF2 0x44 0x44
//   program 80-87 mylead       ... or to a register set of the file
//
// A map file starts from the default map and changes the programs it
// names. A file's own register sets are loaded with the song into
// instrument slots kFirstUserSlot upwards (slots that repeat a timbre).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace midi {

constexpr int kFirstUserSlot = 15;
constexpr int kUserSlots = 12;  // 15..26: the repeats of timbres 0..11

struct UserTimbre {
    std::string name;
    std::array<uint8_t, 11> registers{};
    int slot = 0;
};

struct InstrumentMap {
    std::array<int, 128> instrument{};  // program -> instrument number 0..31
    std::vector<UserTimbre> timbres;    // the file's register sets, by slot
};

InstrumentMap default_instrument_map();

// The default map with the changes of a map file's text. False with
// `error` = "NAME:LINE: reason".
bool parse_instrument_map(const std::string& text, const std::string& name, InstrumentMap& map,
                          std::string& error);

// The same from a file; "cannot read 'PATH': ..." when it cannot be read.
bool read_instrument_map(const std::string& path, InstrumentMap& map, std::string& error);

// The program that stands for an instrument number in an export: the
// first program the default map gives it (0 for an instrument no program
// has).
int program_of_instrument(int instrument);

// The name of a bank timbre (0..14), "" for others.
const char* timbre_name(int instrument);

}  // namespace midi
