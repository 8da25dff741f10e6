// The readable description that sdtool mkmusic builds music files from.
#include "music_file_description.h"

#include <gtest/gtest.h>

namespace music_desc {
namespace {

std::vector<uint16_t> voice_words(const std::string& events)
{
    MusicFileDesc desc;
    std::string error;
    EXPECT_TRUE(parse_description("song 0 tempo 1\nvoice 1\n" + events, desc, error)) << error;
    std::vector<uint16_t> out;
    if (desc.songs.empty())
        return out;
    for (const StreamWord& w : desc.songs[0].voices[0].words)
        out.push_back(w.value);
    return out;
}

TEST(MusicFileDescription, EventsBecomeTheirWords)
{
    const std::pair<const char*, std::vector<uint16_t>> cases[] = {
        {"note C#2 8", {0x041B}},
        {"note 95 48", {0x095F}},
        {"note Bb0 1", {0x000C}},
        {"rest 1\nrest 48", {0x0000, 0x0900}},
        {"instrument 0\ninstrument 1", {0xA000, 0xA100}},
        {"drum 0x30\ndrum C#3", {0xA330, 0xA333}},
        {"volume 15\nvolume 0", {0xA70F, 0xA700}},
        {"word 0xC000 0x1234 7", {0xC000, 0x1234, 0x0007}},
        {"  ; only a comment\n\nnote C1 2 ; and one behind", {0x010E}},
        {"note C1 2\rrest 1\r\nvolume 1\r", {0x010E, 0x0000, 0xA701}},  // CR, CR LF
        {"volume 010\nvolume 08\nword 0100", {0xA70A, 0xA708, 0x0064}},   // a leading zero is decimal
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(voice_words(text), words) << text;
}

TEST(MusicFileDescription, LoopOffsetIsRelativeToTheSongHeader)
{
    MusicFileDesc desc;
    std::string error;
    ASSERT_TRUE(parse_description("offset 3\nsong 4 tempo 9\nvoice 2\nnote C1 1\nback:\nloop 0 back\n", desc, error))
        << error;
    std::vector<uint8_t> file;
    ASSERT_TRUE(build_music_file(desc, file, error)) << error;
    const size_t m = 3;
    ASSERT_EQ(file[m], 0x13);
    const size_t s = m + (file[m + 6 + 16] << 8 | file[m + 7 + 16]);
    EXPECT_EQ(file[s + 4] << 8 | file[s + 5], 9);
    const size_t v2 = file[s + 8] << 8 | file[s + 9];
    const auto word = [&](size_t at) { return file[at] << 8 | file[at + 1]; };
    EXPECT_EQ(word(s + v2), 0x000E);
    EXPECT_EQ(word(s + v2 + 2), 0xC300);
    EXPECT_EQ(word(s + v2 + 4), static_cast<int>(v2 + 2));  // "back" marks the loop event itself
    EXPECT_EQ(word(s + v2 + 6), 0x8000);
}

TEST(MusicFileDescription, MistakesAreReportedWithTheirLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"song 0 tempo 1\nvoice 1\nnote C#2 7", "line 3: length '7'"},
        {"song 0 tempo 1\nvoice 1\nnote A#7 1", "line 3: note 'A#7'"},
        {"song 0 tempo 1\nvoice 4", "line 2: voice must be"},
        {"song 32 tempo 1", "line 1:"},
        {"song 1 tempo 1\nsong 1 tempo 2", "line 2: song 1 is described twice"},
        {"note C1 1", "line 1: an event before"},
        {"song 0 tempo 1\nvoice 1\nloop 2 nowhere\nsong 1 tempo 1", "line 3: label 'nowhere' is never defined in song 0"},
        {"song 0 tempo 1\nvoice 1\nx:\nx:", "line 4: label 'x' is defined twice"},
        {"song 0 tempo 1\nvoice 1\nvolume 16", "line 3: volume must be 0..15"},
        {"song 0 tempo 1\nvoice 1\nfrobnicate", "line 3: unknown statement 'frobnicate'"},
        {"song 0 tempo 1\nvoice 1\nnote C1 1\nvoice 2\nvoice 1", "line 5: voice 1 of song 0 is described twice"},
    };
    for (const auto& [text, message] : cases) {
        MusicFileDesc desc;
        std::string error;
        EXPECT_FALSE(parse_description(text, desc, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << " gave: " << error;
    }
}

}  // namespace
}  // namespace music_desc
