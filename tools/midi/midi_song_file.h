// The host's way to a MidiSong (tools/midi/midi_song.h): from a file read
// by libsmf, and the command-line options of render, play and trace.
#pragma once

#include <string>

#include "tools/common/command_line.h"
#include "tools/midi/midi_song.h"
#include "tools/render/render_job.h"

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
