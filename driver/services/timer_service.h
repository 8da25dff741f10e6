// The timer service: while the driver is resident, PIT channel 0 runs at
// divisor 1365 (874.126 Hz) and music_timer_handler owns int 08h. Every
// 12th interrupt runs a sequencer step; every 48th is passed on to the
// handler that owned int 08h before (the BIOS clock), which therefore still
// sees about 18.2 interrupts a second.
#pragma once

#include <cstdint>

#include "driver/samples/pit_timer.h"
#include "platform/platform.h"

constexpr uint16_t kMusicDivisor = 0x0555;  // 1365
constexpr uint8_t kStepInterval = 12;
constexpr uint8_t kClockInterval = 48;

struct TimerService {
    platform::FarPtr previous_timer_vector;  // int 08h as StartTimer found it
    uint8_t step_divider;                     // interrupts left to the next step
    uint8_t clock_divider;                    // interrupts left to the next pass-on
    uint8_t running;                          // 1 between StartTimer and StopTimer
};

constexpr TimerService kTimerServiceAtLoad = {{0, 0}, kStepInterval, kClockInterval, 0};

extern TimerService timer_service;

// The int 08h routine: pulse section, step, pass-on or end-of-interrupt.
platform::FarPtr music_timer_handler(platform::Registers& regs);
