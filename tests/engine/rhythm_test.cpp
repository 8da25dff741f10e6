// Rhythm set-up, drum hits, rhythm off and the drum levels.
#include "engine_fixture.h"

namespace {

class RhythmTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        add_instrument(1, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B});
        add_instrument(2, {0x21, 0x22, 0x23, 0x24, 0x25, 0x06, 0x0A, 0x28, 0x29, 0x2A, 0x2B});
        add_instrument(3, {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B});
    }
};

TEST_F(RhythmTest, SetupLoadsThreeVoicesAndFrequenciesWithoutTouching0xBD)
{
    const Writes w = play(9, {cmd(op::RHYTHM_SETUP), 1, 2, 3, 0xF6, 0x00, 0x0D, 0x60, 0x07, 0x00, cmd(op::HOLD), 50});
    ASSERT_EQ(w.size(), 39u);
    EXPECT_EQ(w[0], (RegisterWrite{0x30, 0x11}));   // voice 6 modulator
    EXPECT_EQ(w[11], (RegisterWrite{0x31, 0x21}));  // voice 7
    EXPECT_EQ(w[22], (RegisterWrite{0x32, 0x31}));  // voice 8
    EXPECT_EQ(std::vector<RegisterWrite>(w.begin() + 33, w.end()),
              (Writes{{0xB6, 0x26}, {0xA6, 0x00}, {0xB7, 0x0D}, {0xA7, 0x60}, {0xB8, 0x07}, {0xA8, 0x00}}));
    EXPECT_TRUE(values_of(opl2::kRhythmRegister).empty());
    EXPECT_EQ(ch(6).freq_hi, 0x26);
    EXPECT_EQ(engine.rhythm_bits, 0x20);
    EXPECT_EQ(drums.drum_instrument_level[bass_drum], 0x17);
    EXPECT_EQ(drums.drum_instrument_level[hi_hat], 0x06);
    EXPECT_EQ(drums.drum_instrument_level[snare_drum], 0x0A);
    EXPECT_EQ(drums.drum_instrument_level[tom_tom], 0x36);
    EXPECT_EQ(drums.drum_instrument_level[top_cymbal], 0x37);
    // The issuing record holds instrument 3's level bytes; current channel restored.
    EXPECT_EQ(ch(9).carrier_level, 0x37);
    EXPECT_EQ(ch(9).additive, 1);
    EXPECT_EQ(engine.current_channel, 0);
}

// An instrument number without an entry leaves that voice (and its drums'
// instrument levels) alone; the rest of the set-up happens.
TEST_F(RhythmTest, SetupSkipsVoicesWhoseInstrumentHasNoEntry)
{
    drums.drum_instrument_level[hi_hat] = 0x99;
    const Writes w = play(9, {cmd(op::RHYTHM_SETUP), 1, 40, 0xFF, 0x06, 0x00, 0x0D, 0x60, 0x07, 0x00, cmd(op::HOLD), 50});
    EXPECT_EQ(w.size(), 11u + 6u);
    EXPECT_EQ(drums.drum_instrument_level[hi_hat], 0x99);
    EXPECT_EQ(engine.rhythm_bits, 0x20);
}

TEST_F(RhythmTest, DrumHitsAndRhythmOff)
{
    engine.depth_bits = 0xC0;
    play(5, {cmd(op::RHYTHM_SETUP), 1, 2, 3, 6, 0, 0x0D, 0x60, 7, 0, cmd(op::DRUM_HIT), 0x10,
                              cmd(op::DRUM_HIT), 0x10, cmd(op::DRUM_HIT), 0x01, cmd(op::RHYTHM_OFF), cmd(op::HOLD), 9});
    EXPECT_EQ(values_of(opl2::kRhythmRegister), (std::vector<uint8_t>{0x20, 0xF0, 0x20, 0xF0, 0x30, 0xF1, 0xC0}));
    EXPECT_EQ(engine.rhythm_bits, 0);
}

TEST_F(RhythmTest, DrumHitKeepsIndexSelectedForBothValues)
{
    play(9, {cmd(op::DRUM_HIT), 0x08, cmd(op::HOLD), 9});
    EXPECT_EQ(chip.index_writes(), 1u);
    EXPECT_EQ(writes(), (Writes{{opl2::kRhythmRegister, 0x20}, {opl2::kRhythmRegister, 0x28}}));
}

TEST_F(RhythmTest, DepthWriteLeavesRhythmModeUntilNextHit)
{
    play(9, {cmd(op::DRUM_HIT), 0x01, cmd(op::DEEP_VIBRATO), 1, cmd(op::DRUM_HIT), 0x08, cmd(op::HOLD), 9});
    EXPECT_EQ(values_of(opl2::kRhythmRegister), (std::vector<uint8_t>{0x20, 0x21, 0x40, 0x21, 0x69}));
}

TEST_F(RhythmTest, DrumLevels)
{
    drums.drum_instrument_level[snare_drum] = 10;
    const struct { uint8_t opcode, value, written; } cases[] = {
        {op::SET_DRUM_OFFSET, 5, 15}, {op::SET_DRUM_LEVEL, 3, 18}, {op::ADD_DRUM_OFFSET, 0xFE, 16},
        {op::SET_DRUM_LEVEL, 60, 63}, {op::SET_DRUM_LEVEL, 0xF0, 63},  // 64 or more; below 0 wraps
    };
    for (const auto& c : cases) {
        const Writes w = play(9, {cmd(c.opcode), 0x08, c.value, cmd(op::HOLD), 9});
        EXPECT_EQ(w, (Writes{{0x54, c.written}})) << int(c.opcode) << " " << int(c.value);
    }
    const Writes all = play(9, {cmd(op::SET_DRUM_LEVEL), 0x1F, 0, cmd(op::HOLD), 9});
    ASSERT_EQ(all.size(), 5u);
    const uint8_t order[] = {0x51, 0x55, 0x52, 0x54, 0x53};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all[i].reg, order[i]);
}

TEST_F(RhythmTest, RestOnARhythmVoiceSendsNoKeyOff)
{
    engine.rhythm_bits = 0x20;
    EXPECT_TRUE(play(7, {cmd(op::REST), 4}).empty());
}

}  // namespace
