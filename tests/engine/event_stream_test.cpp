// The channel tick, the event reader and the command table's lengths.
#include <algorithm>
#include <iterator>

#include "driver/engine/command_set.h"
#include "driver/engine/command_table.h"
#include "driver/engine/effects.h"
#include "driver/engine/event_reader.h"
#include "engine_fixture.h"

namespace {

TEST_F(EngineTest, HalfTempoReadsNextEventFourStepsLaterAndRunsEffectsEveryStep)
{
    const Position table = place({0x10, 0x11});
    play(1, {cmd(op::SET_TEMPO), 0x80, cmd(op::TABLE_MODULATION), 0xFF, 1, 0x40, lo(table), hi(table),
             0x44, 2, 0x45, 2});
    EXPECT_EQ(ch(1).note, 0x44);
    // tempo_phase 0xFF after the start: +0x80 carries in steps 2 and 4.
    for (int step = 2; step <= 4; ++step) {
        chip.clear();
        sequencer_step();
        EXPECT_EQ(ch(1).note, step < 4 ? 0x44 : 0x45) << step;
        EXPECT_FALSE(values_of(opl2::modulator_register(opl2::kLevel, 1)).empty()) << "table effect in step " << step;
    }
}

TEST_F(EngineTest, ZeroLengthNoteChainsIntoTheSameStep)
{
    const Writes w = play(2, {0x44, 0, 0x47, 16});
    EXPECT_EQ(w, (Writes{{0xA2, 0x84}, {0xB2, 0x11}, {0xB2, 0x31}, {0xA2, 0xCE}, {0xB2, 0x31}, {0xB2, 0x31}}));
    EXPECT_EQ(ch(2).ticks_left, 16);
}

// Key-off points: the tick on which ticks_left (counting down) reaches
// release_at or cut_at.
struct KeyOffPoint {
    uint8_t gate, cut;
    int key_off_tick;
};
const KeyOffPoint kKeyOffPoints[] = {
    {0, 1, 15},    // the default cut: one tick before the next event
    {0, 0, -1},    // no gate, no cut: never
    {0, 255, -1},
    {4, 0, 8},     // gate 4 of 16: release_at 8
    {4, 8, 8},     // both on one tick: one key-off
};

class KeyOff : public EngineTest, public ::testing::WithParamInterface<KeyOffPoint> {};

TEST_P(KeyOff, ComesOnceOnTheTickOfTheGateOrTheCut)
{
    const KeyOffPoint& c = GetParam();
    play(3, {cmd(op::SET_GATE), c.gate, cmd(op::SET_CUT), c.cut, 0x44, 16, 0x44, 16});
    int key_offs = 0, tick_of_key_off = -1;
    for (int tick = 1; tick < 16; ++tick) {
        chip.clear();
        sequencer_step();
        if (values_of(opl2::kKeyBlock + 3) == std::vector<uint8_t>{0x11}) {
            ++key_offs;
            tick_of_key_off = tick;
        }
    }
    EXPECT_EQ(tick_of_key_off, c.key_off_tick) << int(c.gate) << "/" << int(c.cut);
    EXPECT_EQ(key_offs, c.key_off_tick < 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(EngineTest, KeyOff, ::testing::ValuesIn(kKeyOffPoints));

TEST_F(EngineTest, ControlChannelCountsNotesButWritesNothing)
{
    EXPECT_TRUE(play(9, {0x44, 3, 0x45, 3}).empty());
    steps(2);  // the cut_at tick: no key-off on channel 9
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(ch(9).ticks_left, 1);
    EXPECT_EQ(ch(9).freq_hi, 0x31);
}

TEST_F(EngineTest, VelocityByteWhileAShiftIsSet)
{
    play(0, {cmd(op::SET_VELOCITY_SHIFTS), 2, 0, 0x44, 0, 0x40, cmd(op::SET_VELOCITY_SHIFTS), 0, 0, 0x46, 5});
    EXPECT_EQ(ch(0).velocity, 0x40);
    EXPECT_EQ(ch(0).note, 0x46);
    EXPECT_EQ(ch(0).ticks_left, 5);
    // After the velocity note both levels are written, the modulator although FM.
    EXPECT_EQ(values_of(opl2::carrier_register(opl2::kLevel, 0)).size(), 1u);
    EXPECT_EQ(values_of(opl2::modulator_register(opl2::kLevel, 0)), std::vector<uint8_t>{0});
}

// Opcodes that stop the channel.
class StoppingOpcode : public EngineTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(StoppingOpcode, LeavesTheChannelIdleAndRunningNoEffects)
{
    const Writes w = play(4, {0x44, 0, cmd(op::SLIDE), 1, 0, 1, cmd(GetParam()), 0, 0x44, 5});
    EXPECT_EQ(ch(4).ticks_left, 0);
    EXPECT_EQ(ch(4).priority, 0);
    EXPECT_EQ(ch(4).stream_pos, 0);
    // note (3 writes), then stop_channel's key-off; no slide write.
    EXPECT_EQ(w.size(), 4u);
    EXPECT_EQ(w.back(), (RegisterWrite{0xB4, 0x11}));
}

INSTANTIATE_TEST_SUITE_P(EngineTest, StoppingOpcode, ::testing::Values(0x08, 0x0F, 0x14, 0x47, 0x4A, 0x70, 0x7F));

TEST_F(EngineTest, IdleChannelRunsNoEffects)
{
    ch(5).pitch_effect = slide_tick;
    ch(5).slide_rate = 0xFF;
    engine.music_active = 1;
    steps(3);
    EXPECT_TRUE(writes().empty());
}

// Every command's total length as the command set describes it: a command
// with zero operands followed by a note must play the note and leave
// stream_pos right after it. The commands that move the read or end it
// (LOOP, JUMP, CALL, RETURN, STOP, WAIT_BEAT) are left out.
std::vector<CommandDescription> commands_that_read_on()
{
    const uint8_t kMovesTheRead[] = {op::LOOP, op::JUMP, op::CALL, op::RETURN, op::STOP, op::WAIT_BEAT};
    std::vector<CommandDescription> commands;
    for (const CommandDescription& command : command_set::kCommands) {
        if (std::find(std::begin(kMovesTheRead), std::end(kMovesTheRead), command.opcode) == std::end(kMovesTheRead))
            commands.push_back(command);
    }
    return commands;
}

class Command : public EngineTest, public ::testing::WithParamInterface<CommandDescription> {};

TEST_P(Command, HasItsLength)
{
    const struct { uint8_t opcode, length; } l = {GetParam().opcode, command_length(GetParam())};
    EXPECT_EQ(command_table[l.opcode].length, l.length) << std::hex << int(l.opcode);
    // Operands 0x00 (a stray note 0x00 if the reader's length were
    // wrong), then the note 0x31 with length 7.
    const Position at = add_song(1, 1, 0, {cmd(l.opcode), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    data_space[at + 2 + l.length] = 0x31;
    data_space[at + 2 + l.length + 1] = 7;
    request(1);
    EXPECT_EQ(ch(1).note, 0x31) << std::hex << int(l.opcode);
    EXPECT_EQ(ch(1).stream_pos, at + 2 + l.length + 2) << std::hex << int(l.opcode);
}

INSTANTIATE_TEST_SUITE_P(EngineTest, Command, ::testing::ValuesIn(commands_that_read_on()));

// The opcodes without a command stop the channel.
TEST_F(EngineTest, OpcodesWithoutACommandStopTheChannel)
{
    unsigned stops = 0;
    for (unsigned opcode = 0; opcode < kOpcodeCount; ++opcode)
        if (command_table[opcode].run == command_table[op::STOP].run)
            ++stops;
    EXPECT_EQ(stops, kOpcodeCount - std::size(command_set::kCommands) + 1u);
}

TEST_F(EngineTest, ReadGuardStopsALoopThatTakesNoTime)
{
    // JUMP to itself: never takes time.
    const Position at = add_song(1, 2, 4, {0x44, 0, cmd(op::JUMP), 0, 0});
    data_space[at + 5] = lo(static_cast<Position>(at + 4));
    data_space[at + 6] = hi(static_cast<Position>(at + 4));
    add_song(2, 3, 4, {0x44, 5});
    enqueue_request(1);
    enqueue_request(2);
    sequencer_step();
    EXPECT_EQ(ch(2).ticks_left, 0);
    EXPECT_EQ(ch(2).stream_pos, 0);
    EXPECT_EQ(ch(3).ticks_left, 5);  // the other channels go on
}

TEST_F(EngineTest, ReadGuardLetsLegitimateChainsThrough)
{
    // A LOOP back to itself 256 times (count 0), then 255 (count 255), then
    // a body of ten zero-length events played 200 times, all in one step.
    const Position at = add_song(1, 2, 4, {cmd(op::SET_LOOP_COUNT), 0, cmd(op::LOOP), 0, 0,
                                           cmd(op::SET_LOOP_COUNT), 255, cmd(op::LOOP), 0, 0,
                                           cmd(op::SET_LOOP_COUNT), 200,
                                           cmd(op::NOP), cmd(op::NOP), cmd(op::NOP), cmd(op::NOP), cmd(op::NOP),
                                           cmd(op::NOP), cmd(op::NOP), cmd(op::NOP), 0x44, 0,
                                           cmd(op::LOOP), 0, 0, 0x45, 9});
    const Position loop1 = static_cast<Position>(at + 4), loop2 = static_cast<Position>(at + 9);
    const Position body = static_cast<Position>(at + 14);
    data_space[loop1 + 1] = lo(loop1);
    data_space[loop1 + 2] = hi(loop1);
    data_space[loop2 + 1] = lo(loop2);
    data_space[loop2 + 2] = hi(loop2);
    data_space[at + 25] = lo(body);
    data_space[at + 26] = hi(body);
    request(1);
    EXPECT_EQ(ch(2).note, 0x45);
    EXPECT_EQ(ch(2).ticks_left, 9);
    EXPECT_EQ(values_of(opl2::kFNumberLow + 2).size(), 201u);
}

}  // namespace
