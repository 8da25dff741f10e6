// A Standard MIDI File as Sequence text for the driver: a conductor on
// channel 9 and one Sequence per voice used, laid out like a piece of the
// bank, to be assembled for a place behind the built-in bank.
//
// Time: all voices run at one channel tempo T, chosen so that the note
// starts land as close to their times as the channel's ticks allow (each
// tick at the step where the tempo accumulator carries, from the step the
// conductor starts the voices); every time of the file, through its tempo
// map, goes to the nearest tick.
// Voices: nine melodic ones, or six and the rhythm section (channel 6 plays
// the drums, RHYTHM_SETUP with the bank's drum instruments 12, 13, 14) when
// MIDI channel 10 holds notes. A note goes to the voice numbered like its
// MIDI channel when that is free, else to a free voice its channel used,
// else to the voice idle longest; with none free it takes over a voice of
// its own channel (the oldest note) or else the quietest note's voice (the
// oldest of equals), and the note that loses its voice is shortened, or
// dropped when it started on the same tick.
// Loops: markers "loopStart"/"loopEnd" (text or marker meta events, any
// case), or CC 111 (a loop start; the end is the end of the file), become a
// JUMP back in every Sequence at the same tick; a note held across the loop
// start is struck again there. `loop` loops the whole file. Otherwise every
// Sequence stops at its last event.
// Choices for odd input: a note-on of a key that still sounds on its
// channel ends that note first (reported); a note never released ends at
// the end of the file (reported); a note-off without a note is ignored;
// ports (meta 0x21) are merged onto the 16 channels (reported); sustain
// and other controllers than 7, 11, 111, 120, 121, 123 and the bend range
// (RPN 0) are ignored; keys the driver cannot play move by octaves into
// its range (reported).
#pragma once

#include <string>
#include <vector>

#include "tools/midi/instrument_map.h"
#include "tools/midi/midi_file.h"

namespace midi {

// The Sequence text's first song number: the conductor; its Sequences take
// the numbers after it.
constexpr int kDefaultFirstSong = 37;
constexpr int kLastSong = 135;

struct ImportOptions {
    int song = kDefaultFirstSong;
    bool loop = false;
    unsigned base = 0;  // where the image goes (org)
    InstrumentMap map = default_instrument_map();
};

struct ImportResult {
    std::string text;                 // the Sequence text
    std::vector<std::string> labels;  // first event of each Sequence, conductor first: song, song + 1, ...
    std::vector<UserTimbre> timbres;  // to load into the InstrumentTable (label = "timbre_" + name)
    bool rhythm = false;
    int tempo = 255;
    int voices = 0;
    int notes = 0, hits = 0;
    double worst_ms = 0, mean_ms = 0;  // note starts and hits against the file's times
    bool loops = false;
    std::vector<std::string> report;   // every note dropped, shortened or moved, and other changes
};

bool import_midi(const MidiFile& file, const ImportOptions& options, ImportResult& result, std::string& error);

// The driver's sequencer steps a second (the timer's 1,193,182 Hz / 1365 / 12).
constexpr double kStepsPerSecond = 1193182.0 / 1365.0 / 12.0;

// The tick the MIDI key plays as: the note byte (C4 = 60 -> 0x42), -1 outside 10..105.
int note_byte_of_key(int key);

// Attenuation in 0.75 dB steps for a MIDI level 0..127 (40 log10, as
// General MIDI has it for velocity and volume), 63 for 0.
int attenuation_of_level(int level);
int level_of_attenuation(int attenuation);

// GM drum key -> drum bit (0x10 bass drum, 0x08 snare, 0x04 tom, 0x02
// cymbal, 0x01 hi-hat); the key an export writes for a bit.
uint8_t drum_of_key(int key);
int key_of_drum(uint8_t bit);

}  // namespace midi
