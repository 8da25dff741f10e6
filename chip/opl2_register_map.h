// The OPL2 chip's register map, as every part of this system names it: the
// two I/O ports, the register numbers, the fields inside them and where
// each voice's operators sit. Freestanding (constants only), so the
// real-mode driver, the host, the emulator, the tools and the tests all
// read the same facts.
//
// The facts follow the chip's public documentation and the measurements
// behind our emulator.
#pragma once

#include <cstdint>

namespace opl2 {

// Ports. A write to the index port selects the register the next data
// write stores into; a read of the index port returns the status byte.
constexpr uint16_t kIndexPort = 0x388;
constexpr uint16_t kStatusPort = kIndexPort;
constexpr uint16_t kDataPort = 0x389;

// Voices and operators. Voice v (0..8) has its modulator at register
// offset kOperatorOffset[v] and its carrier kCarrierOffset further on; the
// 18 offsets in use are 0..5, 8..13 and 16..21 (three groups of six).
constexpr uint8_t kVoiceCount = 9;
inline constexpr uint8_t kOperatorOffset[kVoiceCount] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
constexpr uint8_t kCarrierOffset = 3;

// Operator register `base` of voice v's modulator or carrier.
constexpr uint8_t modulator_register(uint8_t base, uint8_t voice)
{
    return static_cast<uint8_t>(base + kOperatorOffset[voice]);
}
constexpr uint8_t carrier_register(uint8_t base, uint8_t voice)
{
    return static_cast<uint8_t>(base + kOperatorOffset[voice] + kCarrierOffset);
}

// Registers of the whole chip.
constexpr uint8_t kTestRegister = 0x01;   // bit 5: waveform select enable
constexpr uint8_t kTimer1Count = 0x02;    // start value, 80 us steps up to 256
constexpr uint8_t kTimer2Count = 0x03;    // start value, 320 us steps up to 256
constexpr uint8_t kTimerControl = 0x04;   // see the timer-control fields below
constexpr uint8_t kNoteSelect = 0x08;     // bit 6: key scaling from F-number bit 8, not 9
constexpr uint8_t kRhythmRegister = 0xBD; // depths, rhythm mode and the drum keys

// Operator registers: base + operator offset.
constexpr uint8_t kCharacter = 0x20;       // tremolo, vibrato, sustain, key-scale rate, multiplier
constexpr uint8_t kLevel = 0x40;           // key-scale level (bits 7..6), total level (5..0)
constexpr uint8_t kAttackDecay = 0x60;     // attack rate (7..4), decay rate (3..0)
constexpr uint8_t kSustainRelease = 0x80;  // sustain level (7..4), release rate (3..0)
constexpr uint8_t kWaveSelect = 0xE0;      // waveform (1..0)
// An operator register's number: its base (bits 7..5) and the operator
// offset (4..0).
constexpr uint8_t kOperatorBaseField = 0xE0;
constexpr uint8_t kOperatorOffsetField = 0x1F;

// Voice registers: base + voice.
constexpr uint8_t kFNumberLow = 0xA0;          // F-number bits 7..0
constexpr uint8_t kKeyBlock = 0xB0;            // key on, block, F-number bits 9..8
constexpr uint8_t kFeedbackConnection = 0xC0;  // feedback (3..1), connection (0)

// Fields of kTestRegister.
constexpr uint8_t kWaveformSelectEnable = 0x20;

// Fields of kNoteSelect.
constexpr uint8_t kNoteSelectField = 0x40;

// Fields of kTimerControl. With kResetFlags set the write clears both
// timer flags and changes nothing else.
constexpr uint8_t kResetFlags = 0x80;
constexpr uint8_t kMaskTimer1 = 0x40;
constexpr uint8_t kMaskTimer2 = 0x20;
constexpr uint8_t kStartTimer2 = 0x02;
constexpr uint8_t kStartTimer1 = 0x01;

// Fields of the status byte: an unmasked timer flag is set (bit 7), timer
// 1 (bit 6) or timer 2 (bit 5) overflowed. The other bits carry no flags.
constexpr uint8_t kStatusAnyFlag = 0x80;
constexpr uint8_t kStatusTimer1 = 0x40;
constexpr uint8_t kStatusTimer2 = 0x20;
constexpr uint8_t kStatusFlags = kStatusAnyFlag | kStatusTimer1 | kStatusTimer2;
constexpr uint8_t kStatusTimerFlags = kStatusTimer1 | kStatusTimer2;
// Bits 2 and 1 read 1 on this chip (they tell it apart from its successor).
constexpr uint8_t kStatusIdleBits = 0x06;

// Fields of kCharacter.
constexpr uint8_t kTremolo = 0x80;
constexpr uint8_t kVibrato = 0x40;
constexpr uint8_t kSustained = 0x20;     // hold the sustain level while the key is on
constexpr uint8_t kKeyScaleRate = 0x10;  // envelope rates rise with the pitch
constexpr uint8_t kMultiplierField = 0x0F;

// Fields of kLevel.
constexpr uint8_t kKeyScaleLevelField = 0xC0;
constexpr uint8_t kTotalLevelField = 0x3F;
constexpr uint8_t kTotalLevelSilent = 0x3F;  // the most attenuation, 47.25 dB

// Fields of kAttackDecay and kSustainRelease.
constexpr uint8_t kAttackRateField = 0xF0;
constexpr uint8_t kDecayRateField = 0x0F;
constexpr uint8_t kSustainLevelField = 0xF0;
constexpr uint8_t kReleaseRateField = 0x0F;

// Fields of kWaveSelect.
constexpr uint8_t kWaveformField = 0x03;

// Fields of kKeyBlock.
constexpr uint8_t kKeyOn = 0x20;
constexpr uint8_t kBlockField = 0x1C;
constexpr uint8_t kBlockStep = 0x04;  // one octave up in kBlockField
constexpr uint8_t kFNumberHighField = 0x03;
constexpr uint16_t kFNumberField = 0x3FF;  // the whole 10-bit F-number

// Fields of kFeedbackConnection.
constexpr uint8_t kFeedbackField = 0x0E;
constexpr uint8_t kAdditive = 0x01;  // both operators heard; clear: frequency modulation

// Fields of kRhythmRegister: tremolo depth 4.8 dB (else 1 dB), vibrato
// depth 14 cents (else 7), rhythm mode, then the key bits of the five drums.
// In rhythm mode voice 6 is the bass drum, voice 7 the hi-hat (modulator)
// and the snare (carrier), voice 8 the tom-tom (modulator) and the top
// cymbal (carrier).
constexpr uint8_t kDeepTremolo = 0x80;
constexpr uint8_t kDeepVibrato = 0x40;
constexpr uint8_t kRhythmMode = 0x20;
constexpr uint8_t kBassDrumKey = 0x10;
constexpr uint8_t kSnareKey = 0x08;
constexpr uint8_t kTomTomKey = 0x04;
constexpr uint8_t kCymbalKey = 0x02;
constexpr uint8_t kHiHatKey = 0x01;
constexpr uint8_t kDrumKeys = 0x1F;
constexpr uint8_t kDeepDepths = kDeepTremolo | kDeepVibrato;

}  // namespace opl2
