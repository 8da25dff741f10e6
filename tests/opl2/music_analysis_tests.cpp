// sdtool analyze's reading of a capture: notes, held clashes, the loop and
// the A-weighting, on small hand-made captures.
#include <gtest/gtest.h>

#include <cmath>

#include "chip/opl2_register_map.h"
#include "tools/render/music_analysis.h"

namespace {

using render::Capture;
using render::Ticks;

Ticks at(double seconds) { return Ticks(seconds * double(render::kTicksPerSecond)); }

// A sine-like voice (modulator silent, carrier sustained) and helpers to
// key notes given as block and F-number.
struct CaptureBuilder {
    Capture c;
    void write(double t, uint8_t reg, uint8_t value) { c.writes.push_back({at(t), reg, value}); }
    void voice(int v)
    {
        const uint8_t o = opl2::kOperatorOffset[v];
        for (auto [reg, value] : {std::pair{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0},
                                  {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00}})
            write(0, uint8_t(reg + o), uint8_t(value));
    }
    void note(double start, double end, int v, int block, int fnum)
    {
        write(start, uint8_t(0xA0 + v), uint8_t(fnum & 0xFF));
        write(start, uint8_t(0xB0 + v), uint8_t(0x20 | block << 2 | fnum >> 8));
        write(end, uint8_t(0xB0 + v), uint8_t(block << 2 | fnum >> 8));
    }
    Capture done(double end)
    {
        std::stable_sort(c.writes.begin(), c.writes.end(), [](auto& a, auto& b) { return a.time < b.time; });
        c.end = at(end);
        return c;
    }
};

// F-numbers at block 4 of the driver's table: semitone 11 (A4), 10 (G#4),
// 5 (D#4), 6 (E4).
constexpr int kA4 = 582, kGs4 = 549, kDs4 = 412, kE4 = 436;

TEST(MusicAnalysis, NotesAreReadWithTheirPitchNamesAndLengths)
{
    CaptureBuilder b;
    b.voice(0);
    b.note(0.5, 1.0, 0, 4, kA4);
    b.note(1.0, 1.25, 0, 5, 346);  // C5 at block 5
    const auto music = render::read_played_music(b.done(2));
    ASSERT_EQ(music.notes.size(), 2u);
    EXPECT_EQ(render::pitch_name(music.notes[0].midi), "A4");
    EXPECT_NEAR(music.notes[0].hz, 441.5, 0.1);
    EXPECT_NEAR(music.notes[0].cents, 5.9, 0.5);
    EXPECT_NEAR(music.notes[0].end - music.notes[0].start, 0.5, 1e-6);
    EXPECT_EQ(render::pitch_name(music.notes[1].midi), "C5");
}

TEST(MusicAnalysis, HeldSecondsSeventhsAndTritonesAreClashesShortOnesAreNot)
{
    const struct {
        int fnum_b, block_b;
        double overlap;
        bool clash;
        const char* interval;
    } cases[] = {
        {kGs4, 4, 0.3, true, "minor second"},            // A4 over G#4
        {kGs4, 3, 0.3, true, "minor ninth"},             // A4 over G#3
        {kDs4, 4, 0.3, true, "tritone"},                 // A4 over D#4
        {kE4, 4, 0.3, false, ""},                        // a fourth
        {kGs4, 4, 0.05, false, ""},                      // shorter than beat / 8
    };
    for (const auto& k : cases) {
        CaptureBuilder b;
        b.voice(0);
        b.voice(1);
        b.note(0.0, 1.0, 0, 4, kA4);
        b.note(1.0 - k.overlap, 1.5, 1, k.block_b, k.fnum_b);
        render::AnalysisOptions options;
        options.beat = 0.5;  // clashes longer than 62.5 ms count
        const auto a = render::analyze_capture(b.done(2), options);
        ASSERT_EQ(a.clashes.size(), k.clash ? 1u : 0u) << k.interval << " " << k.overlap;
        if (k.clash) {
            EXPECT_EQ(render::interval_name(a.clashes[0].semitones), k.interval);
            EXPECT_NEAR(a.clashes[0].start, 1.0 - k.overlap, 1e-3);
        }
    }
}

TEST(MusicAnalysis, TheLoopIsTheShortestPeriodAfterWhichEverythingRepeats)
{
    // Voice 0 repeats A4 A4 every second; voice 1 alternates, so the whole
    // repeats every two seconds.
    CaptureBuilder b;
    b.voice(0);
    b.voice(1);
    for (int k = 0; k < 6; ++k) {
        b.note(0.1 + k, 0.6 + k, 0, 4, kA4);
        b.note(0.1 + k, 0.5 + k, 1, 3, k % 2 ? kE4 : kA4);
    }
    const auto music = render::read_played_music(b.done(6.1));
    const auto loop = render::find_loop_period(music);
    ASSERT_TRUE(loop.has_value());
    EXPECT_NEAR(*loop, 2.0, 1e-3);

    CaptureBuilder once;
    once.voice(0);
    once.note(0.1, 0.6, 0, 4, kA4);
    once.note(1.1, 1.6, 0, 4, kE4);
    EXPECT_FALSE(render::find_loop_period(render::read_played_music(once.done(3))).has_value());
}

TEST(MusicAnalysis, AWeightingFollowsTheStandardCurve)
{
    const render::AWeighting a;
    // IEC 61672 values; the bilinear transform lifts the top octave a little
    // (10 kHz: -1.95 dB), well inside the class 1 tolerance there (+2/-3 dB).
    const struct {
        double hz, db, tolerance;
    } points[] = {{50, -30.2, 0.3}, {100, -19.1, 0.3}, {1000, 0.0, 0.01}, {4000, 1.0, 0.3}, {10000, -2.5, 0.7}};
    for (const auto& p : points)
        EXPECT_NEAR(a.gain_db(p.hz), p.db, p.tolerance) << p.hz;
}

TEST(MusicAnalysis, APartAloneIsMeasuredWhileItSounds)
{
    // Voice 1 at half the amplitude of voice 0 (attenuation 8 = 6 dB) and
    // sounding half the time: its level is 6 dB under voice 0's.
    CaptureBuilder b;
    b.voice(0);
    b.voice(1);
    b.write(0, 0x44, 0x08);
    b.note(0.0, 4.0, 0, 4, kA4);
    b.note(1.0, 3.0, 1, 4, kA4);
    const auto c = b.done(4);
    const auto levels = render::measure_part_levels(c, render::read_played_music(c), 0.0, 4.0);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].part, 0);
    EXPECT_NEAR(levels[1].relative, -6.0, 0.5);
}

}  // namespace
