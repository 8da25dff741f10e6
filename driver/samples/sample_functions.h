// The driver functions of digitized sound (int 33h, AX = C000h + slot), as
// the function table (driver/services) lists them. LoadSample and
// FreeSamples, which go to DOS, are the services' (sample_loading.cpp).
#pragma once

#include <cstdint>

#include "platform/platform.h"

void PlaySample(platform::Registers& regs);               // C004h: DS:SI data, CX length, DX divisor
void PlaySampleAndWait(platform::Registers& regs);        // C005h
void WaitSampleStart(platform::Registers& regs);          // C008h: AX = position
void WaitSampleEnd(platform::Registers& regs);            // C009h: AX = 0
void PlayLoadedSampleAndWait(platform::Registers& regs);  // C00Dh: CX index, DX divisor
void PlayLoadedSample(platform::Registers& regs);         // C013h: CX index, DX divisor
void StartSample(platform::FarPtr data, uint16_t length); // C01Ch, procedure
uint16_t GetSamplePosition();                             // C01Eh, procedure
void SetSampleEnable(uint16_t flag);                      // C021h, procedure
// Install's part of the sample bank: sample_count = 0.
void empty_sample_table();
