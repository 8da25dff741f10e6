// The register functions that play samples, and the waits (int 33h,
// AX = C000h + slot), as the function table (driver/services) lists them.
// The procedures StartSample, GetSamplePosition and SetSampleEnable are
// playback's (sample_playback.h); LoadSample and FreeSamples, which go to
// DOS, are the services' (sample_loading.cpp).
#pragma once

#include "platform/platform.h"

void PlaySample(platform::Registers& regs);               // C004h: DS:SI data, CX length, DX divisor
void PlaySampleAndWait(platform::Registers& regs);        // C005h
void WaitSampleStart(platform::Registers& regs);          // C008h: AX = position
void WaitSampleEnd(platform::Registers& regs);            // C009h: AX = 0
void PlayLoadedSampleAndWait(platform::Registers& regs);  // C00Dh: CX index, DX divisor
void PlayLoadedSample(platform::Registers& regs);         // C013h: CX index, DX divisor
