#include "tools/render/capture.h"

#include "chip/opl2_register_map.h"

namespace render {

bool opl2_register_exists(uint8_t reg)
{
    switch (reg & 0xE0) {
    case opl2::kCharacter:
    case opl2::kLevel:
    case opl2::kAttackDecay:
    case opl2::kSustainRelease:
    case opl2::kWaveSelect: {
        const int offset = reg & 0x1F;
        return offset <= 21 && (offset & 7) <= 5;
    }
    default:
        break;
    }
    const auto voice_register = [reg](uint8_t base) { return reg >= base && reg < base + opl2::kVoiceCount; };
    return reg == opl2::kTestRegister || reg == opl2::kTimer1Count || reg == opl2::kTimer2Count ||
           reg == opl2::kTimerControl || reg == opl2::kNoteSelect || reg == opl2::kRhythmRegister ||
           voice_register(opl2::kFNumberLow) || voice_register(opl2::kKeyBlock) ||
           voice_register(opl2::kFeedbackConnection);
}

}  // namespace render
