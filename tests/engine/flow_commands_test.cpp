// Loops, calls, stops, other channels, timed commands and tempo.
#include "engine_fixture.h"

namespace {

// Patches the 16-bit address operand at `at` (low byte first).
void set_address(Position at, Position target) { space_write16(at, target); }

// (loop count, times the body plays)
class LoopCount : public EngineTest, public ::testing::WithParamInterface<std::pair<uint8_t, unsigned>> {};

TEST_P(LoopCount, LoopPlaysTheBodyCountTimes)
{
    const auto [count, plays] = GetParam();
    // The header takes two bytes, so the note sits at at + 4 and LOOP's address operand at at + 7.
    const Position at =
        add_song(1, 2, 0, {cmd(op::SET_LOOP_COUNT), count, 0x44, 0, cmd(op::LOOP), 0, 0, 0x45, 5});
    set_address(static_cast<Position>(at + 7), static_cast<Position>(at + 4));
    request(1);
    // Each note writes the low F-number register once, so its writes count the notes; the extra
    // one is the closing 0x45. Count 0 plays the body 256 times, as the counter is a byte.
    EXPECT_EQ(values_of(opl2::kFNumberLow + 2).size(), plays + 1);
    EXPECT_EQ(ch(2).note, 0x45);
}

INSTANTIATE_TEST_SUITE_P(EngineTest, LoopCount,
                         ::testing::Values(std::pair<uint8_t, unsigned>{3, 3}, std::pair<uint8_t, unsigned>{1, 1},
                                           std::pair<uint8_t, unsigned>{0, 256}));

TEST_F(EngineTest, CallsNestFourDeepAndReturnAfterTheCall)
{
    // sub(k) = CALL sub(k+1); note k; RETURN. sub(4) is a note and a RETURN.
    Position subs[5];
    subs[4] = place({0x04, 0, cmd(op::RETURN)});
    // Built from the innermost outwards, because each CALL needs the position of a subroutine
    // already placed.
    for (int k = 3; k >= 1; --k) {
        subs[k] = place({cmd(op::CALL), 0, 0, static_cast<uint8_t>(k), 0, cmd(op::RETURN)});
        set_address(static_cast<Position>(subs[k] + 1), subs[k + 1]);
    }
    const Position at = add_song(1, 2, 0, {cmd(op::CALL), 0, 0, 0x30, 5});
    // This call is the first level; sub(1) to sub(3) add three more, which fills the call stack
    // exactly.
    set_address(static_cast<Position>(at + 3), subs[1]);
    request(1);
    EXPECT_EQ(ch(2).note, 0x30);
    EXPECT_EQ(ch(2).call_depth, 0);
    EXPECT_EQ(ch(2).ticks_left, 5);
    EXPECT_EQ(values_of(opl2::kFNumberLow + 2).size(), 5u);  // notes 4, 3, 2, 1, then 0x30
}

TEST_F(EngineTest, FifthCallAndReturnWithoutCallStopTheChannel)
{
    // A CALL to itself: four are taken, the fifth stops the channel.
    const Position at = add_song(1, 2, 4, {cmd(op::CALL), 0, 0});
    set_address(static_cast<Position>(at + 3), static_cast<Position>(at + 2));
    request(1);
    EXPECT_EQ(ch(2).ticks_left, 0);
    // Stopping clears the priority but leaves the depth as it was, so it still shows that four
    // calls were taken.
    EXPECT_EQ(ch(2).call_depth, 4);
    EXPECT_EQ(ch(2).priority, 0);

    add_song(2, 3, 4, {0x44, 0, cmd(op::RETURN), 0x45, 5});
    request(2);
    EXPECT_EQ(ch(3).ticks_left, 0);
    // The note after RETURN was never read.
    EXPECT_EQ(ch(3).note, 0x44);
}

TEST_F(EngineTest, StartSequenceRules)
{
    add_song(1, 3, 4, {cmd(op::HOLD), 50});
    add_song(2, 3, 2, {cmd(op::HOLD), 60});
    add_song(3, 3, 4, {cmd(op::HOLD), 70});
    // The first operand, 0xFF, must not keep the command after it from being read.
    add_song(5, 9, 4, {cmd(op::START_SEQUENCE), 0xFF, cmd(op::START_SEQUENCE), 1, cmd(op::HOLD), 99});
    add_song(6, 9, 4, {cmd(op::START_SEQUENCE), 2, cmd(op::HOLD), 99});
    add_song(7, 9, 4, {cmd(op::START_SEQUENCE), 3, cmd(op::HOLD), 99});
    request(5);
    EXPECT_EQ(ch(3).ticks_left, 50);  // started and read in the same step
    request(6);
    // Song 2 is turned away, and channel 3 just counts down by the one step that request runs.
    EXPECT_EQ(ch(3).ticks_left, 49);  // lower priority: nothing
    request(7);
    EXPECT_EQ(ch(3).ticks_left, 70);  // equal priority restarts it
}

TEST_F(EngineTest, ConductorStartsVoicesTwoToEightInOneStep)
{
    for (uint8_t c = 2; c <= 8; ++c)
        add_song(static_cast<uint8_t>(10 + c), c, 4, {static_cast<uint8_t>(0x40 + c), 8});
    add_song(1, 9, 4, {cmd(op::START_SEQUENCE), 12, cmd(op::START_SEQUENCE), 13, cmd(op::START_SEQUENCE), 14,
                       cmd(op::START_SEQUENCE), 15, cmd(op::START_SEQUENCE), 16, cmd(op::START_SEQUENCE), 17,
                       cmd(op::START_SEQUENCE), 18, cmd(op::HOLD), 0xFF});
    request(1);
    // A full 8 means the note was read in this step: channel 9 runs before the lower channels, so
    // the voices it starts still get their turn.
    for (uint8_t c = 2; c <= 8; ++c)
        EXPECT_EQ(ch(c).ticks_left, 8) << int(c);
}

TEST_F(EngineTest, StartSequenceFromALowerChannelBeginsInTheNextStep)
{
    add_song(2, 7, 4, {0x44, 8});
    add_song(1, 3, 4, {cmd(op::START_SEQUENCE), 2, cmd(op::HOLD), 50});
    request(1);
    // A start leaves ticks_left at 1. Channel 7 had its turn before channel 3 started it, so the
    // countdown to the first event waits for the next step.
    EXPECT_EQ(ch(7).ticks_left, 1);
    sequencer_step();
    EXPECT_EQ(ch(7).ticks_left, 8);
}

TEST_F(EngineTest, StartSequenceOnItsOwnChannelResetsButReadsOn)
{
    add_song(2, 4, 4, {0x50, 8});
    // The reader keeps its own place in the running Sequence, so note 0x44 plays and the 0x50 of
    // song 2 does not.
    add_song(1, 4, 4, {cmd(op::SET_TEMPO), 7, cmd(op::START_SEQUENCE), 2, 0x44, 20});
    request(1);
    EXPECT_EQ(ch(4).note, 0x44);
    EXPECT_EQ(ch(4).tempo, 0xFF);  // the record was reset
    EXPECT_EQ(ch(4).ticks_left, 20);
}

TEST_F(EngineTest, StopChannelLeavesTheNoteSilenceChannelMutes)
{
    add_song(1, 0, 4, {0x44, 100});
    add_song(2, 9, 4, {cmd(op::STOP_CHANNEL), 0, cmd(op::HOLD), 9});
    add_song(3, 9, 4, {cmd(op::SILENCE_CHANNEL), 0, cmd(op::HOLD), 9});
    request(1);
    // Trim and pulse mode are set to values that only SILENCE_CHANNEL is expected to clear.
    ch(0).volume_trim = 5;
    pulse.pulse_mode = 1;
    request(2);
    // No key-off is written when another channel issues STOP_CHANNEL, so the note goes on
    // sounding.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(ch(0).ticks_left, 0);
    EXPECT_EQ(ch(0).stream_pos, 0);
    EXPECT_EQ(pulse.pulse_mode, 1);

    // Makes the stopped channel look busy again, so that the zeros checked below are the work of
    // SILENCE_CHANNEL.
    ch(0).ticks_left = 3;
    ch(0).priority = 4;
    request(3);
    // For voice 0: connection register cleared, carrier level at full attenuation, fastest decay
    // of the envelope, then key-off.
    EXPECT_EQ(writes(), (Writes{{0xC0, 0x00}, {0x43, 0x3F}, {0x83, 0xFF}, {0xB0, 0x00}}));
    EXPECT_EQ(ch(0).ticks_left, 0);
    EXPECT_EQ(ch(0).priority, 0);
    EXPECT_EQ(ch(0).volume_trim, 0);
    // The chip received 0x00 for this register, yet the shadow still has its key bit 0x20 set.
    EXPECT_EQ(ch(0).freq_hi, 0x31);  // shadow unchanged
    EXPECT_EQ(pulse.pulse_mode, 0);
    EXPECT_EQ(engine.current_channel, 0);
}

// Channel numbers above 9 name no channel: STOP_CHANNEL, SILENCE_CHANNEL,
// SET_TRIM and ADD_TRIM do nothing, and the read goes on.
class ChannelAboveNine : public EngineTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(ChannelAboveNine, CommandsNamingItDoNothing)
{
    const uint8_t n = GetParam();
    // The closing note shows that the operands of all four commands were consumed. Channel 9
    // writes nothing for its own notes, so any write would come from a command.
    const Writes w = play(9, {cmd(op::STOP_CHANNEL), n, cmd(op::SILENCE_CHANNEL), n, cmd(op::SET_TRIM), n, 5,
                              cmd(op::ADD_TRIM), n, 5, 0x44, 3});
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(ch(9).ticks_left, 3);
    EXPECT_EQ(engine.current_channel, 0);
}

INSTANTIATE_TEST_SUITE_P(EngineTest, ChannelAboveNine, ::testing::Values(10, 0x80, 0xFF));

TEST_F(EngineTest, TimedCommands)
{
    // REST 0: key-off, and the next note keys on in the same step.
    Writes w = play(1, {0x44, 0, cmd(op::REST), 0, 0x44, 4});
    // A note is three writes: low F-number, 0x11 with the key bit clear, then 0x31 with it set.
    // The single 0x11 in the middle belongs to REST.
    EXPECT_EQ(w, (Writes{{0xA1, 0x84}, {0xB1, 0x11}, {0xB1, 0x31}, {0xB1, 0x11}, {0xA1, 0x84}, {0xB1, 0x11},
                         {0xB1, 0x31}}));
    // HOLD 0 and REKEY 0 continue; HOLD 5 takes 5 ticks with the voice untouched.
    w = play(2, {0x44, 0, cmd(op::HOLD), 0, cmd(op::REKEY), 0, cmd(op::HOLD), 5});
    // The last 0x31 is REKEY, which sets the key bit without clearing it first; neither HOLD
    // writes anything.
    EXPECT_EQ(w, (Writes{{0xA2, 0x84}, {0xB2, 0x11}, {0xB2, 0x31}, {0xB2, 0x31}}));
    EXPECT_EQ(ch(2).ticks_left, 5);
    chip.clear();
    // Brings ticks_left from 5 to 2, still short of the default cut_at of 1.
    steps(3);
    EXPECT_TRUE(values_of(opl2::kKeyBlock + 2).empty());
}

struct TempoSum {
    uint8_t tempo, add, result;
};
// The addend is a signed byte: 5 + 0xF6 is 5 - 10 = -5 and becomes 1, and 250 + 10 = 260 becomes
// 255. Only a negative sum is raised to 1; 5 + 0xFB is exactly 0 and stays 0.
const TempoSum kTempoSums[] = {
    {250, 10, 255}, {5, 0xF6, 1}, {5, 0xFB, 0}, {100, 27, 127}, {200, 0x9C, 100}, {0, 0x80, 1}, {9, 0, 9}};

class AddTempo : public EngineTest, public ::testing::WithParamInterface<TempoSum> {};

TEST_P(AddTempo, AddsWithinOneTo255)
{
    const TempoSum& c = GetParam();
    play(1, {cmd(op::SET_TEMPO), c.tempo, cmd(op::ADD_TEMPO), c.add, cmd(op::HOLD), 9});
    EXPECT_EQ(ch(1).tempo, c.result) << int(c.tempo) << " + " << int(c.add);
}

INSTANTIATE_TEST_SUITE_P(EngineTest, AddTempo, ::testing::ValuesIn(kTempoSums));

TEST_F(EngineTest, TempoCommandsAndFollowTempo)
{
    play(1, {cmd(op::SET_GLOBAL_TEMPO), 0x40, cmd(op::TAKE_GLOBAL_TEMPO), cmd(op::HOLD), 9});
    EXPECT_EQ(ch(1).tempo, 0x40);
    play(2, {cmd(op::SET_FOLLOW_TEMPO), 1, cmd(op::HOLD), 9});
    // Changed behind the commands' back: channel 2 follows it at the next step, while channel 1
    // took its copy once and keeps it.
    engine.global_tempo = 0x22;
    sequencer_step();
    EXPECT_EQ(ch(2).tempo, 0x22);
    EXPECT_EQ(ch(1).tempo, 0x40);
}

TEST_F(EngineTest, WriteRegisterUsesTheRegisterAsItStands)
{
    EXPECT_EQ(play(9, {cmd(op::WRITE_REGISTER), opl2::kRhythmRegister, 0x3F, cmd(op::NOP), cmd(op::HOLD), 1}),
              (Writes{{opl2::kRhythmRegister, 0x3F}}));
    // The value goes straight to the chip; the shadow of the rhythm register is not updated.
    EXPECT_EQ(engine.rhythm_bits, 0);
}

}  // namespace
