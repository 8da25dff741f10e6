// A Standard MIDI File made ready for the simulated PC: imported
// (tools/midi/midi_import.h), assembled for the place behind the built-in
// bank, and the bytes to load: the image, the SongTable entries of its
// songs and the InstrumentTable entries of its own register sets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/midi/midi_import.h"
#include "tools/render/render_job.h"

struct MidiSong {
    midi::ImportResult import;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> loads;
    size_t image_bytes = 0;
};

// Reads, imports and assembles; false with `error` (bad input) otherwise.
bool make_midi_song(const std::string& path, midi::ImportOptions options, MidiSong& song, std::string& error);

// --midi-file FILE and --midi-map MAP for render, play and trace.
struct MidiFileOption {
    std::string path, map_path;
};
void add_midi_file_option(tools::CommandLine& command_line, MidiFileOption& option);

// The song of the options (with the map file when one is given).
bool make_midi_song(const MidiFileOption& option, MidiSong& song, std::string& error);

// With a path: the song's loads and its request go into the source.
bool add_midi_song_to_source(const MidiFileOption& option, render::RenderSource& source, std::string& error);
