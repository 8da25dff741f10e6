// Sample playback: digitized sound through voice 0 of the FM chip, one
// level per timer interrupt.
//
// While a sample plays, sample_timer_handler owns int 08h in place of the
// music handler and PIT channel 0 runs at sample_divisor. Each interrupt
// reads one byte at sample_pos and writes its level (sample_level.h) to the
// data port; register 0x40 was selected on the index port once, by
// StartSample, and stays selected until the sample ends. After the last
// byte the handler puts the music handler and the divisor 1365 back and
// clears music_active, so the music stays frozen until the next Sequence
// starts.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// ---- State ------------------------------------------------------------------
struct SamplePlayback {
    // The next byte to play; an offset of 0 stands for "no sample playing"
    // (and is also seen for one period when the data's offset wraps past
    // 0xFFFF).
    platform::FarPtr sample_pos;
    uint16_t sample_start;   // offset of sample_pos at the start
    uint16_t sample_length;  // bytes to play
    uint8_t sample_enabled;  // 0 ends the sample at the next interrupt
    // 1 from StartSample until the sample ends. Unlike the position it
    // tells "not started yet" from "already over" for a sample whose data
    // begin at offset 0, which the waits need.
    uint8_t sample_in_progress;
    uint16_t sample_divisor;  // PIT divisor of the sample rate
    // The int 08h handler the end of the sample puts back.
    platform::FarPtr sample_resume_vector;
    // sample_timer_handler's interrupt entry as the last StartSample bound
    // it; null before the first sample.
    platform::FarPtr sample_entry;
    // The PIT divisor the end of a sample puts back: the music's while the
    // timer service runs, 0 (65536, the standard rate) while it is stopped.
    // The timer service sets it whenever it starts or stops.
    uint16_t divisor_after_sample;
};

constexpr uint16_t kInitialSampleDivisor = 170;  // 7018.7 Hz

constexpr SamplePlayback kSamplePlaybackAtLoad = {
    .sample_pos = {0, 0},
    .sample_start = 0,
    .sample_length = 0,
    .sample_enabled = 0,
    .sample_in_progress = 0,
    .sample_divisor = kInitialSampleDivisor,
    .sample_resume_vector = {0, 0},
    .sample_entry = {0, 0},
    .divisor_after_sample = 0,
};

// Written by the timer interrupt and read between interrupts: the fields
// that polling reads go through volatile accesses (GetSamplePosition,
// sample_holds_chip).
extern SamplePlayback playback;

// ---- Driver functions ---------------------------------------------------
// StartSample (C01Ch) sets voice 0 up, hands int 08h to
// sample_timer_handler and the PIT to sample_divisor, and returns with
// interrupts enabled. Called while a sample plays, the new sample replaces
// the old one and the end of the new one still puts the music handler back.
// GetSamplePosition (C01Eh): the offset of sample_pos, 0 when no sample
// plays. SetSampleEnable (C021h): sample_enabled = the low byte of the flag.
void StartSample(platform::FarPtr data, uint16_t length);  // procedure
uint16_t GetSamplePosition();                              // procedure
void SetSampleEnable(uint16_t flag);                       // procedure

// The interrupt routine on int 08h while a sample plays.
platform::FarPtr sample_timer_handler(platform::Registers& regs);

// ---- For the rest of the driver -------------------------------------------
// True while sample_timer_handler owns int 08h: the index port must then
// keep selecting register 0x40, so nothing else may write to the chip.
// Reads int 08h's vector from the table itself, not through DOS, so the
// waits may poll it with interrupts enabled.
bool sample_holds_chip();

// Ends the playing sample at once, as its last interrupt would (music
// handler, divisor 1365 and music_active cleared), if sample_timer_handler
// still owns int 08h; otherwise changes nothing. For driver functions, with
// interrupts in any state.
void stop_sample();
