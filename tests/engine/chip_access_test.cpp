// Register access, the channel-to-register rule, silence_voice and reset.
#include "driver/engine/opl_port.h"
#include "driver/engine/voice_registers.h"
#include "engine_fixture.h"

namespace {

// Drives the register-level routines directly and compares what reaches the recorder that the
// fixture installs as opl_port. The checks go from a single write with its settles, through the
// level clamp and the silencing of one voice, to resets of the engine, of one channel and of the
// load state. Write lists are compared whole, so order counts as much as content. The reset checks
// first dirty the shared records, because SetUp has already reset them and an untouched field
// would pass by itself.
TEST_F(EngineTest, WriteRegisterIsIndexSettleDataSettle)
{
    write_register(0xB3, 0x2A);
    EXPECT_EQ(writes(), (Writes{{0xB3, 0x2A}}));
    EXPECT_EQ(chip.index_writes(), 1u);
    EXPECT_EQ(chip.short_settles(), 1u);
    EXPECT_EQ(chip.long_settles(), 1u);
}

TEST(ChipAccess, DefaultSettlesReadTheStatusPort)
{
    // Overrides only the port accesses, so the settles under test are the base class's own.
    struct CountingPort final : OplPort {
        void write_index(uint8_t) override {}
        void write_data(uint8_t) override {}
        uint8_t read_status() override { return static_cast<uint8_t>(++reads); }
        int reads = 0;
    } port;
    port.short_settle();
    EXPECT_EQ(port.reads, 4);
    port.long_settle();
    // The counter runs on from the short settle: 4 + 23 = 27.
    EXPECT_EQ(port.reads, 27);
}

TEST(ChipAccess, ClampLevel)
{
    // The clamp has to work on the full 16-bit value: 300 cut to a byte would be 44 and pass as in
    // range.
    const struct { int16_t in; uint8_t out; } cases[] = {
        {-1, 0}, {0, 0}, {63, 63}, {64, 63}, {300, 63}, {-300, 0}, {32767, 63}, {-32768, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(clamp_level(c.in), c.out) << c.in;
}

TEST_F(EngineTest, SilenceVoiceWritesEnvelopesThenKeyOffAndOn)
{
    silence_voice(7);
    EXPECT_EQ(writes(), (Writes{{0x71, 0xFF}, {0x74, 0xFF}, {0x91, 0xFF}, {0x94, 0xFF}, {0xB7, 0x00}, {0xB7, 0x20}}));
}

TEST_F(EngineTest, SilenceVoiceWritesNothingForControlChannelOrRhythmVoices)
{
    silence_voice(9);
    // With the rhythm bit 0x20 set, voices 6 to 8 belong to the percussion and must not be
    // touched.
    engine.rhythm_bits = 0x20;
    for (uint8_t c = 6; c <= 9; ++c)
        silence_voice(c);
    EXPECT_TRUE(writes().empty());
    silence_voice(5);  // melodic voices are not affected by rhythm mode
    EXPECT_EQ(chip.size(), 6u);
}

TEST_F(EngineTest, ResetEngineQuietsChipAndResetsEveryRecord)
{
    for (uint8_t c = 0; c < kChannelCount; ++c) {
        ch(c).ticks_left = 5;
        ch(c).tempo = 3;
        ch(c).volume_trim = 7;
    }
    engine.music_active = 1;
    engine.random_state = 1;
    engine.rhythm_bits = 0x21;
    engine.depth_bits = 0xC0;
    engine.global_tempo = 9;
    pulse.pulse_mode = 1;
    beat.beat_count = 4;
    chip.clear();
    reset_engine();

    Writes expected{{opl2::kTestRegister, opl2::kWaveformSelectEnable}, {opl2::kNoteSelect, 0x00}, {opl2::kRhythmRegister, 0x00}};
    // Highest voice first, modulator before carrier. The index is signed so that the loop can end
    // at -1.
    for (int v = opl2::kVoiceCount - 1; v >= 0; --v) {
        expected.push_back({opl2::modulator_register(opl2::kLevel, static_cast<uint8_t>(v)), opl2::kTotalLevelSilent});
        expected.push_back({opl2::carrier_register(opl2::kLevel, static_cast<uint8_t>(v)), opl2::kTotalLevelSilent});
    }
    EXPECT_EQ(writes(), expected);
    for (uint8_t c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(ch(c).ticks_left, 0);
        EXPECT_EQ(ch(c).tempo, 0xFF);
        EXPECT_EQ(ch(c).volume_trim, 7);
    }
    EXPECT_EQ(engine.music_active, 0);
    EXPECT_EQ(engine.random_state, 0x1234);
    EXPECT_EQ(pulse.pulse_mode, 0);
    // Kept: the 0xBD shadows, global tempo, the beat counter.
    EXPECT_EQ(engine.rhythm_bits, 0x21);
    EXPECT_EQ(engine.depth_bits, 0xC0);
    EXPECT_EQ(engine.global_tempo, 9);
    EXPECT_EQ(beat.beat_count, 4);
}

TEST_F(EngineTest, ResetChannelKeepsTrimAndSetsResetValues)
{
    Channel& r = ch(3);
    r.volume_trim = 10;
    r.priority = 5;
    r.cut_at = 9;
    r.bend = 4;
    r.call_stack[3] = 0x1234;
    r.pitch_effect = nullptr;
    reset_channel(r);
    EXPECT_EQ(r.volume_trim, 10);
    EXPECT_EQ(r.tempo, 0xFF);
    EXPECT_EQ(r.cut_at, 1);
    EXPECT_EQ(r.priority, 0);
    EXPECT_EQ(r.bend, 0);
    EXPECT_EQ(r.call_stack[3], 0);
    EXPECT_EQ(r.pitch_effect, &no_effect);
    EXPECT_EQ(r.table_effect, &no_effect);
}

TEST_F(EngineTest, RestoreLoadStateGivesLoadValues)
{
    engine.global_tempo = 5;
    beat.beat_phase = 0;
    pulse.pulse_period = 9;
    ch(2).tempo = 1;
    // Unlike reset_engine, this also clears the global tempo, and it leaves channel tempo at 0
    // instead of 0xFF. SetUp therefore runs it first and reset_engine after it.
    restore_load_state();
    EXPECT_EQ(engine.global_tempo, 0);
    EXPECT_EQ(beat.beat_phase, 0xFF);
    EXPECT_EQ(pulse.pulse_period, 1);
    EXPECT_EQ(pulse.pulse_countdown, 1);
    EXPECT_EQ(ch(2).tempo, 0);
    EXPECT_EQ(ch(2).pitch_effect, &no_effect);
}

}  // namespace
