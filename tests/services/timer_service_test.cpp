// The timer service on the simulated PC: the rate, the steps, the pass-on
// to the BIOS clock, stop and restart.
#include <functional>

#include "chip/opl2_register_map.h"
#include "driver/services/driver_functions.h"
#include "driver_fixture.h"

namespace driver_test {
namespace {

class TimerService : public Driver {
protected:
    void SetUp() override
    {
        Driver::SetUp();
        // Port accesses take no time here, so that no step outlasts the
        // interrupt period and every interrupt comes on its own.
        host::boot_machine({.port_cost = 0});
        host::set_port61(0x31);
        host::set_interrupt_logging(true);
        install();
        music_entry = platform::dos_get_vector(0x08);
        ASSERT_EQ(host::interrupt_log().size(), 0u);
    }
    // One interrupt with a request pending; true when a step drained it.
    bool interrupt_runs_step()
    {
        if (request_queue.queue_head == request_queue.queue_tail)
            enqueue_request(0);
        interrupts(1);
        return request_queue.queue_head == request_queue.queue_tail;
    }
    FarPtr music_entry;
};

TEST_F(TimerService, StepsEveryTwelfthInterruptAndPassesEveryFortyEighthOn)
{
    EXPECT_EQ(host::pit_divisor(), 1365u);
    EXPECT_EQ(host::pit_mode(), 3);
    EXPECT_NE(music_entry, host::kBiosClockAddress);
    EXPECT_EQ(timer_service.previous_timer_vector, host::kBiosClockAddress);
    for (int k = 1; k <= 192; ++k) {
        SCOPED_TRACE(k);
        const bool step = interrupt_runs_step();
        const host::InterruptRecord& r = host::interrupt_log().back();
        EXPECT_EQ(step, k % 12 == 0);
        ASSERT_FALSE(r.handlers.empty());
        EXPECT_EQ(r.handlers[0], music_entry);
        EXPECT_FALSE(r.registers_changed);
        if (k % 48 == 0) {
            ASSERT_EQ(r.handlers.size(), 2u);
            EXPECT_EQ(r.handlers[1], host::kBiosClockAddress);
            EXPECT_EQ(r.eoi_from, host::kBiosClockAddress);  // not the driver's
        } else {
            EXPECT_EQ(r.handlers.size(), 1u);
            EXPECT_EQ(r.eoi_from, music_entry);
        }
    }
    EXPECT_EQ(host::bios_clock_calls(), 4u);
}

TEST_F(TimerService, BiosClockKeepsAbout18TicksASecond)
{
    const uint32_t before = host::bios_ticks();
    host::run_until(host::now() + 10 * host::kMasterHz);
    // 874.126 / 48 = 18.211 Hz.
    EXPECT_EQ(host::bios_ticks() - before, 182u);
}

TEST_F(TimerService, DividersSurviveStopAndRestart)
{
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(interrupt_runs_step());
    call(0xC019);  // StopTimer
    EXPECT_EQ(host::pit_divisor(), 65536u);
    host::run_until(host::now() + host::kMasterHz / 5);  // the BIOS clock's interrupts only
    call(0xC018);  // StartTimer
    EXPECT_EQ(host::pit_divisor(), 1365u);
    EXPECT_EQ(timer_service.step_divider, 7);
    EXPECT_EQ(timer_service.clock_divider, 43);
    for (int k = 6; k <= 48; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(interrupt_runs_step(), k % 12 == 0);
    }
    EXPECT_EQ(host::interrupt_log().back().eoi_from, host::kBiosClockAddress);
}

TEST_F(TimerService, RequestsBeforeStartTimerAreDiscarded)
{
    call(0xC019);
    call(0xC002, 1);  // QueueSong 1: no step runs to take it
    EXPECT_NE(request_queue.queue_head, request_queue.queue_tail);
    call(0xC018);
    EXPECT_EQ(request_queue.queue_head, 0);
    EXPECT_EQ(request_queue.queue_tail, 0);
    interrupts(48);
    EXPECT_FALSE(any_voice_channel_active());
    EXPECT_EQ(channel_table[9].ticks_left, 0);
}

TEST_F(TimerService, StopTimerRestoresRateAndVectorAndSilencesTheChip)
{
    EXPECT_EQ(host::port61(), 0x30);  // gate bit cleared at the start, the rest kept
    call(0xC002, 1);
    interrupts(12 * 40);
    ASSERT_TRUE(any_voice_channel_active());
    ASSERT_FALSE(voices_silent());
    call(0xC019);
    EXPECT_EQ(host::pit_divisor(), 65536u);
    EXPECT_EQ(platform::dos_get_vector(0x08), host::kBiosClockAddress);
    EXPECT_TRUE(voices_silent());
    EXPECT_FALSE(any_voice_channel_active());
    EXPECT_EQ(host::port61() & 1, 0);
    // A second stop leaves int 08h alone; a second start does not hook twice.
    call(0xC019);
    EXPECT_EQ(platform::dos_get_vector(0x08), host::kBiosClockAddress);
    call(0xC018);
    call(0xC018);
    EXPECT_EQ(timer_service.previous_timer_vector, host::kBiosClockAddress);
    interrupts(100);
    EXPECT_EQ(host::stray_calls(), 0u);
}

// The hardware accesses of a start and a stop, in order, with the state of
// the interrupt flag and of int 08h at each.
class TimerOrder : public Driver {
protected:
    struct Access {
        host::PortAccess port;
        bool interrupts_on;
        bool driver_owns_timer;  // int 08h is no longer the BIOS clock's
    };
    std::vector<Access> accesses_during(const std::function<void()>& work)
    {
        std::vector<Access> seen;
        host::set_port_observer([&](const host::PortAccess& a) {
            seen.push_back({a, (host::flags() & platform::kInterruptFlag) != 0,
                            platform::dos_get_vector(0x08) != host::kBiosClockAddress});
        });
        work();
        host::set_port_observer({});
        return seen;
    }
    // Positions of the accesses that are not the card's.
    static std::vector<size_t> hardware(const std::vector<Access>& seen)
    {
        std::vector<size_t> at;
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].port.port != opl2::kIndexPort && seen[i].port.port != opl2::kDataPort)
                at.push_back(i);
        return at;
    }
};

TEST_F(TimerOrder, StartAndStopProgramTheHardwareInOrder)
{
    install();
    call(0xC019);

    // Start, called as Install calls it, with interrupts on: vector, chip
    // reset, PIT with pauses, port 0x61, all with interrupts off.
    platform::enable_interrupts();
    std::vector<Access> seen = accesses_during(StartTimer);
    EXPECT_NE(platform::save_flags() & platform::kInterruptFlag, 0);
    std::vector<size_t> hw = hardware(seen);
    ASSERT_EQ(hw.size(), 5u);
    const struct {
        uint16_t port;
        uint8_t value;
        bool write;
    } start[] = {{0x43, 0x36, true}, {0x40, 0x55, true}, {0x40, 0x05, true}, {0x61, 0, false}, {0x61, 0x30, true}};
    for (size_t k = 0; k < hw.size(); ++k) {
        SCOPED_TRACE(k);
        const host::PortAccess& a = seen[hw[k]].port;
        EXPECT_EQ(a.port, start[k].port);
        EXPECT_EQ(a.write, start[k].write);
        if (a.write) {
            EXPECT_EQ(a.value, start[k].value);
        }
    }
    EXPECT_GT(hw[0], 0u);  // the chip was reset first...
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_FALSE(seen[i].interrupts_on);
        EXPECT_TRUE(seen[i].driver_owns_timer);  // ...with the vector already set
    }
    // An I/O pause after each PIT write: more than one bus access apart.
    const host::SimTime access = host::MachineConfig{}.port_cost;
    EXPECT_GE(seen[hw[1]].port.time - seen[hw[0]].port.time, 2 * access);
    EXPECT_GE(seen[hw[2]].port.time - seen[hw[1]].port.time, 2 * access);

    // Stop, called through int 33h (interrupts off): vector back, chip reset
    // with interrupts on again, then the PIT; port 0x61 untouched.
    seen = accesses_during([this] { call(0xC019); });
    hw = hardware(seen);
    ASSERT_EQ(hw.size(), 3u);
    EXPECT_EQ(seen[hw[0]].port.port, 0x43);
    EXPECT_EQ(seen[hw[0]].port.value, 0x36);
    for (size_t k : {size_t{1}, size_t{2}}) {
        EXPECT_EQ(seen[hw[k]].port.port, 0x40);
        EXPECT_EQ(seen[hw[k]].port.value, 0x00);
    }
    EXPECT_GT(hw[0], 0u);
    for (size_t i = 0; i < hw[0]; ++i) {
        EXPECT_TRUE(seen[i].interrupts_on);
        EXPECT_FALSE(seen[i].driver_owns_timer);
    }
}

}  // namespace
}  // namespace driver_test
