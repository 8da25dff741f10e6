// A composed MIDI file through import, assembly and the simulated PC: every
// note at its pitch and time, every drum on its rhythm voice; voices taken
// over when a channel wants more than the chip has; loops.
#include <algorithm>
#include <cmath>
#include <map>

#include "midi_test_files.h"
#include "tools/midi/midi_import.h"

namespace {

using midi_test::Composer;

constexpr double kStep = 1.0 / midi::kStepsPerSecond;

struct Expected {
    int key;
    double start;
};

// Seconds of a pulse under a tempo map of (pulse, microseconds a quarter).
double seconds_at(int64_t pulse, int ppqn, const std::vector<std::pair<int64_t, uint32_t>>& tempos)
{
    double s = 0;
    for (size_t i = 0; i < tempos.size(); ++i) {
        const int64_t from = tempos[i].first;
        const int64_t to = i + 1 < tempos.size() ? std::min(pulse, tempos[i + 1].first) : pulse;
        if (to > from)
            s += double(to - from) / ppqn * tempos[i].second * 1e-6;
    }
    return s;
}

TEST(MidiSong, MelodyBassChordsAndDrumsPlayAtTheirPitchesAndTimes)
{
    Composer c;
    const int q = 480, e = 240;
    // Two bars at 120, then two at 90 quarter notes a minute.
    const std::vector<std::pair<int64_t, uint32_t>> tempos{{0, 500000}, {8 * q, 666667}};
    for (const auto& [pulse, us] : tempos)
        c.tempo(pulse, us);
    c.program(0, 0, 73);  // flute
    c.program(1, 0, 33);  // fingered bass
    c.program(2, 0, 48);  // strings
    std::vector<std::pair<Expected, int64_t>> melodic;
    const auto note = [&](int ch, int key, int64_t on, int64_t off, int velocity = 100) {
        c.note(ch, key, on, off, velocity);
        melodic.push_back({{key, 0}, on});
    };
    const int tune[16] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 76, 79, 84, 83, 79, 74, 71};
    for (int i = 0; i < 16; ++i)
        note(0, tune[i], i * e, i * e + e - 20, 70 + i);
    const int bass[4] = {36, 43, 41, 43};
    for (int i = 0; i < 16; ++i)
        note(1, bass[i / 4] + (i % 2) * 12, i * q, i * q + q - 40);
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 65}, {59, 62, 67}};
    for (int bar = 0; bar < 4; ++bar)
        for (int k = 0; k < 3; ++k)
            note(2, chords[bar][k], bar * 4 * q, bar * 4 * q + 4 * q - 60, 80);
    // A bent note: a whole semitone up (range 2) on the tune's last note.
    c.event(0, 15 * e, {0xE0, 0x00, 0x60});
    c.event(0, 16 * e, {0xE0, 0x00, 0x40});
    melodic[15].first.key += 1;
    std::map<int64_t, uint8_t> drums;
    const auto drum = [&](int key, uint8_t bit, int64_t at) {
        c.note(9, key, at, at + 60);
        drums[at] |= bit;
    };
    for (int beat = 0; beat < 16; ++beat) {
        drum(beat % 2 ? 38 : 36, beat % 2 ? 0x08 : 0x10, beat * q);
        drum(42, 0x01, beat * q + e);
    }
    drum(49, 0x02, 0);
    drum(45, 0x04, 15 * q + e / 2);

    MidiSong song;
    std::string error;
    ASSERT_TRUE(make_midi_song(midi_test::write_temp("midi_song_test.mid", c.bytes()), {}, song, error)) << error;
    EXPECT_TRUE(song.import.rhythm);
    EXPECT_LE(song.import.worst_ms, kStep * 1000 / 2 + 0.01);
    const midi_test::Played played = midi_test::play(midi_test::midi_source(song, 12));
    EXPECT_GT(played.power, 1e4) << "the render is silent";

    const auto& notes = played.music.notes;
    ASSERT_FALSE(notes.empty());
    const double origin = notes.front().start;  // the first notes start at pulse 0
    EXPECT_EQ(notes.size(), melodic.size());
    for (auto& [want, pulse] : melodic) {
        want.start = origin + seconds_at(pulse, 480, tempos);
        const auto found = std::find_if(notes.begin(), notes.end(), [&](const render::PlayedNote& n) {
            return n.midi == want.key && std::fabs(n.start - want.start) <= kStep + 0.002;
        });
        ASSERT_NE(found, notes.end()) << render::pitch_name(want.key) << " at " << want.start - origin << " s";
        EXPECT_LE(std::fabs(found->cents), 15.0) << render::pitch_name(want.key);
        EXPECT_LT(found->voice, 6);
    }
    ASSERT_EQ(played.music.hits.size(), drums.size());
    size_t i = 0;
    for (const auto& [pulse, bits] : drums) {
        const render::DrumHit& hit = played.music.hits[i++];
        EXPECT_NEAR(hit.time, origin + seconds_at(pulse, 480, tempos), kStep + 0.002) << "hit at pulse " << pulse;
        EXPECT_EQ(hit.drums, bits) << "hit at pulse " << pulse << ": " << render::drum_names(hit.drums);
    }
}

TEST(MidiSong, ElevenKeysAtOnceKeepNineAndReportTheRest)
{
    Composer c;
    for (int k = 0; k < 11; ++k)
        c.note(0, 60 + k, 0, 480, 100 - k);
    c.note(1, 48, 240, 720);  // takes the quietest note's voice
    MidiSong song;
    std::string error;
    ASSERT_TRUE(make_midi_song(midi_test::write_temp("midi_steal_test.mid", c.bytes()), {}, song, error)) << error;
    const auto reported = [&](const std::string& what) {
        return std::count_if(song.import.report.begin(), song.import.report.end(),
                             [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_EQ(reported("dropped"), 2);
    EXPECT_EQ(reported("shortened"), 1);
    const midi_test::Played played = midi_test::play(midi_test::midi_source(song, 2));
    const auto& notes = played.music.notes;
    EXPECT_EQ(notes.size(), 10u);
    // The two last keys of channel 1 took the voices of its oldest notes;
    // the quietest note left (key 68) lost its voice to channel 2.
    const auto shortened = std::find_if(notes.begin(), notes.end(), [](const auto& n) { return n.midi == 68; });
    ASSERT_NE(shortened, notes.end());
    EXPECT_LT(shortened->end - shortened->start, 0.4);
}

TEST(MidiSong, AMapFilesRegisterSetsAndProgramChangesReachTheVoice)
{
    Composer c;
    c.program(0, 0, 80);
    c.note(0, 60, 0, 400);
    c.program(0, 480, 0);
    c.note(0, 62, 480, 900);
    midi::ImportOptions options;
    std::string error;
    ASSERT_TRUE(midi::parse_instrument_map("timbre lead 0x22 0x21 0x0C 1 2 0x1A 0x05 0xF3 0xF2 0x45 0x46\n"
                                           "program 80 lead\n",
                                           "lead.map", options.map, error))
        << error;
    MidiSong song;
    ASSERT_TRUE(make_midi_song(midi_test::write_temp("midi_map_test.mid", c.bytes()), options, song, error)) << error;
    const midi_test::Played played = midi_test::play(midi_test::midi_source(song, 2));
    ASSERT_EQ(played.music.notes.size(), 2u);
    const auto& lead = played.music.notes[0].registers;
    const std::array<uint8_t, 11> want{0x22, 0x21, 0x0C, 1, 2, 0x1A, 0x05, 0xF3, 0xF2, 0x45, 0x46};
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10})
        EXPECT_EQ(lead[i], want[i]) << "register byte " << i;
    // Program 0 afterwards: the bank's piano (instrument 0).
    EXPECT_NE(played.music.notes[1].registers, lead);
}

TEST(MidiSong, VelocityVolumeAndExpressionSetTheCarrierLevel)
{
    Composer c;
    c.program(0, 0, 0);
    c.note(0, 60, 0, 200, 100);                // the default volume 100: the velocity's 6 steps
    c.note(0, 60, 240, 440, 127);              // velocity 127: 0 steps
    c.event(0, 460, {0xB0, 7, 50});            // volume 50: 22 steps, 16 more than volume 100
    c.note(0, 60, 480, 680, 127);
    c.event(0, 700, {0xB0, 11, 64});           // expression 64: 16 steps more
    c.note(0, 60, 720, 920, 127);
    MidiSong song;
    std::string error;
    ASSERT_TRUE(make_midi_song(midi_test::write_temp("midi_level_test.mid", c.bytes()), {}, song, error)) << error;
    const midi_test::Played played = midi_test::play(midi_test::midi_source(song, 3));
    ASSERT_EQ(played.music.notes.size(), 4u);
    const auto level = [&](int i) { return played.music.notes[i].registers[6] & 0x3F; };
    EXPECT_EQ(level(0) - level(1), 6);
    EXPECT_EQ(level(2) - level(1), 16);
    EXPECT_EQ(level(3) - level(2), 16);
}

TEST(MidiSong, APitchBendWhileANoteSoundsRetunesItWithinTheFilesRange)
{
    Composer c;
    c.note(0, 60, 0, 960);
    c.event(0, 480, {0xE0, 0x00, 0x60});  // +1 semitone at the default range of 2
    // Channel 2 sets a range of 1 semitone (RPN 0); its full bend is that semitone.
    c.event(1, 0, {0xB1, 101, 0});
    c.event(1, 0, {0xB1, 100, 0});
    c.event(1, 0, {0xB1, 6, 1});
    c.note(1, 48, 0, 960);
    c.event(1, 480, {0xE1, 0x7F, 0x7F});
    MidiSong song;
    std::string error;
    ASSERT_TRUE(make_midi_song(midi_test::write_temp("midi_bend_test.mid", c.bytes()), {}, song, error)) << error;
    const midi_test::Played played = midi_test::play(midi_test::midi_source(song, 2));
    std::vector<std::pair<int, double>> heard;
    for (const auto& n : played.music.notes) {
        heard.push_back({n.midi, n.start});
        EXPECT_LE(std::fabs(n.cents), 15.0) << render::pitch_name(n.midi);
    }
    ASSERT_EQ(heard.size(), 4u);
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard[0].first, 48);
    EXPECT_EQ(heard[1].first, 49);
    EXPECT_EQ(heard[2].first, 60);
    EXPECT_EQ(heard[3].first, 61);
    EXPECT_NEAR(heard[3].second - heard[2].second, 0.5, kStep);
    EXPECT_NEAR(heard[1].second - heard[0].second, 0.5, kStep);
}

TEST(MidiSong, LoopMarkersRepeatEveryVoiceInStep)
{
    Composer c;
    c.marker(480, "loopStart");
    c.marker(4 * 480, "loopEnd");
    for (int i = 0; i < 8; ++i) {
        c.note(0, 60 + i, i * 480, i * 480 + 400);
        c.note(1, 48, i * 480, i * 480 + 200);
    }
    MidiSong song;
    std::string error;
    ASSERT_TRUE(make_midi_song(midi_test::write_temp("midi_loop_test.mid", c.bytes()), {}, song, error)) << error;
    EXPECT_TRUE(song.import.loops);
    const midi_test::Played played = midi_test::play(midi_test::midi_source(song, 12));
    // Each key of the loop comes again every 1.5 s, and the bass with it.
    std::map<int, std::vector<double>> starts;
    for (const auto& n : played.music.notes)
        starts[n.midi].push_back(n.start);
    // The loop lasts a whole number of ticks, as near 1.5 s as they come.
    const auto& first = starts[61];
    ASSERT_GE(first.size(), 5u);
    const double period = (first.back() - first.front()) / double(first.size() - 1);
    EXPECT_NEAR(period, 1.5, kStep);
    for (int key : {61, 62, 63})
        for (size_t i = 0; i < starts[key].size(); ++i)
            EXPECT_NEAR(starts[key][i], first.front() + 0.5 * (key - 61) + double(i) * period, kStep + 0.002)
                << "key " << key << ", pass " << i;
    // The bass plays in step with the tune on every pass.
    for (double t : starts[48]) {
        double nearest = 1e9;
        for (const auto& n : played.music.notes)
            if (n.voice == 0)
                nearest = std::min(nearest, std::fabs(n.start - t));
        EXPECT_LE(nearest, 0.002) << "bass at " << t;
    }
    // Keys past the loop end never sound.
    EXPECT_FALSE(std::any_of(played.music.notes.begin(), played.music.notes.end(), [](const auto& n) { return n.midi > 63; }));
}

}  // namespace
