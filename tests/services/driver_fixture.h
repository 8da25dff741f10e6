// A booted simulated PC with sounddrv started from the shell, and a game
// that calls int 33h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

#include "chip/opl2_register_map.h"
#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/music/builtin_bank.h"
#include "driver/services/function_table.h"
#include "driver/services/resident.h"
#include "driver/services/timer_service.h"
#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/host/pc_machine.h"
#include "platform/host/previous_owners.h"
#include "platform/host/recording_card.h"
#include "platform/platform.h"

namespace driver_test {

using platform::FarPtr;
using platform::Registers;

// The simulated time between two timer interrupts at the music rate: the timer's divisor times the
// simulation's ticks per timer clock.
constexpr host::SimTime kInterruptPeriod = kMusicDivisor * host::kTicksPerPitClock;

// SetUp only boots the machine. A test calls install() for a resident driver, or start() to give a
// command tail and judge the result itself.
class Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::boot_machine();
        host::set_port61(0x31);  // speaker gate left on
        // Taken before any program is started, as the state to compare with once the driver has
        // gone.
        arena_at_boot = host::arena().blocks();
    }
    // The deadline belongs to the host and not to this object, so one set by a test would carry
    // over into the next.
    void TearDown() override { host::set_deadline(host::kNoDeadline); }

    host::ProgramResult start(const std::string& tail) { return host::run_program(sounddrv_main, tail); }

    void install()
    {
        const host::ProgramResult r = start("");
        ASSERT_TRUE(r.resident);
        driver_psp = r.psp;
    }

    // int 33h from the game, with distinct values in the other registers.
    Registers call(uint16_t ax, uint16_t cx = 0x1111, uint16_t dx = 0x2222)
    {
        // The registers come back as the interrupt left them, so a test can tell which ones the
        // driver changed.
        Registers r{ax, 0x3333, cx, dx, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0};
        platform::software_interrupt(0x33, r);
        return r;
    }

    // Lets the game idle until `n` more timer interrupts have been taken.
    void interrupts(uint64_t n)
    {
        // Quarter-period steps end the wait soon after the nth interrupt at the music rate. With a
        // faster timer one step can take in several.
        const uint64_t target = host::timer_interrupts() + n;
        while (host::timer_interrupts() < target)
            host::run_until(host::now() + kInterruptPeriod / 4);
    }

    bool voices_silent() const
    {
        // Both operators of a voice must be at the silent level. The mask leaves out the other
        // bits that share the register.
        for (uint8_t o : opl2::kOperatorOffset) {
            if ((host::recording_card().reg(opl2::kLevel + o) & opl2::kTotalLevelField) != opl2::kTotalLevelSilent ||
                (host::recording_card().reg(opl2::kLevel + opl2::kCarrierOffset + o) & opl2::kTotalLevelField) !=
                    opl2::kTotalLevelSilent)
                return false;
        }
        return true;
    }

    bool any_voice_channel_active() const
    {
        // Looks at channels 0 to 8 only; one is active while it has ticks left.
        for (int c = 0; c < 9; ++c) {
            if (channel_table[c].ticks_left)
                return true;
        }
        return false;
    }

    std::vector<host::MemoryBlock> arena_at_boot;
    // Stays 0 until install() succeeds.
    uint16_t driver_psp = 0;
};

}  // namespace driver_test
