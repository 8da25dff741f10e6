// Converted songs as the sequencer plays them: requests, priorities, loops,
// tempo, the pulse effect, and channels that still play an earlier
// conversion's output when the next one rewrites it.
#include "chip/opl2_register_map.h"
#include "converter_fixture.h"
#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/register_recorder.h"
#include "driver/services/load_music_file.h"

namespace converter_test {
namespace {

using music_desc::Label;
using music_desc::MusicFileDesc;

class ConvertedSongPlay : public ConverterTest {
protected:
    void SetUp() override
    {
        ConverterTest::SetUp();
        opl_port = &chip;
        restore_load_state();
        place_builtin_bank();
        select_bank(0);
        chip.set_sink(&ConvertedSongPlay::count_key_on, this);
        std::fill(std::begin(key), std::end(key), 0);
        std::fill(std::begin(key_ons), std::end(key_ons), 0);
    }

    ConversionReport convert_file(const Bytes& file) { return convert_into_output_area(place_file(file), builtin_bank_end()); }

    void steps(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            sequencer_step();
    }

    static void count_key_on(void* context, uint8_t reg, uint8_t value)
    {
        auto* self = static_cast<ConvertedSongPlay*>(context);
        if (reg >= 0xB0 && reg <= 0xB8) {
            const unsigned voice = reg - 0xB0u;
            // Key-ons of notes; silence_voice's key-on at F-number 0 and
            // block 0 (0x20) sounds nothing.
            if ((value & 0x20) && !(self->key[voice] & 0x20) && value != 0x20)
                ++self->key_ons[voice];
            self->key[voice] = value;
        }
    }

    bool plays_output(uint8_t c) const
    {
        return channel_table[c].ticks_left != 0 && channel_table[c].stream_pos >= builtin_bank_end();
    }

    // The port goes back to what it was before the test: none left behind
    // names this fixture's chip.
    void TearDown() override { opl_port = previous_port_; }

    OplPort* const previous_port_ = opl_port;
    RegisterRecorder chip;
    uint8_t key[9] = {};
    unsigned key_ons[9] = {};
};

// Song 0 whose voice 1 is `words` with its loop point at word `point`.
Bytes one_voice_song(std::vector<uint16_t> words, uint16_t tempo = 0x7F, size_t point = SIZE_MAX)
{
    MusicFileDesc desc;
    desc.songs.push_back(song(0, tempo, {}));
    for (uint16_t w : words)
        desc.songs[0].voices[0].words.push_back({w, ""});
    if (point != SIZE_MAX) {
        desc.songs[0].voices[0].words[1].label = "point";  // the parameter of the loop event at word 0
        desc.songs[0].labels["point"] = Label{0, point};
    }
    return build(desc);
}

TEST_F(ConvertedSongPlay, RequestedSongPlaysItsThreeVoices)
{
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x7F, voice({0x0419}), voice({0x0425}), voice({0x0431})));
    convert_file(build(desc));
    enqueue_request(8);
    steps(1);
    EXPECT_EQ(channel_table[0].ticks_left, 0);  // the conductor stopped
    // Channels 1..3 run before channel 0 in a step: the voices the
    // conductor started read their first events in the next one.
    for (uint8_t c = 1; c <= 3; ++c)
        EXPECT_EQ(key_ons[c], 0u) << int(c);
    steps(1);
    for (uint8_t c = 1; c <= 3; ++c) {
        EXPECT_TRUE(plays_output(c)) << int(c);
        EXPECT_EQ(key_ons[c], 1u) << int(c);
        EXPECT_EQ(channel_table[c].tempo, 0xFE);
    }
}

// (the loop event, how often the stretch plays)
class LoopCount : public ConvertedSongPlay, public ::testing::WithParamInterface<std::pair<uint16_t, unsigned>> {};

TEST_P(LoopCount, SaysHowOftenTheStretchPlaysInAll)
{
    // C3 n -> p; p: note of 2 steps (keyed off after the first); end.
    const auto [event, plays] = GetParam();
    convert_file(one_voice_song({event, 0, 0x0119}, 0x7F, 2));
    enqueue_request(8);
    steps(2 * 2 * 300);
    EXPECT_EQ(key_ons[1], plays) << std::hex << event;
    EXPECT_EQ(channel_table[1].ticks_left, 0) << std::hex << event;
}

INSTANTIATE_TEST_SUITE_P(ConvertedSongPlay, LoopCount,
                         ::testing::Values(std::pair<uint16_t, unsigned>{0xC301, 1},
                                           std::pair<uint16_t, unsigned>{0xC303, 3},
                                           std::pair<uint16_t, unsigned>{0xC300, 255}));

TEST_F(ConvertedSongPlay, LoopOntoTheEndWordRunsWithinOneStepAndStops)
{
    // C3 00 -> the end word: the LOOP jumps to itself 255 times in one step.
    convert_file(one_voice_song({0xC300, 0, 0x0019}, 0x7F, 3));
    enqueue_request(8);
    steps(2);
    EXPECT_TRUE(plays_output(1));
    steps(2);
    EXPECT_EQ(channel_table[1].ticks_left, 0);
    EXPECT_EQ(key_ons[1], 1u);
}

TEST_F(ConvertedSongPlay, TempoWrappedToZeroNeverTakesASecondStep)
{
    convert_file(one_voice_song({0x0019, 0x0119}, 0x0080));
    enqueue_request(8);
    steps(1000);
    EXPECT_TRUE(plays_output(1));
    EXPECT_EQ(channel_table[1].tempo, 0);
    EXPECT_EQ(key_ons[1], 1u);  // still on its first note
}

TEST_F(ConvertedSongPlay, RestHoldsTheNoteInsteadOfKeyingItOff)
{
    // Note of 1 step, rest of 8 steps: the voice is keyed off at the
    // note's cut point only, and the rest changes nothing.
    convert_file(one_voice_song({0x0019, 0x0400, 0x0019}));
    enqueue_request(8);
    steps(2);
    const uint8_t during_rest = key[1];
    steps(6);
    EXPECT_EQ(key[1], during_rest);
    steps(4);
    EXPECT_EQ(key_ons[1], 2u);
}

TEST_F(ConvertedSongPlay, ConductorDoesNotStartWhileABuiltInVoiceHoldsChannel0)
{
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x7F, voice({0x0419}), voice({0x0425}), voice({0x0431})));
    convert_file(build(desc));
    enqueue_request(1);  // piece 1: its voices have priority 4 on channels 0..5
    steps(1);
    ASSERT_EQ(channel_table[0].priority, 4);
    enqueue_request(8);
    steps(1);
    for (uint8_t c = 0; c <= 3; ++c) {
        EXPECT_FALSE(plays_output(c)) << int(c);
        EXPECT_EQ(channel_table[c].priority, 4) << int(c);
    }
}

TEST_F(ConvertedSongPlay, RequestEndsThePulseEffectEvenWhenRefused)
{
    convert_file(one_voice_song({0x0419}));
    for (const bool channel0_busy : {false, true}) {
        if (channel0_busy) {
            enqueue_request(1);
            steps(1);
        }
        pulse.pulse_mode = 1;
        enqueue_request(8);
        steps(1);
        EXPECT_EQ(pulse.pulse_mode, 0) << channel0_busy;
        EXPECT_EQ(plays_output(1), !channel0_busy);
    }
}

TEST_F(ConvertedSongPlay, NextConversionStopsTheChannelsThatPlayTheOldOutput)
{
    MusicFileDesc first;
    first.songs.push_back(song(0, 0x7F, voice({0x0919}), voice({0x0925}), voice({0x0931})));
    convert_file(build(first));
    enqueue_request(7);  // a built-in voice on channel 5
    enqueue_request(8);
    steps(1);
    for (uint8_t c = 1; c <= 3; ++c)
        ASSERT_TRUE(plays_output(c));
    const Position builtin_pos = channel_table[5].stream_pos;
    ASSERT_NE(channel_table[5].ticks_left, 0);

    chip.clear();
    const ConversionReport report = convert_file(build({}));
    EXPECT_EQ(report.channels_stopped, 3);
    ASSERT_FALSE(chip.overflowed());  // the log below is whole
    for (uint8_t c = 1; c <= 3; ++c) {
        EXPECT_EQ(channel_table[c].ticks_left, 0) << int(c);
        EXPECT_EQ(channel_table[c].stream_pos, 0) << int(c);
        const RegisterWrite key_off{static_cast<uint8_t>(opl2::kKeyBlock + c), 0x00};
        EXPECT_NE(std::find(chip.begin(), chip.end(), key_off), chip.end()) << int(c);
    }
    for (const RegisterWrite& w : chip)
        EXPECT_NE(w.reg, 0xB5);
    EXPECT_EQ(channel_table[5].stream_pos, builtin_pos);
    steps(100);
    for (uint8_t c = 1; c <= 3; ++c)
        EXPECT_EQ(channel_table[c].ticks_left, 0) << int(c);
}

// Channel records set up by hand: where they read, and the return
// positions of their pending calls, around the output area that starts at
// `out`.
struct ChannelRecord {
    Position stream;
    uint8_t depth;
    Position returns[4];
    bool stopped;
};
std::vector<ChannelRecord> channel_records(Position out)
{
    return {
        {0x9300, 0, {}, false},
        {static_cast<Position>(out + 40), 0, {}, true},
        {0x9300, 2, {0x9310, static_cast<Position>(out + 2)}, true},
        {0x9300, 1, {0x9310, static_cast<Position>(out + 2)}, false},  // not pending
        {0x9300, 200, {0x9310, 0x9320, 0x9330, 0x9340}, false},        // depth beyond the stack
    };
}

class ChannelReadingTheOldOutput : public ConvertedSongPlay, public ::testing::WithParamInterface<size_t> {};

TEST_P(ChannelReadingTheOldOutput, IsStoppedAlsoWhenItReturnsThere)
{
    const ChannelRecord c = channel_records(builtin_bank_end()).at(GetParam());
    Channel& ch = channel_table[4];
    ch.ticks_left = 3;
    ch.priority = 4;
    ch.stream_pos = c.stream;
    ch.call_depth = c.depth;
    std::copy(std::begin(c.returns), std::end(c.returns), ch.call_stack);
    const ConversionReport report = convert_file(build({}));
    EXPECT_EQ(report.channels_stopped, c.stopped ? 1 : 0) << std::hex << c.stream << " " << int(c.depth);
    EXPECT_EQ(ch.ticks_left, c.stopped ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(ConvertedSongPlay, ChannelReadingTheOldOutput,
                         ::testing::Range(size_t{0}, channel_records(0).size()));

TEST_F(ConvertedSongPlay, ConductorOfAMissingSongStartsOnlyWhatItsEntriesHold)
{
    // After a file with song 0, one without it: entries 9..11 held the
    // first file's voices and are now empty, so song 8 starts nothing.
    MusicFileDesc first;
    first.songs.push_back(song(0, 0x7F, voice({0x0919}), voice({0x0925}), voice({0x0931})));
    convert_file(build(first));
    convert_file(build({}));
    enqueue_request(8);
    steps(50);
    for (uint8_t c = 0; c < 10; ++c)
        EXPECT_EQ(channel_table[c].ticks_left, 0) << int(c);
}

TEST_F(ConvertedSongPlay, ConductorOfAMissingSongOnAFreshDriverStartsTheBuiltInSongs)
{
    // On a fresh driver the entries 9..11 hold built-in songs 9..11, which
    // the conductor starts: song 9 is piece 2's conductor on channel 9,
    // which starts piece 2 in the next step.
    convert_file(build({}));
    enqueue_request(8);
    steps(2);
    EXPECT_NE(channel_table[0].ticks_left, 0);
    EXPECT_EQ(channel_table[0].priority, 4);
    EXPECT_LT(channel_table[0].stream_pos, builtin_bank_end());
}

}  // namespace
}  // namespace converter_test
