// How a sequencer channel reaches the registers of its OPL2 voice.
//
// Channels 0..8 own voices 0..8. A voice's per-voice registers are
// base + voice (0xA0, 0xB0, 0xC0); its two operators sit at base + op
// (modulator) and base + op + 3 (carrier), op from OperatorOffsetTable.
// Channel 9 owns no voice: every register formed from it does not exist and
// the write is skipped (the caller still updates its shadows).
// Registers with absolute numbers (0x01, 0x08, 0xBD, the rhythm voices,
// WRITE_REGISTER) go through write_register directly.
#pragma once

#include <cstdint>

#include "chip/opl2_register_map.h"

// opl2::kOperatorOffset as one table of the driver's image, which the
// engine indexes at run time (a header constant would be laid out by
// whichever object uses it first).
extern const uint8_t OperatorOffsetTable[opl2::kVoiceCount];

constexpr bool has_voice(uint8_t channel) { return channel < opl2::kVoiceCount; }

// Register base + channel, unless the channel has no voice.
void write_voice_register(uint8_t channel, uint8_t base, uint8_t value);

// Register base + op for the voice of `channel`, unless it has no voice.
void write_operator_register(uint8_t channel, uint8_t op, uint8_t base, uint8_t value);

// 0 below 0, 63 above 63, the value itself otherwise.
uint8_t clamp_level(int16_t value);

// Cuts a channel's voice off hard: fastest envelopes on both operators,
// key off, then key bit set again at block 0. Nothing for channel 9, nor
// for voices 6..8 while rhythm mode is on.
void silence_voice(uint8_t channel);
