#include "voice_registers.h"

#include "chip/opl2_register_map.h"
#include "engine_state.h"
#include "opl_port.h"

const uint8_t OperatorOffsetTable[opl2::kVoiceCount] = {
    opl2::kOperatorOffset[0], opl2::kOperatorOffset[1], opl2::kOperatorOffset[2],
    opl2::kOperatorOffset[3], opl2::kOperatorOffset[4], opl2::kOperatorOffset[5],
    opl2::kOperatorOffset[6], opl2::kOperatorOffset[7], opl2::kOperatorOffset[8],
};

void write_voice_register(uint8_t channel, uint8_t base, uint8_t value)
{
    if (has_voice(channel))
        write_register(static_cast<uint8_t>(base + channel), value);
}

void write_operator_register(uint8_t channel, uint8_t op, uint8_t base, uint8_t value)
{
    if (has_voice(channel))
        write_register(static_cast<uint8_t>(base + op), value);
}

uint8_t clamp_level(int16_t value)
{
    if (value < 0)
        return 0;
    if (value > 63)
        return 63;
    return static_cast<uint8_t>(value);
}

void silence_voice(uint8_t channel)
{
    if (engine.rhythm_bits != 0 && channel >= 6)
        return;
    if (!has_voice(channel))
        return;
    const uint8_t op = OperatorOffsetTable[channel];
    write_register(static_cast<uint8_t>(opl2::kAttackDecay + op), 0xFF);
    write_register(static_cast<uint8_t>(opl2::kAttackDecay + opl2::kCarrierOffset + op), 0xFF);
    write_register(static_cast<uint8_t>(opl2::kSustainRelease + op), 0xFF);
    write_register(static_cast<uint8_t>(opl2::kSustainRelease + opl2::kCarrierOffset + op), 0xFF);
    write_register(static_cast<uint8_t>(opl2::kKeyBlock + channel), 0x00);
    write_register(static_cast<uint8_t>(opl2::kKeyBlock + channel), opl2::kKeyOn);
}
