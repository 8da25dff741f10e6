#include "chip/opl2_register_map.h"
#include "engine.h"
#include "engine_state.h"
#include "opl_port.h"
#include "voice_registers.h"

// Quiet chip and every channel reset. The shadows rhythm_bits and
// depth_bits are kept although 0xBD is written 0: until RHYTHM_OFF voices
// 6..8 stay percussion voices to key_off and silence_voice, and the next
// write of 0xBD brings the old depth bits back. global_tempo, last_length,
// the RequestQueue and the beat counter are not touched either.
void reset_engine()
{
    engine.music_active = 0;
    engine.random_state = 0x1234;
    write_register(opl2::kTestRegister, opl2::kWaveformSelectEnable);
    write_register(opl2::kNoteSelect, 0x00);
    write_register(opl2::kRhythmRegister, 0x00);
    pulse.pulse_mode = 0;
    for (int c = kChannelCount - 1; c >= 0; --c) {
        const uint8_t channel = static_cast<uint8_t>(c);
        if (has_voice(channel)) {
            const uint8_t op = OperatorOffsetTable[channel];
            write_register(static_cast<uint8_t>(opl2::kLevel + op), opl2::kTotalLevelSilent);
            write_register(static_cast<uint8_t>(opl2::kLevel + opl2::kCarrierOffset + op), opl2::kTotalLevelSilent);
        }
        reset_channel(channel_table[channel]);
    }
}
