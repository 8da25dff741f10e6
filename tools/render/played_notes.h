// The music a register capture plays, read back as a listener would write
// it down: the notes of each OPL2 voice (pitch, start, length), the drum
// hits of the rhythm section, and the point after which it all repeats.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/engine/voice.h"
#include "tools/render/capture.h"

namespace render {

constexpr int kVoices = 9;

// A note: a voice keyed on at one pitch until it is keyed off or retuned to
// another semitone. Times in seconds from the start of the capture.
struct PlayedNote {
    int voice = 0;
    double start = 0;
    double end = 0;
    int midi = 0;        // nearest equal-tempered pitch, A4 = 440 Hz = 69
    double cents = 0;    // how far the written frequency lies from it
    double hz = 0;
    // The voice's instrument registers when it was keyed on, in the order
    // of an Instrument record (mod 20, car 20, C0, mod E0, car E0, mod 40,
    // car 40, mod 60, car 60, mod 80, car 80).
    std::array<uint8_t, kInstrumentSize> registers{};
};

// Drums struck at one moment (the key bits of register 0xBD that rose):
// bit 0 hi-hat, 1 top cymbal, 2 tom-tom, 3 snare drum, 4 bass drum.
struct DrumHit {
    double time = 0;
    uint8_t drums = 0;
};

// One key-on of a voice to its key-off, with every pitch it passed through
// (a slide, vibrato, a bend): (time, pitch in fractional MIDI numbers).
struct Keying {
    int voice = 0;
    std::vector<std::pair<double, double>> pitches;
    double end = 0;
};

struct PlayedMusic {
    std::vector<PlayedNote> notes;  // by start time
    std::vector<Keying> keyings;    // by end time
    std::vector<DrumHit> hits;      // by time
    double end = 0;                 // the end of the capture
};

// The frequency of a block and F-number pair.
double opl2_frequency(int block, int fnum);

// "C#4", "A4" for a MIDI note number.
std::string pitch_name(int midi);
// "minor ninth", "tritone + 1 octave" for an interval in semitones.
std::string interval_name(int semitones);
// "kick+hihat" for drum bits.
std::string drum_names(uint8_t drums);

// The notes and hits of a capture. Voices 6 to 8 play no notes while rhythm
// mode is on; their drums are hits.
PlayedMusic read_played_music(const Capture& capture);

// The time of the first note or hit (0 when there is none).
double first_sound(const PlayedMusic& music);

// The loop: the shortest period P such that every note and hit from the
// first note on comes again P later (same voice, pitch and length within a
// sequencer step), up to the end of the capture. Nothing when the capture
// holds no such repeat (it must last at least two periods after the first
// note).
std::optional<double> find_loop_period(const PlayedMusic& music);

}  // namespace render
