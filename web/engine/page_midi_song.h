// A MIDI file the page parsed (web/page/midi_events.js) made into the
// song the host's `sdtool render --midi-file` loads: its events as JSON
// text, {"format", "ppqn", "tracks", "events": [[track, pulses, [bytes]]]}
// in time order, then track order, timed and imported by tools/midi.
#pragma once

#include <string>

#include "tools/midi/midi_song.h"

bool make_page_midi_song(const std::string& events_path, MidiSong& song, std::string& error);
