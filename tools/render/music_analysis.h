// What `sdtool analyze` reports about a piece, from the register writes of
// the simulated PC playing it (as `sdtool render --song` runs it): the notes
// each voice plays, held clashes between voices, the level of each part and
// the loop point.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/render/capture.h"
#include "tools/render/part_levels.h"
#include "tools/render/played_notes.h"

namespace render {

// Two notes of different voices that sound together longer than an eighth
// of the beat at an interval of a minor second, major seventh or tritone (or
// one of these plus octaves: a minor ninth is a minor second plus one).
struct Clash {
    PlayedNote low, high;
    double start = 0, end = 0;  // while both sound
    int semitones = 0;
};

struct AnalysisOptions {
    double beat = 0;  // seconds; 0: found from the lead voice (see below)
};

struct MusicAnalysis {
    PlayedMusic music;
    double first_note = 0;        // seconds from the start of the capture
    std::optional<double> loop;   // the period; the loop point is first_note + loop
    double window_end = 0;        // clashes and levels cover first_note .. window_end
    double beat = 0;
    std::vector<Clash> clashes;
    std::vector<PartLevel> levels;
    double mix_dbfs = 0;          // the whole piece, A-weighted, over the window
};

// Whether an interval in semitones is one that clashes when held.
bool is_clash_interval(int semitones);

// The beat when none is given: the most common time from one note start of
// voice 0 (the lead) to its next, doubled until it is at least 0.3 s.
double lead_beat(const PlayedMusic& music);

// Analyses a capture: one loop from the first note when the capture repeats,
// else all of it.
MusicAnalysis analyze_capture(const Capture& capture, const AnalysisOptions& options);

// Runs the simulated PC with sounddrv and song `song` requested for
// `seconds` and analyses its register writes.
bool analyze_song(int song, double seconds, const AnalysisOptions& options, MusicAnalysis& out, std::string& error);

// The report `sdtool analyze` prints.
std::string analysis_report(const MusicAnalysis& analysis, bool list_notes);

}  // namespace render
