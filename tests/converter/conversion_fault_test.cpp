// Files the converter cannot take as they stand: each ends the conversion,
// or skips the faulty part, without reading outside the file or writing
// outside the output area and SongTable entries 8..135.
#include <algorithm>

#include "converter_fixture.h"
#include "driver/music/converter/marker_scan.h"

namespace converter_test {
namespace {

using music_desc::MusicFileDesc;

TEST_F(ConverterTest, MarkerScan)
{
    struct Case {
        Bytes bytes;
        bool found;
        uint16_t at;
    };
    const Case cases[] = {
        {{0x13, 0x49, 0x01, 0x57}, true, 0},
        {{0x00, 0x13, 0x00, 0x13, 0x49, 0x01, 0x57, 0x13, 0x49, 0x01, 0x57}, true, 3},
        {{0x13, 0x13, 0x49, 0x01, 0x57}, false, 0},              // the second 0x13 differed
        {{0x13, 0x49, 0x13, 0x49, 0x01, 0x57}, false, 0},        // likewise the third byte
        {{0x13, 0x49, 0x01, 0x13, 0x13, 0x49, 0x01, 0x57}, true, 4},
        {{0x13, 0x49, 0x01, 0x58, 0x13, 0x49, 0x01, 0x57}, true, 4},
        {{0x00, 0x13, 0x49, 0x01}, false, 0},                    // cut by the end of the file
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        uint16_t at = 0xFFFF;
        EXPECT_EQ(find_marker(place_file(c.bytes), at), c.found) << ::testing::PrintToString(c.bytes);
        if (c.found) {
            EXPECT_EQ(at, c.at);
        }
    }
    // The bytes after the file's end are not part of it, even when they
    // would complete the marker.
    host::copy_to_memory({0, kFileSegment}, Bytes{0x13, 0x49, 0x01, 0x57}.data(), 4);
    uint16_t at = 0;
    EXPECT_FALSE(find_marker({{0, kFileSegment}, 3}, at));
}

TEST_F(ConverterTest, WithoutMarkerNothingIsWritten)
{
    MusicFileDesc first;
    first.songs.push_back(song(0, 0x30, voice({0x0119})));
    convert(build(first));
    const Bytes before(data_space, data_space + sizeof data_space);
    Bytes no_marker = build(first);
    no_marker[0] = 0x12;
    const ConversionReport report = convert(no_marker);
    EXPECT_EQ(report.status, ConversionStatus::no_marker);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), data_space));
}

TEST_F(ConverterTest, SongsOutsideTheFileCountAsMissing)
{
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, voice({0x0119})));
    const Bytes good = build(desc);
    const size_t m = 0;

    // Directory values of songs 1..3 past the end, one wrapping past 16
    // bits, and a header only partly in the file.
    Bytes f = good;
    f.push_back(0xAA);  // 1 byte: a header at this offset cannot be whole
    const auto put = [&](unsigned song, uint32_t value) {
        f[m + 6 + 4 * song] = static_cast<uint8_t>(value >> 8);
        f[m + 7 + 4 * song] = static_cast<uint8_t>(value);
    };
    put(1, static_cast<uint32_t>(f.size() + 100));
    put(2, 0xFFFF);
    put(3, static_cast<uint32_t>(f.size() - 1));
    const ConversionReport report = convert(f);
    EXPECT_EQ(report.status, ConversionStatus::converted);
    EXPECT_EQ(report.songs_converted, 1);
    EXPECT_EQ(report.songs_missing, 31);
    for (unsigned e = 13; e <= 23; ++e)
        if (e % 4 != 0) {
            EXPECT_EQ(entry(e), builtin_entry_value(e)) << e;
        }

    // A file that ends inside the directory: the songs whose directory
    // values are cut off are missing; their conductors are written.
    const Bytes cut(good.begin(), good.begin() + 6 + 4 * 2 + 1);
    const ConversionReport cut_report = convert(cut);
    EXPECT_EQ(cut_report.status, ConversionStatus::converted);
    EXPECT_EQ(cut_report.songs_missing, 32);
    EXPECT_EQ(cut_report.output_end, kOut + 32 * 9);
}

struct StreamPastTheEnd {
    const char* what;
    music_desc::Voice last;  // voice 3, the last bytes of the file
    int cut_bytes;           // bytes taken off the file's end
    Bytes events;
};
const StreamPastTheEnd kStreamsPastTheEnd[] = {
    {"no end word", voice({0x0119, 0x0219}, false), 0, {0x21, 0x02, 0x21, 0x04}},
    {"file ends inside a word", voice({0x0119, 0x0219}, false), 1, {0x21, 0x02}},
    {"loop event without its parameter", voice({0x0119, 0xC302}, false), 0, {0x21, 0x02}},
    {"skipped parameter cut off", voice({0x0119, 0xC000}, false), 0, {0x21, 0x02}},
};

class StreamThatRunsPastTheEnd : public ConverterTest, public ::testing::WithParamInterface<StreamPastTheEnd> {};

TEST_P(StreamThatRunsPastTheEnd, IsClosedWithStop)
{
    const StreamPastTheEnd& c = GetParam();
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, voice({0x0119}), voice({0x0219}), c.last));
    Bytes f = build(desc);
    f.resize(f.size() - static_cast<size_t>(c.cut_bytes));
    const ConversionReport report = convert(f);
    EXPECT_EQ(report.status, ConversionStatus::converted) << c.what;
    EXPECT_EQ(report.voices_cut, 1) << c.what;
    const Bytes expected = concat({voice_start(3, 0x60), c.events, {0x88}});
    EXPECT_EQ(sequence(11, expected.size()), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(ConverterTest, StreamThatRunsPastTheEnd, ::testing::ValuesIn(kStreamsPastTheEnd));

TEST_F(ConverterTest, CutStreamGetsNoLoopEvenPastItsPoint)
{
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, voice({}), voice({}), voice({}, false)));
    desc.songs[0].voices[2].words = {{0xC302, ""}, {0, "p"}, {0x0119, ""}};
    desc.songs[0].labels["p"] = music_desc::Label{2, 2};
    convert(build(desc));
    EXPECT_EQ(sequence(11, 11), concat({voice_start(3, 0x60), {0x80, 0x02, 0x21, 0x02, 0x88}}));
}

TEST_F(ConverterTest, StreamOffsetPastTheEndGivesAVoiceThatStops)
{
    MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, voice({0x0119})));
    Bytes f = build(desc);
    const size_t header = 6 + 128;
    f[header + 8] = 0xFF;  // voice 2's offset
    f[header + 9] = 0xF0;
    const ConversionReport report = convert(f);
    EXPECT_EQ(report.voices_cut, 1);
    EXPECT_EQ(sequence(10, 7), concat({voice_start(2, 0x60), {0x88}}));
    EXPECT_EQ(sequence(11, 7), concat({voice_start(3, 0x60), {0x88}}));  // end word first: stops at once
}

TEST_F(ConverterTest, EventsOutsideTheTablesAreDropped)
{
    // Length index 10, note index 96, length index 0x80, rest with length
    // index 0xFF, note byte 0x80 after 0xA3: each dropped whole, the
    // events around them converted.
    MusicFileDesc desc;
    desc.songs.push_back(
        song(0, 0x30, voice({0x0119, 0x0A19, 0x0260, 0x8001, 0xFF00, 0xA380, 0xA3FF, 0x0219})));
    const ConversionReport report = convert(build(desc));
    EXPECT_EQ(report.status, ConversionStatus::converted);
    EXPECT_EQ(report.events_dropped, 6);
    EXPECT_EQ(sequence(9, 11), concat({voice_start(1, 0x60), {0x21, 0x02, 0x21, 0x04, 0x88}}));
}

class OutputLimit : public ConverterTest {
protected:
    static constexpr uint8_t kBeyond = 0x5A;
    void SetUp() override
    {
        ConverterTest::SetUp();
        for (uint32_t p = kResidentEnd; p < 0x10000; ++p)
            data_space[p] = kBeyond;
    }
    bool beyond_untouched() const
    {
        return std::all_of(data_space + kResidentEnd, data_space + 0x10000, [](uint8_t b) { return b == kBeyond; });
    }
};

// Three songs of 9 + 3 * 9 = 36 bytes each, and 29 conductors.
Bytes three_songs()
{
    MusicFileDesc desc;
    for (unsigned i = 0; i < 3; ++i)
        desc.songs.push_back(song(i, 0x30, voice({0x0119}), voice({0x0219}), voice({0x0319})));
    return build(desc);
}

TEST_F(OutputLimit, FileThatFillsTheAreaExactlyConverts)
{
    const uint32_t size = 3 * 36 + 29 * 9;
    const ConversionReport report = convert(three_songs(), static_cast<Position>(kResidentEnd - size));
    EXPECT_EQ(report.status, ConversionStatus::converted);
    EXPECT_EQ(report.output_end, kResidentEnd);
    EXPECT_TRUE(beyond_untouched());
}

TEST_F(OutputLimit, SongThatDoesNotFitIsDroppedWithEveryLaterSong)
{
    // Room for song 0 and most of song 1.
    const Position start = static_cast<Position>(kResidentEnd - 36 - 30);
    const Bytes before(data_space, data_space + sizeof data_space);
    const ConversionReport report = convert(three_songs(), start);
    EXPECT_EQ(report.status, ConversionStatus::output_full);
    EXPECT_EQ(report.songs_converted, 1);
    EXPECT_EQ(report.songs_dropped, 31);
    EXPECT_EQ(report.output_end, kResidentEnd);
    EXPECT_TRUE(beyond_untouched());
    EXPECT_EQ(entry(8), start);
    EXPECT_EQ(sequence(9, 9), concat({voice_start(1, 0x60), {0x21, 0x02, 0x88}}));
    for (unsigned e = 12; e <= 135; ++e)
        EXPECT_EQ(entry(e), 0) << e;
    // Nothing outside the output area and SongTable entries 8..135 changed.
    for (uint32_t p = 0; p < start; ++p) {
        const bool converted_entry = p >= kBuiltinSongTablePos + 16u && p < kBuiltinSongTablePos + 272u;
        if (!converted_entry) {
            ASSERT_EQ(data_space[p], before[p]) << std::hex << p;
        }
    }
}

// Where the output area starts, with no room in it at all.
class NoRoomAtAll : public OutputLimit, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(NoRoomAtAll, LeavesEveryConvertedEntryEmpty)
{
    const uint32_t start = GetParam();
    const ConversionReport report = convert(three_songs(), static_cast<Position>(start));
    EXPECT_EQ(report.status, ConversionStatus::output_full);
    EXPECT_EQ(report.songs_dropped, 32);
    EXPECT_TRUE(beyond_untouched() || start >= kResidentEnd);
    for (unsigned e = 8; e <= 135; ++e)
        EXPECT_EQ(entry(e), 0) << e;
    for (unsigned e = 0; e < 8; ++e)
        EXPECT_EQ(entry(e), builtin_entry_value(e));
}

INSTANTIATE_TEST_SUITE_P(OutputLimit, NoRoomAtAll, ::testing::Values(kResidentEnd, kResidentEnd - 8, uint32_t{0xFFF0}));

TEST_F(ConverterTest, StaleVoiceEntriesOfMissingSongsAreEmptied)
{
    // The first file has songs 0 and 1; the second only song 1. Song 0's
    // voice entries would still point into the first file's output, which
    // the second conversion rewrote.
    MusicFileDesc first;
    first.songs.push_back(song(0, 0x30, voice({0x0119})));
    first.songs.push_back(song(1, 0x30, voice({0x0119})));
    convert(build(first));
    set_entry(14, 0x9123);  // a caller's own entry before the output area
    MusicFileDesc second;
    second.songs.push_back(song(2, 0x30, voice({0x0219})));
    convert(build(second));
    for (unsigned e : {9u, 10u, 11u})
        EXPECT_EQ(entry(e), 0) << e;
    EXPECT_EQ(entry(13), 0);
    EXPECT_EQ(entry(14), 0x9123);
    EXPECT_EQ(entry(15), 0);
    EXPECT_EQ(sequence(17, 9), concat({voice_start(1, 0x60), {0x21, 0x04, 0x88}}));
}

}  // namespace
}  // namespace converter_test
