// What the assembler writes for each kind of statement.
#include <gtest/gtest.h>

#include <map>

#include "tools/asm/assembler.h"

using sdasm::assemble_text;
using sdasm::AssembleOptions;

namespace {

std::vector<uint8_t> bytes_of(const std::string& text, uint16_t base = 0x1000)
{
    AssembleOptions options;
    options.base = base;
    auto r = assemble_text("t.sds", text, options);
    for (const auto& e : r.errors)
        ADD_FAILURE() << e.text();
    return r.image.bytes;
}

using Bytes = std::vector<uint8_t>;

TEST(Assembler, EventsAndOperands)
{
    struct Case {
        const char* source;
        Bytes bytes;
    } cases[] = {
        {"C4 36", {0x42, 36}},
        {"F#3 12 Bb2 6 Cb4 1 B#3 2", {0x38, 12, 0x30, 6, 0x41, 1, 0x42, 2}},
        {"NOTE 0x4C 9", {0x4C, 9}},
        {"REST 0 r 18", {0x89, 0, 0x89, 18}},
        {"SLIDE 1 -32", {0x91, 1, 0xFF, 0xE0}},
        {"RANDOM_PITCH 0x0123", {0xB5, 0x01, 0x23}},
        {"SET_SEMITONE_SHIFT -1 SET_OCTAVE_SHIFT 0xF0", {0x8C, 0xFF, 0x87, 0xF0}},
        {"RETURN NOP RHYTHM_OFF", {0x86, 0xBB, 0xC3}},
        {"TIE_NOTE C#5 4", {0x8B, 0x53, 4}},
        {"RHYTHM_SETUP 12 13 14 0x06 0x00 0x0D 0x60 0x07 0x00",
         {0xC1, 12, 13, 14, 0x06, 0x00, 0x0D, 0x60, 0x07, 0x00}},
        {"STOP", {0x88, 0}},
        {"STOP 7", {0x88, 7}},
        {"bytes 1 -1 0x7F", {1, 0xFF, 0x7F}},
        {"const q = 36\nconst e q/2\nC4 q*3/2 D4 (e+q)%7 E4 -(-5)", {0x42, 54, 0x44, 5, 0x46, 5}},
        {"set e = 4\nC4 e\nset e = 6\nC4 e*2", {0x42, 4, 0x42, 12}},
        {"SET_VELOCITY_SHIFTS 0 3\nC4 8 100\nSET_VELOCITY_SHIFTS 0 0\nC4 8", {0xC9, 0, 3, 0x42, 8, 100, 0xC9, 0, 0, 0x42, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytes_of(c.source), c.bytes) << c.source;
}

TEST(Assembler, LabelsResolveToPositionsOfTheImagesPlace)
{
    const char* source =
        "start: C4 1\n"
        "    JUMP later LOOP start CALL 0x2000\n"
        "later: words start later+1\n"
        "    TABLE_MODULATION 4 3 0x43 table\n"
        "table: bytes 1 2 3 4\n";
    Bytes expect = {0x42, 1, 0x84, 0x0B, 0x10, 0x81, 0x00, 0x10, 0x85, 0x00, 0x20,
                    0x00, 0x10, 0x0C, 0x10, 0x8D, 4, 3, 0x43, 0x15, 0x10, 1, 2, 3, 4};
    EXPECT_EQ(bytes_of(source, 0x1000), expect);
    AssembleOptions at_bank;
    auto r = assemble_text("t.sds", "org 0x9000\nstart: JUMP start", at_bank);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.image.bytes, (Bytes{0x84, 0x00, 0x90}));
    EXPECT_EQ(r.image.labels.at("start"), 0x9000);
}

TEST(Assembler, LocalLabelsBelongToTheirSequence)
{
    const char* source =
        "sequence channel 0 priority 4\n.top: C4 1 JUMP .top\n"
        "sequence channel 1 priority -1\n.top: D4 1 JUMP .top\n";
    EXPECT_EQ(bytes_of(source, 0x100),
              (Bytes{0, 4, 0x42, 1, 0x84, 0x02, 0x01, 1, 0xFF, 0x44, 1, 0x84, 0x09, 0x01}));
}

TEST(Assembler, ReleaseModePutsARestAfterEveryNote)
{
    // A rest written after a note takes the place of the REST 0.
    const char* source = "release on\nC4 4 D4 4 r 8 E4 4\nlabel: F4 2\nrelease off\nG4 1 JUMP label";
    EXPECT_EQ(bytes_of(source, 0x100), (Bytes{0x42, 4, 0x89, 0, 0x44, 4, 0x89, 8, 0x46, 4, 0x89, 0, 0x47, 2, 0x89,
                                              0, 0x49, 1, 0x84, 0x0C, 0x01}));
}

TEST(Assembler, PatternsReplayTheirLines)
{
    const char* source = "pattern riff\n C4 1 D4 2 ; a comment\nend\nplay riff 2\nplay riff";
    EXPECT_EQ(bytes_of(source), (Bytes{0x42, 1, 0x44, 2, 0x42, 1, 0x44, 2, 0x42, 1, 0x44, 2}));
}

TEST(Assembler, IncludeReadsFilesBesideTheIncludingFile)
{
    std::map<std::string, std::string> files = {
        {"dir/main.sds", "include \"part.sds\"\nC4 x"},
        {"dir/part.sds", "const x = 3\nD4 1"},
    };
    auto loader = [&](const std::string& path, std::string& text) {
        auto it = files.find(path);
        if (it == files.end())
            return false;
        text = it->second;
        return true;
    };
    auto r = sdasm::assemble_file("dir/main.sds", AssembleOptions{}, loader);
    ASSERT_TRUE(r.ok()) << r.errors[0].text();
    EXPECT_EQ(r.image.bytes, (Bytes{0x44, 1, 0x42, 3}));
}

TEST(Assembler, BankSourcesGetTheBanksTables)
{
    std::string source = "timbre t 1 2 3 4 5 6 7 8 9 10 11\n";
    for (int i = 0; i < 32; ++i)
        source += "instrument " + std::to_string(i) + " t\n";
    source += "song 3 channel 2 priority 4\n.top: C4 1 JUMP .top\n";
    auto r = assemble_text("bank.sds", source, AssembleOptions{});
    ASSERT_TRUE(r.ok()) << r.errors[0].text();
    const Bytes& b = r.image.bytes;
    ASSERT_EQ(b.size(), 0x2B2u + 7);
    EXPECT_EQ(b[0] | b[1] << 8, 0x9040);              // InstrumentTable entry 0
    EXPECT_EQ(b[62] | b[63] << 8, 0x9040 + 31 * 11);  // entry 31
    EXPECT_EQ(b[0x40 + 11 * 5 + 10], 11);
    EXPECT_EQ(b[0x1A0] | b[0x1A1] << 8, 0x91A2);      // BankTable
    EXPECT_EQ(b[0x1A2 + 6] | b[0x1A2 + 7] << 8, 0x92B2);  // SongTable entry 3
    EXPECT_EQ(b[0x1A2] | b[0x1A3] << 8, 0);               // entry 0: none
    EXPECT_EQ(Bytes(b.begin() + 0x2B2, b.end()), (Bytes{2, 4, 0x42, 1, 0x84, 0xB4, 0x92}));
    ASSERT_EQ(r.image.songs.size(), 1u);
    EXPECT_EQ(r.image.songs[0].position, 0x92B2);
}

}  // namespace
