// Vibrato, slide, table modulation and the random generator.
#include "driver/engine/effects.h"
#include "driver/engine/random.h"
#include "driver/engine/voice.h"
#include "engine_fixture.h"

namespace {

// Ticks the channel effects and reads the result from the frequency shadow of channel 1 and from
// the recorder. The helpers pack and unpack that shadow: freq_hi holds the key bit 0x20, the block
// in bits 2 to 4 and the top two F-number bits, so F-number 0x200 in block 4 is stored as 0x32,
// 0x00. F-numbers must stay below 0x400 or they spill into the block. Vibrato is ticked by direct
// calls, slide both directly and through a Sequence, and table modulation through sequencer steps.
class EffectTest : public ChannelTest<1> {
protected:
    void set_frequency(uint16_t fnumber, uint8_t block, uint8_t key = 0x20)
    {
        r().freq_lo = static_cast<uint8_t>(fnumber);
        r().freq_hi = static_cast<uint8_t>(key | (block << 2) | (fnumber >> 8));
    }
    uint16_t fnumber() const { return static_cast<uint16_t>(((channel_table[1].freq_hi & 3) << 8) | channel_table[1].freq_lo); }
    uint8_t block() const { return (channel_table[1].freq_hi >> 2) & 7; }
};

TEST_F(EffectTest, VibratoIsATriangleAroundTheNote)
{
    // VIBRATO rate 0xFF, depth shift 2, half swing 2, delay 0; then a
    // key-on at F-number 0x200, so vibrato_step = 0x200 >> 7 = 4.
    play(1, {cmd(op::VIBRATO), 0xFF, 2, 2, 0, cmd(op::HOLD), 200});
    // Must come before key_on, which derives the vibrato step from the F-number in the shadow.
    set_frequency(0x200, 4);
    key_on(r());
    r().vibrato_phase = 0x80;  // rate 0xFF then carries on each of the next 128 steps
    std::vector<uint16_t> seen;
    for (int i = 0; i < 9; ++i) {
        vibrato_tick(r());
        seen.push_back(fnumber());
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x204, 0x208, 0x204, 0x200, 0x1FC, 0x1F8, 0x1FC, 0x200, 0x204}));
    EXPECT_EQ(block(), 4);
    EXPECT_EQ(r().freq_hi & 0x20, 0x20);
}

TEST_F(EffectTest, VibratoRateAndDelay)
{
    r().vibrato_count = 100;
    r().vibrato_step = 1;
    set_frequency(0x100, 2);
    r().vibrato_rate = 0;
    for (int i = 0; i < 300; ++i)
        vibrato_tick(r());
    EXPECT_TRUE(writes().empty());
    r().vibrato_rate = 0xFF;
    r().vibrato_phase = 0;
    for (int i = 0; i < 256; ++i)
        vibrato_tick(r());
    // From phase 0 the first addition of 0xFF does not carry, the other 255 do, and each carry
    // writes both frequency registers.
    EXPECT_EQ(chip.size(), 2u * 255);
    chip.clear();
    r().vibrato_phase = 0x80;
    // At phase 0x80 each of these ticks would carry, so the silence comes from the wait alone; the
    // eleventh tick is the first to move.
    r().vibrato_wait = 10;
    for (int i = 0; i < 10; ++i)
        vibrato_tick(r());
    EXPECT_TRUE(writes().empty());
    vibrato_tick(r());
    EXPECT_EQ(chip.size(), 2u);
}

TEST_F(EffectTest, SlideCrossesBlocks)
{
    // Going up, 0x2C0 + 0x20 = 0x2E0 is halved to 0x170 one block higher; going down, 0x1A0 - 0x20
    // = 0x180 is doubled to 0x300 one block lower.
    const struct { uint16_t fnumber; uint8_t block; int16_t step; uint16_t new_fnumber; uint8_t new_block; } cases[] = {
        {0x2C0, 3, 0x20, 0x170, 4},
        {0x1A0, 4, -0x20, 0x300, 3},
        {0x100, 2, 0x10, 0x110, 2},
        {0x2C0, 7, 0x20, 0x170, 0},   // block wraps 7 -> 0
        {0x1A0, 0, -0x20, 0x300, 7},  // and 0 -> 7
        {0x300, 2, 0, 0x180, 3},      // step 0: same pitch, one block up
    };
    for (const auto& c : cases) {
        set_frequency(c.fnumber, c.block);
        r().slide_step = c.step;
        r().slide_rate = 1;
        // One below the carry, so rate 1 steps on the very first tick.
        r().slide_phase = 0xFF;
        chip.clear();
        slide_tick(r());
        EXPECT_EQ(fnumber(), c.new_fnumber) << std::hex << c.fnumber;
        EXPECT_EQ(block(), c.new_block) << std::hex << c.fnumber;
        EXPECT_EQ(r().freq_hi & 0x20, 0x20);
        EXPECT_EQ(writes(), (Writes{{0xA1, r().freq_lo}, {0xB1, r().freq_hi}}));
    }
}

TEST_F(EffectTest, SlideCommandStepsInTheSameStep)
{
    play(1, {0x44, 0, cmd(op::SLIDE), 0x01, 0x00, 0x10, cmd(op::HOLD), 50});
    EXPECT_EQ(fnumber(), 0x184 + 0x10);
    EXPECT_EQ(r().slide_step, 0x10);
    // The step operand is signed, high byte first: 0xFF, 0xF0 is -0x10.
    play(2, {cmd(op::SLIDE), 1, 0xFF, 0xF0, cmd(op::HOLD), 50});
    EXPECT_EQ(ch(2).slide_step, -0x10);
}

TEST_F(EffectTest, TableModulationIndexes)
{
    // The index drops by one before each write and reloads the length once bit 7 is set. So 0x90
    // never leaves its start (0x8F reloads), while 128 moves on to 127.
    const struct { uint8_t length; std::vector<uint8_t> indexes; } cases[] = {
        {3, {2, 1, 0, 3, 2, 1, 0, 3}},
        {0, {0, 0, 0}},
        {0x90, {0x90, 0x90, 0x90}},
        {128, {127, 126}},
    };
    std::vector<uint8_t> table(256);
    // Each entry holds its own index, so the level values written show which indexes were read.
    for (unsigned i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i);
    const Position at = 0x3000;
    for (unsigned i = 0; i < 256; ++i)
        data_space[at + i] = table[i];
    for (const auto& c : cases) {
        chip.clear();
        play(1, {cmd(op::TABLE_MODULATION), 0x80, c.length, 0x40, lo(at), hi(at), cmd(op::HOLD), 200});
        // rate 0x80 from phase 0x80: the first carry is in this same step.
        for (size_t i = 1; i < 2 * c.indexes.size(); ++i)
            sequencer_step();
        EXPECT_EQ(values_of(opl2::modulator_register(opl2::kLevel, 1)), c.indexes) << int(c.length);
    }
}

TEST_F(EngineTest, NextRandom)
{
    // These values follow from the seed 0x1234 that reset_engine sets in SetUp.
    EXPECT_EQ(next_random(), 0x948F);
    EXPECT_EQ(next_random(), 0xE4DA);
}

}  // namespace
