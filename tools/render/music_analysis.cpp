/*
 * Turns a register capture into musical findings and prints them as text. analyze_capture first
 * recovers the notes, then the loop, and from those the window that the clashes, levels and mix
 * are limited to. The beat sets how long a clash must last to count. analyze_song puts a run of
 * the simulated PC in front of this, and analysis_report only formats a finished result, applying
 * the same window to the notes and hits it lists.
 */
#include "tools/render/music_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/render/machine_play.h"

namespace render {
namespace {

constexpr double kShortestBeat = 0.3;

// `f` must hold exactly one conversion for a double. Text beyond 63 characters is cut off.
std::string format(const char* f, double a) 
{
    char text[64];
    std::snprintf(text, sizeof text, f, a);
    return text;
}

std::string part_name(int part) { return part == kDrumPart ? "drums" : "voice " + std::to_string(part); }

}  // namespace

bool is_clash_interval(int semitones)
{
    // Direction and octaves drop out: 13 semitones either way gives 1 and clashes, while 12 gives
    // 0 and does not.
    const int d = std::abs(semitones) % 12;
    return d == 1 || d == 11 || d == 6;
}

double lead_beat(const PlayedMusic& music)
{
    std::map<long, int> counts;  // intervals in milliseconds
    double last = -1;
    for (const PlayedNote& n : music.notes) {
        if (n.voice != 0)
            continue;
        // Rounding to whole milliseconds lets nearly equal intervals fall into the same count.
        if (last >= 0)
            ++counts[std::lround((n.start - last) * 1000.0)];
        last = n.start;
    }
    if (counts.empty())
        return 0.5;
    // On a tie the shortest interval wins, as the map is in ascending order and max_element
    // returns the first maximum.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    double beat = double(most->first) / 1000.0;
    // An interval of 125 ms becomes 0.25 and then 0.5 s. The test for `beat > 0` is needed because
    // starts that round to 0 ms apart would double forever; that case falls back to 0.5 s.
    while (beat > 0 && beat < kShortestBeat)
        beat *= 2;
    return beat > 0 ? beat : 0.5;
}

MusicAnalysis analyze_capture(const Capture& capture, const AnalysisOptions& options)
{
    MusicAnalysis a;
    a.music = read_played_music(capture);
    a.first_note = first_sound(a.music);
    a.loop = find_loop_period(a.music);
    // With a first note at 1 s and a loop of 20 s the window ends at 21 s. A note starting exactly
    // there belongs to the next pass and is left out.
    a.window_end = a.loop ? a.first_note + *a.loop : a.music.end;
    a.beat = options.beat > 0 ? options.beat : lead_beat(a.music);

    const double held = a.beat / 8;
    const auto& notes = a.music.notes;
    for (size_t i = 0; i < notes.size() && notes[i].start < a.window_end; ++i) {
        // Stopping at the first note that starts at or after this one's end relies on the notes
        // being in order of start time.
        for (size_t j = i + 1; j < notes.size() && notes[j].start < notes[i].end; ++j) {
            const PlayedNote &x = notes[i], &y = notes[j];
            if (x.voice == y.voice || !is_clash_interval(y.midi - x.midi))
                continue;
            // The overlap is cut at the window's end. If `y` starts beyond it, the length is
            // negative and the pair is dropped below.
            const double start = std::max(x.start, y.start), end = std::min({x.end, y.end, a.window_end});
            // At a beat of 0.5 s an overlap must exceed 62.5 ms; exactly that much does not count.
            if (end - start <= held)
                continue;
            Clash c{x.midi <= y.midi ? x : y, x.midi <= y.midi ? y : x, start, end, std::abs(y.midi - x.midi)};
            a.clashes.push_back(c);
        }
    }
    // Pairs were found in order of their earlier note, not of their overlap: a long first note may
    // clash at 3 s before the second note's clash at 1 s is found.
    std::sort(a.clashes.begin(), a.clashes.end(), [](const Clash& p, const Clash& q) { return p.start < q.start; });
    a.levels = measure_part_levels(capture, a.music, a.first_note, a.window_end);
    // One `true` for each whole level block in the window, so the mix is measured over silent
    // stretches as well.
    a.mix_dbfs = part_power_db(capture, kWholeMix, a.first_note,
                               std::vector<bool>(size_t((a.window_end - a.first_note) / kLevelBlockSeconds), true));
    return a;
}

bool analyze_song(int song, double seconds, const AnalysisOptions& options, MusicAnalysis& out, std::string& error)
{
    // No script or music file is set, so `seconds` of 0 gives the default length of 60 s.
    MachineRenderOptions machine;
    machine.song = song;
    machine.seconds = seconds;
    MachinePlay play;
    if (!play_on_machine(machine, play, error))
        return false;
    out = analyze_capture(play.capture, options);
    return true;
}

std::string analysis_report(const MusicAnalysis& a, bool list_notes)
{
    std::string r;
    r += "first note at " + format("%.3f s", a.first_note);
    if (a.loop)
        r += "; loop point " + format("%.3f s", a.first_note + *a.loop) + ", every " + format("%.3f s", *a.loop) +
             " (checked over two loops)\n";
    else
        r += "; no repeat within the " + format("%.1f s", a.music.end) + " rendered\n";
    r += "analysed " + format("%.3f", a.first_note) + " to " + format("%.3f s", a.window_end) + "; beat " +
         format("%.3f s", a.beat) + "\n\n";

    r += "whole piece " + format("%.1f dBFS", a.mix_dbfs) + " (A-weighted power over the analysed time)\n";
    r += "levels (A-weighted power while the part sounds, dB; relative to the loudest):\n";
    // Names are padded to 10 columns and must not be longer, because the padding count is unsigned
    // and would wrap.
    for (const PartLevel& l : a.levels)
        r += "  " + part_name(l.part) + std::string(10 - part_name(l.part).size(), ' ') + format("%6.1f dBFS", l.dbfs) +
             format("  %6.1f dB\n", l.relative);

    r += "\nheld clashes (minor second, major seventh, tritone, and these plus octaves, both sounding longer than " +
         format("%.3f s", a.beat / 8) + "):";
    if (a.clashes.empty())
        r += " none\n";
    else
        r += "\n";
    for (const Clash& c : a.clashes)
        r += "  " + format("%8.3f s", c.start) + format("  %5.3f s  ", c.end - c.start) + "voice " +
             std::to_string(c.low.voice) + " " + pitch_name(c.low.midi) + " against voice " +
             std::to_string(c.high.voice) + " " + pitch_name(c.high.midi) + ": " + interval_name(c.semitones) + "\n";

    for (int v = 0; v < kVoices; ++v) {
        std::vector<const PlayedNote*> own;
        // Both start outside the range of MIDI notes, so the first note replaces them.
        int low = 1000, high = -1;
        for (const PlayedNote& n : a.music.notes)
            if (n.voice == v && n.start < a.window_end) {
                own.push_back(&n);
                low = std::min(low, n.midi);
                high = std::max(high, n.midi);
            }
        if (own.empty())
            continue;
        r += "\nvoice " + std::to_string(v) + ": " + std::to_string(own.size()) + " notes, " + pitch_name(low) + " to " +
             pitch_name(high) + "\n";
        if (!list_notes)
            continue;
        for (const PlayedNote* n : own)
            r += "  " + format("%8.3f s  ", n->start) + pitch_name(n->midi) +
                 std::string(5 - pitch_name(n->midi).size(), ' ') + format("%+4.0f cents  ", n->cents) +
                 format("%6.3f s\n", n->end - n->start);
    }
    size_t hits = 0;
    // Adds 1 for each hit inside the window, so repeats after the loop point are not counted.
    for (const DrumHit& h : a.music.hits)
        hits += h.time < a.window_end;
    if (hits) {
        r += "\ndrums: " + std::to_string(hits) + " hits\n";
        if (list_notes)
            for (const DrumHit& h : a.music.hits)
                if (h.time < a.window_end)
                    r += "  " + format("%8.3f s  ", h.time) + drum_names(h.drums) + "\n";
    }
    return r;
}

}  // namespace render
