#include "pulse_effect.h"

#include "bank_layout.h"
#include "chip/opl2_register_map.h"
#include "command_routines.h"
#include "engine.h"
#include "engine_state.h"
#include "opl_port.h"
#include "song_start.h"

void apply_pulse_value(uint16_t index)
{
    if (pulse.pulse_period_table == 0 || pulse.pulse_pitch_table == 0)
        return;
    pulse.pulse_period = space_read8(static_cast<Position>(pulse.pulse_period_table + index));
    write_register(opl2::kFNumberLow, space_read8(static_cast<Position>(pulse.pulse_pitch_table + index)));
}

// Runs from the driver function table, which keeps interrupts disabled
// around it: the 0xA0 index/data pair and the table reads stay whole
// against the timer interrupt. Channel 0's freq_lo is not changed.
void SetPulse(uint16_t value) { apply_pulse_value(value & 0x7FFF); }

// On every timer interrupt while the pulse is on, before the step divider.
void pulse_step()
{
    if (--pulse.pulse_countdown != 0)
        return;
    pulse.pulse_phase = static_cast<uint8_t>(pulse.pulse_phase ^ 0xFF);
    Channel& voice0 = channel_table[0];
    voice0.freq_hi = static_cast<uint8_t>((voice0.freq_hi & (opl2::kBlockField | opl2::kFNumberHighField)) | (pulse.pulse_phase & opl2::kKeyOn));
    write_register(opl2::kKeyBlock, voice0.freq_hi);
    pulse.pulse_countdown = pulse.pulse_period;
}

// Mode p, tables from entries k and k + 1 of the built-in SongTable (even
// with another bank selected); mode 2 applies pulse value 0 at once. A k
// whose pair does not lie inside the table's 136 entries makes the whole
// command do nothing. The count-down and phase carry on from before.
Outcome cmd_pulse_on(CommandCall& call)
{
    const uint8_t k = call.byte(2);
    if (k + 1u >= kSongTableEntries)
        return Outcome::continue_read;
    pulse.pulse_mode = call.p();
    pulse.pulse_period_table = space_read16(static_cast<Position>(kBuiltinSongTablePos + 2 * k));
    pulse.pulse_pitch_table = space_read16(static_cast<Position>(kBuiltinSongTablePos + 2 * (k + 1)));
    if (call.p() == 2)
        apply_pulse_value(0);
    return Outcome::continue_read;
}

// Voice 0 keeps the key state of the last toggle.
Outcome cmd_pulse_off(CommandCall&)
{
    pulse.pulse_mode = 0;
    return Outcome::continue_read;
}
