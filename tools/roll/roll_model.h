// What a piano roll shows, in seconds and semitones, before any drawing:
// the notes of each voice with their levels, the pitch lines of slides and
// vibrato, the drum hits, the beats and bars of the driver's beat counter,
// the loop point, and the channel view (when each channel plays, its
// instrument changes and its effects, from the engine's Channel records).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chip/opl2_register_map.h"
#include "tools/render/machine_play.h"
#include "tools/render/played_notes.h"

namespace roll {

constexpr int kVoiceChannels = render::kVoices;          // 0..8
constexpr int kChannels = render::kEngineChannels;       // and 9, the control channel
constexpr int kDrums = 5;

// Lanes from the bottom up: bass drum, snare, tom, cymbal, hi-hat; the
// rhythm register's key bit of lane i is kDrumBits[i].
constexpr std::array<uint8_t, kDrums> kDrumBits = {opl2::kBassDrumKey, opl2::kSnareKey, opl2::kTomTomKey,
                                                  opl2::kCymbalKey, opl2::kHiHatKey};
constexpr std::array<const char*, kDrums> kDrumNames = {"bass drum", "snare", "tom", "cymbal", "hi-hat"};

struct RollNote {
    int voice = 0;
    double start = 0, end = 0;
    int midi = 0;
    double level = 1;  // 0..1: the carrier's output level (attenuation and volume)
};

// A voice's pitch while one key-on lasts, when it moves (a slide, vibrato,
// a bend): (time, pitch in fractional MIDI numbers).
struct PitchLine {
    int voice = 0;
    std::vector<std::pair<double, double>> points;
};

struct RollHit {
    double time = 0;
    int lane = 0;  // index into kDrumBits
};

struct Span {
    double start = 0, end = 0;
};

struct InstrumentChange {
    double time = 0;
    int instrument = 0;
    std::string timbre;  // its register set's name in the bank's source, if it has one
};

// One channel of the channel view.
struct ChannelStrip {
    std::vector<Span> playing, keyed, vibrato, slide, table, pulse;
    std::vector<InstrumentChange> instruments;
};

struct Beat {
    double time = 0;
    bool bar = false;  // every fourth beat of the counter
    int bar_number = 0;
};

struct RollModel {
    std::string title;
    double from = 0, to = 0;  // seconds shown
    std::vector<RollNote> notes;
    std::vector<PitchLine> lines;
    std::vector<RollHit> hits;
    std::vector<Beat> beats;
    std::optional<double> loop_point;
    int low_midi = 57, high_midi = 81;  // the pitch axis, inclusive
    bool has_channels = false;          // the channel view (needs the engine's records)
    std::array<ChannelStrip, kChannels> strips{};
    std::array<std::string, kChannels> legend{};  // "0: 7 reed, 3 brass": the instruments each channel plays
    std::array<bool, kVoiceChannels> voice_used{};
    bool has_drums = false;
};

constexpr int kBeatsPerBar = 4;

// The roll of [from, to] seconds of what the machine played. `play.engine`
// may be empty (a capture): then the legend names voices only and there is
// no channel view.
RollModel build_roll(const render::MachinePlay& play, double from, double to, const std::string& title);

// "C#4" for a MIDI note number as the Sequence text spells it; empty
// outside the driver's range.
std::string note_text(int midi);

// The name of the built-in bank's timbre with these registers; empty when
// none has them.
std::string timbre_name(const render::InstrumentBytes& bytes);

// The instrument numbers whose records hold `bytes`.
std::vector<int> matching_instruments(const render::MachinePlay& play, const render::InstrumentBytes& bytes);

// "song 15, piece 3 of the bank" for the built-in bank's songs.
std::string song_title(int song);

}  // namespace roll
