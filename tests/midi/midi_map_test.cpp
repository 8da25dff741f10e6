// The instrument map: every General MIDI program has a bank timbre; a map
// file changes programs, names its own register sets and is checked line
// by line.
#include <gtest/gtest.h>

#include "tools/midi/instrument_map.h"

namespace {

// Checks the default instrument map in both directions, then the parser that changes a map from
// text. Good statements are judged by the slots they fill, bad ones by a piece of the message they
// give.
TEST(MidiMap, EveryProgramPlaysAMelodicTimbreAndEachTimbreHasAProgram)
{
    const midi::InstrumentMap map = midi::default_instrument_map();
    for (int p = 0; p < 128; ++p)
        EXPECT_LT(map.instrument[p], 12) << "program " << p;
    // Going from timbre to program and back must return the same timbre, so none of the 12 is out
    // of reach.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(map.instrument[midi::program_of_instrument(i)], i) << midi::timbre_name(i);
}

TEST(MidiMap, AFileChangesProgramsAndAddsRegisterSets)
{
    midi::InstrumentMap map;
    std::string error;
    ASSERT_TRUE(midi::parse_instrument_map("# mine\nprogram 0-7 organ\ntimbre lead 0x21 0x21 0x0E 0 0 0x1A 0 0xF2 "
                                           "0xF2 0x44 0x44\nprogram 80 lead\nprogram 33 9\n",
                                           "my.map", map, error))
        << error;
    EXPECT_EQ(map.instrument[3], 5);
    EXPECT_EQ(map.instrument[33], 9);
    // The file's first own timbre takes the first user slot, and a later line can use its name.
    EXPECT_EQ(map.instrument[80], midi::kFirstUserSlot);
    // Program 8 lies just past the range 0-7 and must keep its default.
    EXPECT_EQ(map.instrument[8], midi::default_instrument_map().instrument[8]);
    ASSERT_EQ(map.timbres.size(), 1u);
    EXPECT_EQ(map.timbres[0].registers[2], 0x0E);

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"program 128 piano\n", "my.map:1: bad program '128'"},
        {"\nprogram 7-3 piano\n", "my.map:2: bad program"},
        {"program 1 kazoo\n", "unknown instrument 'kazoo'"},
        {"program 1 32\n", "unknown instrument '32'"},
        {"timbre x 1 2 3\n", "11 register bytes"},
        {"timbre x 1 2 3 4 5 6 7 8 9 10 256\n", "'256' is not a number of 0..255"},
        {"timbre piano 1 2 3 4 5 6 7 8 9 10 11\n", "already named"},
        {"instrument 1 2\n", "unknown statement 'instrument'"},
    };
    // The map from the good file is reused. The blank first line in the second text shows that
    // empty lines count in the reported line number.
    for (const auto& b : bad) {
        EXPECT_FALSE(midi::parse_instrument_map(b.text, "my.map", map, error)) << b.text;
        EXPECT_NE(error.find(b.message), std::string::npos) << b.text << " -> " << error;
    }
}

}  // namespace
