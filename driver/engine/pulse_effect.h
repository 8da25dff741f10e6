// The pulse effect: voice 0 keyed on and off at a rate counted in timer
// interrupts, with period and F-number low byte from two byte tables
// indexed by the value SetPulse selects.
#pragma once

#include <cstdint>

#include "engine_state.h"

// The pulse effect's part of every timer interrupt: nothing while the pulse
// is off, which the interrupt sees without a call.
void pulse_step();
inline void pulse_section()
{
    if (pulse.pulse_mode != 0)
        pulse_step();
}

// Applies pulse value `index` from the tables: pulse_period and register
// 0xA0. Nothing while either table is none (SetPulse before any PULSE_ON).
void apply_pulse_value(uint16_t index);
