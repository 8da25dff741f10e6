// Music through the whole simulated PC: sounddrv started as a program, its
// timer service driving the sequencer, the game's requests made through
// int 33h, and our emulator as the card.
//
// What runs is a game script (tools/script/game_script.h), made
// from the options:
//   at 0 exec sounddrv              unless the script starts sounddrv itself
//   at 0 int33 C00B file=FILE       with a music file (LoadMusicFile)
//   at 0 poke POS ...               with bytes to load (`loads`)
//   at 0 int33 C002 cx=N            with a song (QueueSong)
// then the script's own commands; the song and music-file requests follow
// the script's first start of sounddrv when it has one. The run lasts
// `seconds`, else the script's "until", else 60 seconds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/script/game_script.h"
#include "tools/render/emulated_card.h"

namespace render {

struct MachineRenderOptions {
    int song = -1;             // -1: none
    double seconds = 0;        // 0: the script's end, or 60 s
    std::string script_path;   // empty: none
    std::string music_file;    // empty: none
    // Bytes put into the driver's data space before the song is requested
    // (as "at T poke" does): music made on the host, its table entries.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> loads;
};

constexpr double kDefaultSeconds = 60.0;

bool build_render_script(const MachineRenderOptions& options, host::GameScript& script, std::string& error);

// Runs the script with the card on the bus and the chip run to its end;
// every register write on the bus goes to `writes` as it is made (may be
// empty), and none is kept.
void render_machine(const host::GameScript& script, EmulatedCard& card, const RegisterWriteSink& writes = {});

}  // namespace render
