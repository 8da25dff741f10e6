// The simulated PC: timer, interrupt controller, vectors, flags, the card
// and the previous owners of int 08h and int 33h.
#include "chip/opl2_register_map.h"
#include "platform/host/pc_machine.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/host/pit.h"
#include "platform/host/previous_owners.h"
#include "platform/host/recording_card.h"
#include "platform/host/register_write_watch.h"
#include "platform/platform.h"

using namespace platform;
using host::SimTime;

namespace {

constexpr FarPtr kTestHandler{0x0100, 0x7000};
constexpr SimTime kSecond = host::kMasterHz;

void program_pit(uint16_t divisor)
{
    out_port(0x43, 0x36);
    out_port(0x40, static_cast<uint8_t>(divisor));
    out_port(0x40, static_cast<uint8_t>(divisor >> 8));
}

uint16_t read_latched_count()
{
    out_port(0x43, 0x00);
    const uint8_t low = in_port(0x40);
    return static_cast<uint16_t>(low | in_port(0x40) << 8);
}

class Machine : public ::testing::Test {
protected:
    void SetUp() override { host::boot_machine(); }
    // A timer handler that counts and acknowledges (or not).
    void hook_timer(bool send_eoi)
    {
        host::place_code(kTestHandler, [this, send_eoi](Registers&) {
            ++interrupts;
            if (send_eoi)
                out_port(0x20, 0x20);
            return FarPtr{};
        });
        dos_set_vector(0x08, kTestHandler);
    }
    int interrupts = 0;
};

TEST_F(Machine, BootLeavesTheBiosRateAndItsClockCountingTicks)
{
    EXPECT_EQ(host::pit_divisor(), 65536u);
    EXPECT_EQ(dos_get_vector(0x08), host::kBiosClockAddress);
    EXPECT_EQ(dos_get_vector(0x33), host::kMouseDriverAddress);
    EXPECT_EQ(dos_get_vector(0x21), host::kBareIretAddress);
    host::run_until(10 * kSecond);
    // 1,193,182 / 65536 = 18.2065 Hz.
    EXPECT_EQ(host::bios_ticks(), 182u);
    EXPECT_EQ(host::bios_clock_calls(), 182u);
    EXPECT_FALSE(host::irq0_in_service());  // the BIOS acknowledged each one
}

TEST_F(Machine, TimerInterruptsComeAtTheProgrammedRate)
{
    hook_timer(true);
    program_pit(1365);
    EXPECT_EQ(host::pit_divisor(), 1365u);
    const SimTime start = host::now();
    host::run_until(start + kSecond);
    EXPECT_EQ(interrupts, 874);  // 874.126 Hz
    program_pit(0);
    EXPECT_EQ(host::pit_divisor(), 65536u);
    interrupts = 0;
    host::run_until(host::now() + kSecond);
    EXPECT_EQ(interrupts, 18);
}

TEST_F(Machine, ControlByteStopsTheChannelUntilTheDivisorIsComplete)
{
    hook_timer(true);
    out_port(0x43, 0x36);
    out_port(0x40, 0x55);
    host::run_until(host::now() + kSecond / 2);
    EXPECT_EQ(interrupts, 0);
    EXPECT_FALSE(host::pit_counting());
    out_port(0x40, 0x05);
    EXPECT_TRUE(host::pit_counting());
    host::run_until(host::now() + kSecond / 2);
    EXPECT_EQ(interrupts, 437);
}

TEST_F(Machine, NoFurtherTimerInterruptBeforeTheEndOfInterrupt)
{
    hook_timer(false);
    program_pit(1365);
    host::run_until(host::now() + kSecond / 10);
    EXPECT_EQ(interrupts, 1);
    EXPECT_TRUE(host::irq0_in_service());
    out_port(0x20, 0x20);  // the pending one comes at once, then nothing more
    EXPECT_EQ(interrupts, 2);
    host::run_until(host::now() + kSecond / 10);
    EXPECT_EQ(interrupts, 2);
}

TEST_F(Machine, InterruptFlagHoldsTimerInterruptsBack)
{
    hook_timer(true);
    program_pit(1365);
    disable_interrupts();
    EXPECT_EQ(save_flags() & kInterruptFlag, 0);
    for (int i = 0; i < 10000; ++i)
        io_pause();  // about 11 ms of port accesses
    EXPECT_EQ(interrupts, 0);
    enable_interrupts();  // one edge was kept pending; the others were lost
    EXPECT_EQ(interrupts, 1);
    disable_interrupts();
    const uint16_t off = save_flags();
    for (int i = 0; i < 2000; ++i)
        io_pause();
    restore_flags(static_cast<uint16_t>(off | kInterruptFlag));
    EXPECT_EQ(interrupts, 2);
}

TEST_F(Machine, LatchedCountGoesDownByTwoPerInputClockInModeThree)
{
    program_pit(0);
    const uint16_t first = read_latched_count();
    // Reading costs time too: measure across a known idle span.
    disable_interrupts();
    const SimTime t0 = host::now();
    for (int i = 0; i < 300; ++i)
        io_pause();
    const uint16_t second = read_latched_count();
    const SimTime clocks = (host::now() - t0) / host::kTicksPerPitClock;
    const uint16_t went_down = static_cast<uint16_t>(first - second);
    EXPECT_NEAR(went_down, 2 * clocks, 8);
    EXPECT_EQ(went_down % 2, 0);

    // The latch holds its value while time passes, until both bytes are read.
    out_port(0x43, 0x00);
    for (int i = 0; i < 100; ++i)
        io_pause();
    const uint16_t held = static_cast<uint16_t>(in_port(0x40) | in_port(0x40) << 8);
    host::Pit pit;
    pit.power_on(0);
    EXPECT_EQ(pit.count_at(0), 0);  // 65536 reads as 0
    EXPECT_EQ(pit.count_at(3), 65534);
    EXPECT_NE(held, read_latched_count());
}

TEST_F(Machine, Port61KeepsWhatIsWritten)
{
    host::set_port61(0x33);
    EXPECT_EQ(in_port(0x61), 0x33);
    out_port(0x61, static_cast<uint8_t>(in_port(0x61) & ~1));
    EXPECT_EQ(host::port61(), 0x32);
}

TEST_F(Machine, VectorsLiveInTheTableAtAddressZero)
{
    dos_set_vector(0x08, {0x1234, 0xABCD});
    EXPECT_EQ(far_read8({0x20, 0}), 0x34);
    EXPECT_EQ(far_read8({0x21, 0}), 0x12);
    EXPECT_EQ(far_read8({0x22, 0}), 0xCD);
    EXPECT_EQ(far_read8({0x23, 0}), 0xAB);
    write_vector_table(0x33, {0x0001, 0x0002});
    EXPECT_EQ(dos_get_vector(0x33), (FarPtr{0x0001, 0x0002}));
}

TEST_F(Machine, SoftwareInterruptRunsTheChainWithInterruptsOffAndReturnsTheFlags)
{
    // A hooker at 7000:0100 in front of the mouse driver.
    uint16_t flags_inside = 0xFFFF;
    host::place_code(kTestHandler, [&](Registers& r) {
        flags_inside = save_flags();
        r.bx = 0x1111;
        return host::kMouseDriverAddress;
    });
    dos_set_vector(0x33, kTestHandler);
    restore_flags(0x0202 | kCarryFlag);
    Registers r{};
    r.ax = 0x0003;
    r.cx = 7;
    software_interrupt(0x33, r);
    EXPECT_EQ(flags_inside & kInterruptFlag, 0);
    EXPECT_EQ(save_flags(), 0x0202 | kCarryFlag);
    ASSERT_EQ(host::mouse_calls().size(), 1u);
    EXPECT_EQ(host::mouse_calls()[0].regs.ax, 0x0003);
    EXPECT_EQ(host::mouse_calls()[0].regs.bx, 0x1111);
    EXPECT_EQ(host::mouse_calls()[0].regs.cx, 7);
    EXPECT_EQ(host::mouse_calls()[0].regs.flags, 0x0202 | kCarryFlag);
    // An address with no code acts as a bare return and is counted.
    dos_set_vector(0x60, {0x0000, 0x9999});
    software_interrupt(0x60, r);
    EXPECT_EQ(host::stray_calls(), 1u);
    // A handler that jumps to itself is cut off, not followed for ever.
    host::place_code(kTestHandler, [](Registers&) { return kTestHandler; });
    dos_set_vector(0x61, kTestHandler);
    software_interrupt(0x61, r);
    EXPECT_EQ(host::stray_calls(), 2u);
}

TEST_F(Machine, TimerInterruptLogShowsHandlersAndWhoAcknowledged)
{
    host::set_interrupt_logging(true);
    // Passes on to the BIOS clock every second interrupt.
    int n = 0;
    host::place_code(kTestHandler, [&](Registers& r) {
        r.si = 0xBEEF;  // the interrupted program must not see this...
        r.si = host::cpu().si;  // ...so it is put back
        if (++n % 2 == 0)
            return host::kBiosClockAddress;
        out_port(0x20, 0x20);
        return FarPtr{};
    });
    dos_set_vector(0x08, kTestHandler);
    program_pit(1365);
    host::run_until(host::now() + kSecond / 100);
    const auto& log = host::interrupt_log();
    ASSERT_GE(log.size(), 8u);
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        const bool passed = (i + 1) % 2 == 0;
        EXPECT_EQ(log[i].handlers.size(), passed ? 2u : 1u);
        EXPECT_EQ(log[i].eoi_from, passed ? host::kBiosClockAddress : kTestHandler);
        EXPECT_FALSE(log[i].registers_changed);
    }
}

TEST_F(Machine, RecordingCardAnswersTheTimerTestAndCanBeAbsent)
{
    auto write_reg = [](uint8_t r, uint8_t v) {
        out_port(opl2::kIndexPort, r);
        out_port(opl2::kDataPort, v);
    };
    auto test_card = [&] {
        write_reg(opl2::kTimerControl, 0x60);
        write_reg(opl2::kTimerControl, 0x80);
        const uint8_t first = in_port(opl2::kStatusPort);
        write_reg(opl2::kTimer1Count, 0xFF);
        write_reg(opl2::kTimerControl, 0x21);
        for (int i = 0; i < 100; ++i)
            io_pause();  // about 110 microseconds
        const uint8_t second = in_port(opl2::kStatusPort);
        write_reg(opl2::kTimerControl, 0x60);
        write_reg(opl2::kTimerControl, 0x80);
        return std::pair{first, second};
    };
    auto [first, second] = test_card();
    EXPECT_EQ(first & opl2::kStatusFlags, 0x00);
    EXPECT_EQ(second & opl2::kStatusFlags, 0xC0);
    EXPECT_EQ(in_port(opl2::kStatusPort) & opl2::kStatusFlags, 0x00);  // flags reset
    EXPECT_EQ(host::recording_card().reg(opl2::kTimer1Count), 0xFF);
    ASSERT_GE(host::register_writes().size(), 6u);
    EXPECT_EQ(host::register_writes()[0].reg, opl2::kTimerControl);
    EXPECT_EQ(host::register_writes()[0].value, 0x60);

    // Timer 1 masked: no flag at the overflow.
    write_reg(opl2::kTimerControl, 0x41);
    for (int i = 0; i < 100; ++i)
        io_pause();
    EXPECT_EQ(in_port(opl2::kStatusPort) & opl2::kStatusFlags, 0x00);

    host::set_card_present(false);
    std::tie(first, second) = test_card();
    EXPECT_EQ(first, 0xFF);
    EXPECT_EQ(second, 0xFF);
}

TEST_F(Machine, ProgramsTerminateOrStayResident)
{
    const auto before = host::arena().blocks();
    host::ProgramResult r = host::run_program([] { dos_terminate(3); }, " hello");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_FALSE(r.resident);
    EXPECT_EQ(host::arena().blocks(), before);
    EXPECT_EQ(dos_get_psp(), host::shell_psp());

    static uint16_t data_seg, psp;
    r = host::run_program(
        [] {
            psp = dos_get_psp();
            data_seg = data_segment();
            dos_stay_resident(0, 100);
        },
        "");
    EXPECT_TRUE(r.resident);
    EXPECT_EQ(data_seg, psp + 0x10);
    ASSERT_NE(host::arena().find(psp), nullptr);
    EXPECT_EQ(host::arena().find(psp)->paragraphs, 100);
    const host::Process* p = host::find_process(psp);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(host::arena().find(p->environment)->owner, psp);
    EXPECT_EQ(dos_get_psp(), host::shell_psp());

    // A program that returns from its entry terminates with code 0.
    r = host::run_program([] {}, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.resident);
}

TEST_F(Machine, WaitsEndAtTheDeadline)
{
    host::set_deadline(host::now() + kSecond / 1000);
    EXPECT_FALSE(host::run_to_deadline([] {
        for (;;)
            poll_pause();
    }));
    // A run that ends by itself is not stopped.
    EXPECT_TRUE(host::run_to_deadline([] {}));

    // Stopped inside placed code: the stopped routine no longer runs.
    const FarPtr waiter{0x0000, 0x7000};
    host::place_code(waiter, [](Registers&) {
        for (;;)
            poll_pause();
        return FarPtr{};
    });
    platform::write_vector_table(0x60, waiter);
    EXPECT_FALSE(host::run_to_deadline([] {
        Registers regs{};
        platform::software_interrupt(0x60, regs);
    }));
    EXPECT_TRUE(host::running_code().is_null());
    EXPECT_EQ(host::running_data_segment(), 0);

    // An exception of the routine comes out of the call.
    EXPECT_THROW(host::run_to_deadline([] { throw std::runtime_error("x"); }), std::runtime_error);
    host::set_deadline(host::kNoDeadline);
}

}  // namespace
