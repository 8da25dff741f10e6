#include "driver/samples/sample_voice.h"

#include <cstddef>

#include "chip/opl2_register_map.h"
#include "driver/engine/opl_port.h"
#include "driver/samples/pit_count.h"

namespace {

struct VoiceWrite {
    uint8_t index;
    uint8_t value;
};

// Everything up to and including the key-on, in the order written.
constexpr VoiceWrite kSetUpAndKeyOn[] = {
    {opl2::kCharacter, 0x21},  // modulator: sustained envelope, frequency multiple 1
    {opl2::kAttackDecay, 0xF0},  // modulator: attack rate 15, decay rate 0
    {opl2::kSustainRelease, 0xF0},  // modulator: sustain level 15, release rate 0
    {opl2::kFeedbackConnection, opl2::kAdditive},  // feedback 0, connection 1: both operators sound directly
    {opl2::kWaveSelect, 0x00},  // modulator: sine
    {opl2::carrier_register(opl2::kLevel, 0), opl2::kTotalLevelSilent},  // carrier: total level 63, key scaling 0
    {opl2::kKeyBlock, 0x00},  // key off, block 0
    {opl2::kFNumberLow, 0x00},  // F-number low byte 0
    {opl2::kFNumberLow, 0x8F},  // F-number low byte 0x8F
    {opl2::kKeyBlock, 0x2E},  // key on, block 3, F-number 0x28F: about 248.4 Hz
};

// The key stays on, the F-number becomes 0: the phase stops where it is.
constexpr VoiceWrite kFreezePhase[] = {
    {opl2::kKeyBlock, opl2::kKeyOn},
    {opl2::kFNumberLow, 0x00},
};

template <size_t N>
void write_all(const VoiceWrite (&writes)[N])
{
    for (const VoiceWrite& w : writes)
        write_register(w.index, w.value);
}

}  // namespace

void set_up_sample_voice()
{
    write_all(kSetUpAndKeyOn);
    pit::wait_count_down(kPhaseAdvanceCount);
    write_all(kFreezePhase);
}
