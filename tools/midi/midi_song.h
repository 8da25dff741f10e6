// A MIDI file's events made ready for the simulated PC: imported
// (tools/midi/midi_import.h), assembled for the place behind the built-in
// bank, and the bytes to load: the image, the SongTable entries of its
// songs and the InstrumentTable entries of its own register sets. The host
// reads files into events with libsmf (tools/midi/midi_song_file.h); the
// studio page hands over the events it parsed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/midi/midi_import.h"

struct MidiSong {
    midi::ImportResult import;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> loads;
    size_t image_bytes = 0;
};

// Imports and assembles; false with `error` (bad input) otherwise.
bool make_midi_song(const midi::MidiFile& file, midi::ImportOptions options, MidiSong& song, std::string& error);
