// Each kind of event word and what it becomes, loops and their points, the
// tempo byte, and how songs and their SongTable entries are laid out.
#include "converter_fixture.h"

namespace converter_test {
namespace {

using music_desc::Label;
using music_desc::MusicFileDesc;
using music_desc::StreamWord;

struct EventCase {
    const char* what;
    std::vector<uint16_t> stream;  // voice 1, before the end word
    Bytes events;                  // its converted events, before STOP
};

class EventTable : public ConverterTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTable, ConvertsToTheCommandsOfTheFormat)
{
    const EventCase& c = GetParam();
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, {}));
    for (uint16_t w : c.stream)
        desc.songs[0].voices[0].words.push_back({w, ""});
    const ConversionReport report = convert(build(desc));
    ASSERT_EQ(report.status, ConversionStatus::converted);
    EXPECT_EQ(report.events_dropped, 0);
    const Bytes expected = concat({voice_start(1, 0x60), c.events, {0x88}});
    EXPECT_EQ(sequence(9, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Events, EventTable,
    ::testing::Values(
        EventCase{"instrument 0 remembered", {0xA0FF}, {0x90, 0x00}},
        EventCase{"instrument 1", {0xA1FF}, {0x90, 0x01}},
        EventCase{"0xA2 selects instrument 0", {0xA202}, {0x90, 0x00}},
        EventCase{"0xA3: instrument 6 and the note byte unmapped", {0xA37F}, {0x90, 0x06, 0x7F, 0x00}},
        EventCase{"0xA4..0xA6 write nothing", {0xA400, 0xA5FF, 0xA612}, {}},
        EventCase{"volume 15 is loudest", {0xA7FF}, {0xAB, 0x00, 0x90, 0x00}},
        EventCase{"volume 0 is quietest", {0xA7F0}, {0xAB, 0x3C, 0x90, 0x00}},
        EventCase{"0xC0..0xC2 skip their parameter", {0xC000, 0x8000, 0xC1AA, 0x0419, 0xC2FF, 0xA000}, {}},
        EventCase{"loop count 0 becomes 255", {0xC300, 0xFFFE}, {0x80, 0xFF}},
        EventCase{"loop count 1", {0xC301, 0xFFFE}, {0x80, 0x01}},
        EventCase{"rest is HOLD, length index 0 is one step", {0x0000}, {0xA0, 0x01}},
        EventCase{"rest with length index 9", {0x0900}, {0xA0, 0x30}},
        EventCase{"note index 1 and 95", {0x0101, 0x085F}, {0x01, 0x02, 0x7B, 0x20}},
        EventCase{"note index 12 is octave 1", {0x070C}, {0x10, 0x18}},
        EventCase{"0xA1 and 0xA3 leave current_instrument at 0", {0xA100, 0xA7F8, 0xA320, 0xA7F8},
                  {0x90, 0x01, 0xAB, 0x1C, 0x90, 0x00, 0x90, 0x06, 0x20, 0x00, 0xAB, 0x1C, 0x90, 0x00}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A stream whose loop point is its word `index` (0 = the first word).
MusicFileDesc looped(std::vector<StreamWord> words, size_t index)
{
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, {}));
    desc.songs[0].voices[0].words = std::move(words);
    desc.songs[0].labels["point"] = Label{0, index};
    return desc;
}

TEST_F(ConverterTest, LoopGoesBackToTheOutputOfItsPoint)
{
    // C3 02 -> point; note; point: note; rest; end
    const Bytes f = build(looped({{0xC302, ""}, {0, "point"}, {0x0119, ""}, {0x0219, ""}, {0x0300, ""}}, 3));
    convert(f);
    const Position v = entry(9);
    const Position point = static_cast<Position>(v + 6 + 2 + 2);
    const Bytes expected = concat({voice_start(1, 0x60), {0x80, 0x02, 0x21, 0x02, 0x21, 0x04, 0xA0, 0x06},
                                   {0x81, static_cast<uint8_t>(point), static_cast<uint8_t>(point >> 8), 0x88}});
    EXPECT_EQ(sequence(9, expected.size()), expected);
}

TEST_F(ConverterTest, LoopOntoTheEndWordJumpsToItself)
{
    const Bytes f = build(looped({{0xC303, ""}, {0, "point"}, {0x0119, ""}}, 3));
    convert(f);
    const Position v = entry(9);
    const Position loop = static_cast<Position>(v + 6 + 2 + 2);
    const Bytes expected = concat({voice_start(1, 0x60), {0x80, 0x03, 0x21, 0x02},
                                   {0x81, static_cast<uint8_t>(loop), static_cast<uint8_t>(loop >> 8), 0x88}});
    EXPECT_EQ(sequence(9, expected.size()), expected);
}

struct UnreachedLoopPoint {
    const char* what;
    std::vector<StreamWord> words;
    size_t point;
    Bytes events;  // the SET_LOOP_COUNT is written all the same; no LOOP
};
const UnreachedLoopPoint kUnreachedLoopPoints[] = {
    {"backwards", {{0x0119, ""}, {0xC302, ""}, {0, "point"}, {0x0219, ""}}, 0, {0x21, 0x02, 0x80, 0x02, 0x21, 0x04}},
    {"onto the loop event itself", {{0x0119, ""}, {0xC302, ""}, {0, "point"}, {0x0219, ""}}, 1,
     {0x21, 0x02, 0x80, 0x02, 0x21, 0x04}},
    {"into a parameter word", {{0xC302, ""}, {0, "point"}, {0xC000, ""}, {0x1234, ""}, {0x0219, ""}}, 3,
     {0x80, 0x02, 0x21, 0x04}},
    {"past the end word", {{0xC302, ""}, {0, "point"}, {0x0219, ""}}, 4, {0x80, 0x02, 0x21, 0x04}},
};

class LoopPointNotReached : public ConverterTest, public ::testing::WithParamInterface<UnreachedLoopPoint> {};

TEST_P(LoopPointNotReached, AsAnEventWordGivesNoLoop)
{
    const UnreachedLoopPoint& c = GetParam();
    convert(build(looped(c.words, c.point)));
    const Bytes expected = concat({voice_start(1, 0x60), c.events, {0x88}});
    EXPECT_EQ(sequence(9, expected.size()), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(ConverterTest, LoopPointNotReached, ::testing::ValuesIn(kUnreachedLoopPoints));

TEST_F(ConverterTest, LoopPointIsPerVoice)
{
    // Voice 1's loop points at voice 2's first word: voice 2 starts afresh
    // and neither voice loops.
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, voice({}), voice({0x0119})));
    desc.songs[0].voices[0].words = {{0xC302, ""}, {0, "v2"}};
    desc.songs[0].labels["v2"] = Label{1, 0};
    convert(build(desc));
    EXPECT_EQ(sequence(9, 9), concat({voice_start(1, 0x60), {0x80, 0x02, 0x88}}));
    EXPECT_EQ(sequence(10, 9), concat({voice_start(2, 0x60), {0x21, 0x02, 0x88}}));
}

TEST_F(ConverterTest, TheLastLoopPointReachedIsTheTarget)
{
    // C3 02 -> a; a: note; C3 03 -> b; b: note; end
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, {}));
    desc.songs[0].voices[0].words = {{0xC302, ""}, {0, "a"}, {0x0119, ""}, {0xC303, ""}, {0, "b"}, {0x0219, ""}};
    desc.songs[0].labels["a"] = Label{0, 2};
    desc.songs[0].labels["b"] = Label{0, 5};
    convert(build(desc));
    const Position v = entry(9);
    const Position b = static_cast<Position>(v + 6 + 2 + 2 + 2);
    const Bytes expected = concat({voice_start(1, 0x60), {0x80, 0x02, 0x21, 0x02, 0x80, 0x03, 0x21, 0x04},
                                   {0x81, static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8), 0x88}});
    EXPECT_EQ(sequence(9, expected.size()), expected);
}

// C3 02 -> a; a: note; C3 0n -> back: every pass through a..end sets the
// count again. The LOOP is written as for any loop point reached; with a
// count of 3 in the body it repeats for good, with 1 it ends after one
// pass.
class LoopWhoseBodySetsTheCountAgain : public ConverterTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(LoopWhoseBodySetsTheCountAgain, IsKept)
{
    const uint16_t inner = GetParam();
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, {}));
    desc.songs[0].voices[0].words = {{0xC302, ""}, {0, "a"}, {0x0119, ""}, {inner, ""}, {0, "back"}};
    desc.songs[0].labels["a"] = Label{0, 2};
    desc.songs[0].labels["back"] = Label{0, 0};
    convert(build(desc));
    const Position v = entry(9);
    const Position a = static_cast<Position>(v + 8);
    const Bytes body = {0x80, 0x02, 0x21, 0x02, 0x80, static_cast<uint8_t>(inner & 0xFF)};
    const Bytes expected =
        concat({voice_start(1, 0x60), body, {0x81, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), 0x88}});
    EXPECT_EQ(sequence(9, expected.size()), expected) << std::hex << inner;
}

INSTANTIATE_TEST_SUITE_P(ConverterTest, LoopWhoseBodySetsTheCountAgain, ::testing::Values(0xC303, 0xC301));

// (the song's tempo word, the tempo byte of its voices)
class TempoByte : public ConverterTest, public ::testing::WithParamInterface<std::pair<uint16_t, uint8_t>> {};

TEST_P(TempoByte, IsTwiceTheLowByteModulo256)
{
    const auto [tempo, byte] = GetParam();
    MusicFileDesc desc;
    desc.songs.push_back(song(0, tempo, voice({}), voice({}), voice({})));
    convert(build(desc));
    for (unsigned k = 1; k <= 3; ++k)
        EXPECT_EQ(sequence(8 + k, 7), concat({voice_start(static_cast<uint8_t>(k), byte), {0x88}})) << tempo;
}

INSTANTIATE_TEST_SUITE_P(ConverterTest, TempoByte,
                         ::testing::Values(std::pair<uint16_t, uint8_t>{0x0030, 0x60},
                                           std::pair<uint16_t, uint8_t>{0x0080, 0x00},
                                           std::pair<uint16_t, uint8_t>{0x00FF, 0xFE},
                                           std::pair<uint16_t, uint8_t>{0x1290, 0x20}));

TEST_F(ConverterTest, FileWithoutSongsGivesThirtyTwoConductors)
{
    const ConversionReport report = convert(build({}));
    EXPECT_EQ(report.status, ConversionStatus::converted);
    EXPECT_EQ(report.songs_missing, 32);
    EXPECT_EQ(report.output_end, kOut + 32 * 9);
    for (unsigned i = 0; i < 32; ++i) {
        EXPECT_EQ(entry(8 + 4 * i), kOut + 9 * i);
        for (unsigned k = 1; k <= 3; ++k) {
            const unsigned e = 8 + 4 * i + k;
            EXPECT_EQ(entry(e), e <= 36 ? builtin_entry_value(e) : 0);
        }
    }
}

TEST_F(ConverterTest, MissingSongKeepsItsVoiceEntriesAndTheNextSongKeepsItsNumber)
{
    MusicFileDesc desc;
    desc.songs.push_back(song(1, 0x40, voice({0x0119}), voice({0x0219}), voice({0x0319})));
    convert(build(desc));
    EXPECT_EQ(entry(8), kOut);
    for (unsigned e = 9; e <= 11; ++e)
        EXPECT_EQ(entry(e), builtin_entry_value(e));
    EXPECT_EQ(entry(12), kOut + 9);
    EXPECT_EQ(sequence(12, 9), (Bytes{0x00, 0x00, 0x82, 13, 0x82, 14, 0x82, 15, 0x88}));
    EXPECT_EQ(sequence(13, 9), concat({voice_start(1, 0x80), {0x21, 0x02, 0x88}}));
    EXPECT_EQ(sequence(14, 9), concat({voice_start(2, 0x80), {0x21, 0x04, 0x88}}));
    EXPECT_EQ(sequence(15, 9), concat({voice_start(3, 0x80), {0x21, 0x06, 0x88}}));
    EXPECT_EQ(entry(16), kOut + 9 + 9 + 27);
}

TEST_F(ConverterTest, SecondConversionReplacesTheFirst)
{
    MusicFileDesc first;
    first.songs.push_back(song(0, 0x30, voice({0x0119, 0x0219, 0x0319})));
    convert(build(first));
    MusicFileDesc second;
    second.songs.push_back(song(0, 0x20, voice({0x0425})));
    const ConversionReport report = convert(build(second));
    EXPECT_EQ(report.output_start, kOut);
    EXPECT_EQ(entry(8), kOut);
    EXPECT_EQ(sequence(9, 9), concat({voice_start(1, 0x40), {0x31, 0x08, 0x88}}));
}

}  // namespace
}  // namespace converter_test
