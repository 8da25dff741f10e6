// The beat counter, WAIT_BEAT and the pulse effect.
#include "driver/music/builtin_bank.h"
#include "driver/engine/pulse_effect.h"
#include "engine_fixture.h"

namespace {

// Beats of `length` carries at global tempo 255, the accumulator at 0x80
// (so it carries on each of the next 128 steps).
void run_beats(uint8_t length, uint8_t count)
{
    engine.global_tempo = 255;
    beat.beat_length = length;
    beat.beat_countdown = length;
    beat.beat_count = count;
    beat.beat_phase = 0x80;
}

TEST_F(EngineTest, SetBeatCountsFromItsOwnStep)
{
    play(9, {cmd(op::SET_GLOBAL_TEMPO), 255, cmd(op::SET_BEAT), 8, cmd(op::HOLD), 200});
    EXPECT_EQ(beat.beat_length, 4);
    int step = 1;
    while (beat.beat_count == 0 && step < 10) {
        sequencer_step();
        ++step;
    }
    EXPECT_EQ(step, 4);
}

class SetBeatBelowTwo : public EngineTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(SetBeatBelowTwo, MakesBeatsOf256Carries)
{
    play(9, {cmd(op::SET_GLOBAL_TEMPO), 255, cmd(op::SET_BEAT), GetParam(), cmd(op::HOLD), 255});
    steps(255);  // 256 steps with the first: 255 carries (tempo 255)
    EXPECT_EQ(beat.beat_count, 0);
    sequencer_step();
    EXPECT_EQ(beat.beat_count, 1);
}

INSTANTIATE_TEST_SUITE_P(EngineTest, SetBeatBelowTwo, ::testing::Values(0, 1));

TEST_F(EngineTest, BeatCounterRunsWithoutMusic)
{
    engine.global_tempo = 0x80;
    beat.beat_length = 1;
    beat.beat_countdown = 1;
    beat.beat_phase = 0;
    steps(4);
    EXPECT_EQ(beat.beat_count, 2);
}

// The step in which WAIT_BEAT lets its channel go on, for a given count
// before the wait starts.
TEST_F(EngineTest, WaitBeatGoesOnAtARisingEdge)
{
    // One beat every two steps; count 3 when the wait begins, mask 2:
    // waits at 3, arms at 4, waits at 5, continues at 6.
    run_beats(2, 3);
    play(2, {cmd(op::WAIT_BEAT), 2, 0x44, 50});
    int steps_run = 0;
    while (ch(2).note != 0x44 && steps_run < 20) {
        EXPECT_LE(beat.beat_count, 6);
        sequencer_step();
        ++steps_run;
    }
    EXPECT_EQ(beat.beat_count, 6);
}

TEST_F(EngineTest, WaitBeatOneRightAfterSetBeat)
{
    play(9, {cmd(op::SET_GLOBAL_TEMPO), 255, cmd(op::SET_BEAT), 4, cmd(op::WAIT_BEAT), 1, 0x44, 50});
    EXPECT_EQ(beat.beat_armed, 1);
    while (beat.beat_count == 0)
        sequencer_step();
    EXPECT_EQ(ch(9).note, 0);
    sequencer_step();
    EXPECT_EQ(ch(9).note, 0x44);
    EXPECT_EQ(beat.beat_armed, 0);
}

TEST_F(EngineTest, TwoWaitingChannelsTakeSuccessiveEdges)
{
    run_beats(2, 0);
    add_song(1, 5, 4, {cmd(op::WAIT_BEAT), 1, 0x44, 200});
    add_song(2, 3, 4, {cmd(op::WAIT_BEAT), 1, 0x44, 200});
    enqueue_request(1);
    enqueue_request(2);
    sequencer_step();
    int first = -1, second = -1;
    for (int s = 1; s < 20 && second < 0; ++s) {
        sequencer_step();
        if (first < 0 && ch(5).note == 0x44)
            first = beat.beat_count;
        if (ch(3).note == 0x44)
            second = beat.beat_count;
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 3);
}

TEST_F(EngineTest, WaitingChannelRunsEffectsOnlyInStepsWithoutItsTick)
{
    play(2, {0x44, 0, cmd(op::SLIDE), 0xFF, 0, 0, cmd(op::SET_TEMPO), 0x80, cmd(op::WAIT_BEAT), 0, cmd(op::HOLD), 9});
    // The step of the WAIT_BEAT ran no slide.
    EXPECT_EQ(values_of(opl2::kFNumberLow + 2).size(), 1u);
    chip.clear();
    steps(4);
    EXPECT_EQ(values_of(opl2::kFNumberLow + 2).size(), 2u);  // the two steps without a tick
}

class PulseTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        period_ = place({3, 1, 2, 3, 4, 5, 6, 7});
        pitch_ = place({0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57});
        space_write16(static_cast<Position>(kBuiltinSongTablePos + 2 * 40), period_);
        space_write16(static_cast<Position>(kBuiltinSongTablePos + 2 * 41), pitch_);
    }
    Position period_ = 0, pitch_ = 0;
};

TEST_F(PulseTest, PulseOnModes)
{
    EXPECT_TRUE(play(9, {cmd(op::PULSE_ON), 1, 40, cmd(op::HOLD), 9}).empty());
    EXPECT_EQ(pulse.pulse_mode, 1);
    EXPECT_EQ(pulse.pulse_period_table, period_);
    EXPECT_EQ(pulse.pulse_pitch_table, pitch_);
    EXPECT_EQ(play(9, {cmd(op::PULSE_ON), 2, 40, cmd(op::HOLD), 9}), (Writes{{0xA0, 0x50}}));
    EXPECT_EQ(pulse.pulse_period, 3);
    EXPECT_TRUE(play(9, {cmd(op::PULSE_OFF), cmd(op::HOLD), 9}).empty());
    EXPECT_EQ(pulse.pulse_mode, 0);
}

// A pair k, k + 1 that does not lie inside the SongTable: nothing changes.
TEST_F(PulseTest, PulseOnBeyondTheTableDoesNothing)
{
    for (uint8_t k : {135, 200, 255}) {
        EXPECT_TRUE(play(9, {cmd(op::PULSE_ON), 2, k, cmd(op::HOLD), 9}).empty());
        EXPECT_EQ(pulse.pulse_mode, 0);
        EXPECT_EQ(pulse.pulse_period_table, 0);
    }
}

TEST_F(PulseTest, PulseSectionTogglesVoiceZeroKeyEveryPeriod)
{
    pulse.pulse_mode = 1;
    pulse.pulse_period = 3;
    pulse.pulse_countdown = 3;
    ch(0).freq_hi = 0x12;
    std::vector<int> toggles;
    for (int i = 1; i <= 12; ++i) {
        chip.clear();
        pulse_section();
        if (!writes().empty())
            toggles.push_back(i * 0x100 + writes()[0].value);
        EXPECT_LE(chip.size(), 1u);
    }
    EXPECT_EQ(toggles, (std::vector<int>{0x332, 0x612, 0x932, 0xC12}));
    pulse.pulse_mode = 0;  // off: frozen, voice keeps its key
    chip.clear();
    for (int i = 0; i < 10; ++i)
        pulse_section();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(ch(0).freq_hi, 0x12);
}

TEST_F(PulseTest, SetPulseIgnoresBit15AndActsWhileOff)
{
    play(9, {cmd(op::PULSE_ON), 0, 40, cmd(op::HOLD), 9});
    chip.clear();
    SetPulse(5);
    SetPulse(0x8005);
    EXPECT_EQ(writes(), (Writes{{0xA0, 0x55}, {0xA0, 0x55}}));
    EXPECT_EQ(pulse.pulse_period, 5);
    EXPECT_EQ(ch(0).freq_lo, 0);
}

// Before any PULSE_ON there are no tables: SetPulse does nothing.
TEST_F(PulseTest, SetPulseWithoutTablesDoesNothing)
{
    SetPulse(0);
    SetPulse(0x7FFF);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(pulse.pulse_period, 1);
}

TEST_F(PulseTest, StartSequenceNeverSwitchesThePulseOff)
{
    add_song(1, 0, 4, {cmd(op::HOLD), 9});
    pulse.pulse_mode = 1;
    play(9, {cmd(op::START_SEQUENCE), 1, cmd(op::HOLD), 9});
    EXPECT_EQ(ch(0).ticks_left, 9);
    EXPECT_EQ(pulse.pulse_mode, 1);
}

}  // namespace
