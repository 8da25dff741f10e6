// What the driver played, as a Standard MIDI File: each voice's notes on
// MIDI channels 1 to 9 (voice 0 on channel 1), the rhythm section's hits on
// channel 10 with General MIDI drum keys, the velocity from the carrier's
// attenuation above its instrument's own, a program change whenever a
// voice's registers become another bank instrument's (the program the
// default map gives that instrument first). One pulse is one sequencer
// step: 960 pulses a quarter note at the tempo of 960 steps, and time 0 is
// the first note or hit.
#pragma once

#include <cstdint>

#include "tools/midi/midi_file.h"
#include "tools/render/played_notes.h"

namespace midi {

constexpr int kExportPulsesPerQuarter = 960;

// `instruments` are the bank's records, 11 bytes each.
MidiOutput export_played_music(const render::PlayedMusic& music, const uint8_t* instruments, int instrument_count);

}  // namespace midi
