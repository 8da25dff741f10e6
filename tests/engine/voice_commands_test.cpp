// Instrument, level, pitch and depth-bit commands.
#include "driver/engine/effects.h"
#include "driver/music/builtin_bank.h"
#include "engine_fixture.h"

namespace {

TEST_F(EngineTest, TieNoteGlidesWithoutKeyChange)
{
    // Sounding note: the key bit stays set, no key-off.
    Writes w = play(1, {0x44, 0, cmd(op::TIE_NOTE), 0x47, 0, cmd(op::HOLD), 5});
    EXPECT_EQ(w, (Writes{{0xA1, 0x84}, {0xB1, 0x11}, {0xB1, 0x31}, {0xA1, 0xCE}, {0xB1, 0x31}}));
    // Released voice: stays silent at the new pitch; length ends the read.
    w = play(2, {cmd(op::TIE_NOTE), 0x47, 6});
    EXPECT_EQ(w, (Writes{{0xA2, 0xCE}, {0xB2, 0x11}}));
    EXPECT_EQ(ch(2).ticks_left, 6);
}

TEST_F(EngineTest, SetBendRepitchesAndZeroRestoresTheNote)
{
    Writes w = play(1, {0x40, 0, cmd(op::SET_BEND), 16, cmd(op::SET_BEND), 0, cmd(op::HOLD), 5});
    EXPECT_EQ(w, (Writes{{0xA1, 0x34}, {0xB1, 0x11}, {0xB1, 0x31}, {0xA1, 0x48}, {0xB1, 0x31}, {0xA1, 0x34},
                         {0xB1, 0x31}}));
    EXPECT_EQ(ch(1).note, 0x40);
    // On a released voice the bend keeps the key bit clear.
    w = play(2, {cmd(op::SET_BEND), 0xF0, cmd(op::HOLD), 5});
    EXPECT_EQ(w, (Writes{{0xA2, 0x23}, {0xB2, 0x01}}));  // note 0: 308 - 17 at block 0
}

TEST_F(EngineTest, RandomPitchWritesADeviationAndKeepsShadows)
{
    Writes w = play(1, {0x44, 0, cmd(op::RANDOM_PITCH), 0, 0, cmd(op::HOLD), 5});
    EXPECT_EQ(std::vector<RegisterWrite>(w.end() - 2, w.end()), (Writes{{0xA1, 0x84}, {0xB1, 0x31}}));
    // Mask 0x00FF: the second random value 0xE4DA gives 0xDA (mask 0 drew
    // one too); 0x1184 + 0xDA = 0x125E.
    w = play(2, {0x44, 0, cmd(op::RANDOM_PITCH), 0x00, 0xFF, cmd(op::HOLD), 5});
    EXPECT_EQ(std::vector<RegisterWrite>(w.end() - 2, w.end()), (Writes{{0xA2, 0x5E}, {0xB2, 0x32}}));
    EXPECT_EQ(ch(2).freq_lo, 0x84);
    EXPECT_EQ(ch(2).freq_hi, 0x31);
}

TEST_F(EngineTest, InstrumentAndLevelCommands)
{
    add_instrument(3, {1, 2, 0x00, 4, 5, 0x10, 0x20, 8, 9, 10, 11});
    // SET_LEVEL_OFFSET alone writes nothing; SET_INSTRUMENT then applies it.
    Writes w = play(2, {cmd(op::SET_LEVEL_OFFSET), 4, cmd(op::HOLD), 100});
    EXPECT_TRUE(w.empty());
    w = play(3, {cmd(op::SET_LEVEL_OFFSET), 4, cmd(op::SET_INSTRUMENT), 3, cmd(op::ADD_VOLUME), 0xFF,
                 cmd(op::SET_VOLUME), 2, cmd(op::HOLD), 1});
    EXPECT_EQ(w.size(), 13u);
    EXPECT_EQ(values_of(opl2::carrier_register(opl2::kLevel, 3)), (std::vector<uint8_t>{0x24, 0x23, 0x26}));  // carrier of voice 3
    EXPECT_EQ(values_of(opl2::modulator_register(opl2::kLevel, 3)), (std::vector<uint8_t>{0x10}));  // FM: modulator once, offsets ignored
}

// Instrument numbers above 31 (and empty entries) have no Instrument: the
// command leaves the voice and the record alone.
TEST_F(EngineTest, SetInstrumentWithoutAnEntryDoesNothing)
{
    add_instrument(31, {1, 2, 0x01, 4, 5, 6, 7, 8, 9, 10, 11});
    // Entry "32" would be the first bytes after the table.
    space_write16(static_cast<Position>(kInstrumentTablePos + 64), space_read16(static_cast<Position>(kInstrumentTablePos + 62)));
    for (uint8_t n : {0, 32, 200, 255})
        EXPECT_TRUE(play(1, {cmd(op::SET_INSTRUMENT), n, cmd(op::HOLD), 1}).empty()) << int(n);
    EXPECT_EQ(ch(1).additive, 0);
    EXPECT_EQ(play(1, {cmd(op::SET_INSTRUMENT), 31, cmd(op::HOLD), 1}).size(), 11u);
}

TEST_F(EngineTest, TrimFromTheConductorChangesAnotherVoiceAtOnce)
{
    add_instrument(0, {0, 0, 0x00, 0, 0, 0x00, 0x0A, 0, 0, 0, 0});
    add_song(1, 3, 4, {cmd(op::SET_INSTRUMENT), 0, 0x44, 50});
    request(1);
    add_song(2, 9, 4, {cmd(op::ADD_TRIM), 3, 6, cmd(op::ADD_TRIM), 3, 0xFE, cmd(op::HOLD), 20});
    request(2);
    EXPECT_EQ(writes(), (Writes{{0x4B, 0x10}, {0x4B, 0x0E}}));
    EXPECT_EQ(ch(3).volume_trim, 4);
    EXPECT_EQ(engine.current_channel, 0);
    // The trim survives a new start on channel 3.
    request(1);
    EXPECT_EQ(values_of(opl2::carrier_register(opl2::kLevel, 3)), (std::vector<uint8_t>{0x0E}));
    add_song(3, 9, 4, {cmd(op::SET_TRIM), 3, 1, cmd(op::HOLD), 20});
    request(3);
    EXPECT_EQ(values_of(opl2::carrier_register(opl2::kLevel, 3)), (std::vector<uint8_t>{0x0B}));
}

TEST_F(EngineTest, DepthBits)
{
    const Writes w = play(9, {cmd(op::DEEP_TREMOLO), 1, cmd(op::DEEP_VIBRATO), 3, cmd(op::DEEP_TREMOLO), 0,
                              cmd(op::HOLD), 1});
    EXPECT_EQ(w, (Writes{{opl2::kRhythmRegister, 0x80}, {opl2::kRhythmRegister, 0xC0}, {opl2::kRhythmRegister, 0x40}}));
    EXPECT_EQ(engine.depth_bits, 0x40);
}

TEST_F(EngineTest, EffectSwitches)
{
    const Position t = place({0});
    play(1, {cmd(op::VIBRATO), 1, 1, 1, 0, cmd(op::TABLE_MODULATION), 1, 0, 0x40, lo(t), hi(t), cmd(op::HOLD), 9});
    EXPECT_EQ(ch(1).pitch_effect, &vibrato_tick);
    EXPECT_EQ(ch(1).vibrato_count, 2);
    EXPECT_EQ(ch(1).vibrato_period, 2);
    play(2, {cmd(op::VIBRATO), 1, 1, 1, 0, cmd(op::SLIDE_OFF), cmd(op::TABLE_OFF), cmd(op::HOLD), 9});
    EXPECT_EQ(ch(2).pitch_effect, &no_effect);
    EXPECT_EQ(ch(2).table_effect, &no_effect);
}

}  // namespace
