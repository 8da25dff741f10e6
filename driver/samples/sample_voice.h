// Voice 0 as a constant-level source for digitized sound.
//
// The FM chip has no sample output. Keyed on at about 248 Hz, voice 0's
// modulator advances its phase for about a millisecond (a quarter period)
// and is then frozen there by an F-number of 0 with the key still on. Its
// envelope is at full level at once (attack 15) and stays there (decay 0,
// sustained), and with connection 1 the modulator sounds directly, so the
// voice puts out a constant level near the sine's peak whose size register
// 0x40 (the modulator's total level) alone sets. The carrier is attenuated
// to silence.
#pragma once

#include <cstdint>

#include "chip/opl2_register_map.h"

// The modulator's total-level register of voice 0: the one register a
// playing sample writes.
constexpr uint8_t kSampleLevelRegister = opl2::modulator_register(opl2::kLevel, 0);

// Counts of PIT channel 0 in mode 3 (two per input clock) in the phase-
// advance time: 1193 input clocks, 0.9998 ms.
constexpr uint16_t kPhaseAdvanceCount = 0x952;

// Programs the modulator, keys the voice on at F-number 0x28F, lets the
// phase advance for about 1 ms (measured on PIT channel 0, which must run
// with divisor 65536) and freezes it. Every write goes through
// write_register; the caller keeps interrupts disabled throughout.
void set_up_sample_voice();
