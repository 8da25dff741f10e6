// int 33h as the game sees it: the pass-on below C000h, the register
// conventions of the table, the short functions and the waits.
#include "driver_fixture.h"

namespace driver_test {
namespace {

constexpr FarPtr kHooker{0x0100, 0x7000};

class FunctionTable : public Driver {
protected:
    void SetUp() override
    {
        Driver::SetUp();
        install();
    }
    void play_song1_until_voices_run()
    {
        call(0xC002, 1);
        interrupts(48);
        ASSERT_TRUE(any_voice_channel_active());
    }
};

TEST_F(FunctionTable, CallsBelowC000hReachThePreviousHandlerUntouched)
{
    for (uint16_t flags : {uint16_t{0x0202}, uint16_t{0x0203}, uint16_t{0x0AD7}}) {
        SCOPED_TRACE(flags);
        platform::restore_flags(flags);
        const size_t n = host::mouse_calls().size();
        Registers sent{0xBFFF, 0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0x6789, 0x789A, 0x89AB, 0};
        Registers r = sent;
        platform::software_interrupt(0x33, r);
        ASSERT_EQ(host::mouse_calls().size(), n + 1);
        Registers seen = host::mouse_calls().back().regs;
        sent.flags = flags;
        EXPECT_EQ(std::memcmp(&seen, &sent, sizeof sent), 0);
        EXPECT_EQ(std::memcmp(&r, &sent, sizeof sent), 0);
        EXPECT_EQ(platform::save_flags(), flags);
    }
    // Function 0000h goes there too; C000h and above never do.
    call(0x0000);
    const size_t n = host::mouse_calls().size();
    for (uint32_t ax : {0xC00Au, 0xC00Fu, 0xC022u, 0xC023u, 0xFFFFu})
        call(static_cast<uint16_t>(ax));
    EXPECT_EQ(host::mouse_calls().size(), n);
}

TEST_F(FunctionTable, RegisterFunctionsGiveBackEveryRegisterButAx)
{
    // Every slot that neither waits nor removes the driver.
    const uint16_t waits_or_removal[] = {0xC001, 0xC003, 0xC005, 0xC006, 0xC007, 0xC008,
                                         0xC009, 0xC00D, 0xC010, 0xC019};
    platform::restore_flags(0x0203);
    for (uint16_t ax = 0xC000; ax <= 0xC023; ++ax) {
        if (std::find(std::begin(waits_or_removal), std::end(waits_or_removal), ax) != std::end(waits_or_removal))
            continue;
        SCOPED_TRACE(ax);
        const Registers r = call(ax, 0, 0);
        EXPECT_EQ(r.bx, 0x3333);
        EXPECT_EQ(r.cx, 0);
        EXPECT_EQ(r.dx, 0);
        EXPECT_EQ(r.si, 0x4444);
        EXPECT_EQ(r.di, 0x5555);
        EXPECT_EQ(r.bp, 0x6666);
        EXPECT_EQ(r.ds, 0x7777);
        EXPECT_EQ(r.es, 0x8888);
        EXPECT_EQ(r.flags, 0x0203);
        EXPECT_EQ(platform::save_flags(), 0x0203);
    }
}

TEST_F(FunctionTable, ResultsInAx)
{
    struct Case {
        uint16_t ax, cx, want;
    } cases[] = {
        {0xC00F, 0, 0x0045},  // InstallCheck
        {0xC00A, 0, 0x000A},  // NoOperation: the slot number
        {0xC002, 0, 0x0002},  // QueueSong: no result, the slot number
        {0xC023, 0, 0xC023},  // beyond the table: nothing happens
        {0xC01D, 9, 0},       // GetChannelTicks of an idle channel
        {0xC01F, 1, kBuiltinSongTablePos},
        {0xC01F, 4, kBuiltinSongTablePos},
        {0xC022, 0, kBuiltinSongTablePos},  // SelectBank 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ax);
        EXPECT_EQ(call(c.ax, c.cx).ax, c.want);
    }
    EXPECT_EQ(call(0xC01F, 0).ax, driver_psp + 0x10);  // the data space's segment
}

TEST_F(FunctionTable, StepSequencerAndRequestSongRunAtOnce)
{
    call(0xC01B, 0x0101);  // RequestSong: only the low byte counts
    EXPECT_EQ(request_queue.slot[request_queue.queue_tail], 1);
    call(0xC01A);  // StepSequencer
    EXPECT_EQ(request_queue.queue_head, request_queue.queue_tail);
    // The conductor on channel 9 has started the voices in the same step.
    EXPECT_NE(channel_table[0].ticks_left, 0);
    EXPECT_EQ(call(0xC01D, 0x0300).ax, channel_table[0].ticks_left);  // GetChannelTicks: low byte 0
}

TEST_F(FunctionTable, WaitAnyChannelActive)
{
    // Nothing plays and nothing is requested: it does not return.
    const host::SimTime t0 = host::now();
    host::set_deadline(t0 + host::kMasterHz);
    EXPECT_FALSE(host::run_to_deadline([&] { call(0xC006); }));
    EXPECT_GE(host::now(), t0 + host::kMasterHz);
    host::set_deadline(host::kNoDeadline);
    platform::restore_flags(0x0202);

    // QueueSongAndWaitStart returns once the conductor has started a voice.
    Registers r = call(0xC003, 1);
    EXPECT_LE(r.ax, 8);
    EXPECT_NE(channel_table[r.ax].ticks_left, 0);
    EXPECT_EQ(r.cx, 1);
    EXPECT_EQ(platform::save_flags() & platform::kInterruptFlag, platform::kInterruptFlag);

    // With music playing it returns without waiting.
    interrupts(24);
    const host::SimTime t1 = host::now();
    r = call(0xC003, 1);
    EXPECT_LT(host::now() - t1, kInterruptPeriod);

    // Channel 9 alone does not end the wait.
    call(0xC019);  // stopped: channels stand still
    for (int c = 0; c < 9; ++c)
        channel_table[c].ticks_left = 0;
    channel_table[9].ticks_left = 4;
    host::set_deadline(host::now() + host::kMasterHz / 10);
    EXPECT_FALSE(host::run_to_deadline([&] { call(0xC006); }));
    host::set_deadline(host::kNoDeadline);

    // The first active channel in the order 8 down to 0.
    channel_table[2].ticks_left = 3;
    channel_table[5].ticks_left = 1;
    EXPECT_EQ(call(0xC006).ax, 5);
}

TEST_F(FunctionTable, WaitAllChannelsIdleIgnoresTheControlChannel)
{
    play_song1_until_voices_run();
    call(0xC011);  // PlaySong0: stop all music
    const Registers r = call(0xC007);
    EXPECT_EQ(r.ax, 0);
    EXPECT_FALSE(any_voice_channel_active());

    call(0xC019);
    channel_table[9].ticks_left = 5;  // only the control channel runs
    const host::SimTime t0 = host::now();
    EXPECT_EQ(call(0xC007).ax, 0);
    EXPECT_LT(host::now() - t0, kInterruptPeriod);
}

TEST_F(FunctionTable, WaitsRestoreTheCallersInterruptFlag)
{
    play_song1_until_voices_run();
    platform::disable_interrupts();
    call(0xC006);
    EXPECT_EQ(platform::save_flags() & platform::kInterruptFlag, 0);
}

TEST_F(FunctionTable, PlaySong0GoesThroughTheWholeChain)
{
    // A program that hooked int 33h after the driver.
    std::vector<Registers> seen;
    const FarPtr driver = platform::dos_get_vector(0x33);
    host::place_code(kHooker, [&](Registers& r) {
        seen.push_back(r);
        return driver;
    });
    platform::dos_set_vector(0x33, kHooker);
    const Registers r = call(0xC011, 0x1234);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].ax, 0xC011);
    EXPECT_EQ(seen[1].ax, 0xC002);
    EXPECT_EQ(seen[1].cx, 0);
    EXPECT_EQ(seen[1].bx, 0x3333);
    EXPECT_EQ(r.cx, 0x1234);
    EXPECT_EQ(request_queue.slot[request_queue.queue_tail], 0);
    EXPECT_NE(request_queue.queue_head, request_queue.queue_tail);
}

TEST_F(FunctionTable, ShortcutsQueueTheirSongs)
{
    struct Case {
        uint16_t ax;
        uint8_t song;
    } cases[] = {{0xC012, 1}, {0xC014, 4}, {0xC015, 5}, {0xC016, 6}, {0xC017, 7}, {0xC002, 9}};
    call(0xC019);  // no steps: the queue keeps what is put in
    call(0xC018);
    call(0xC019);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ax);
        const uint8_t at = request_queue.queue_head;
        call(c.ax, 9);
        EXPECT_EQ(request_queue.slot[at], c.song);
    }
}

}  // namespace
}  // namespace driver_test
