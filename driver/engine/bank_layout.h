// Where the engine finds the built-in bank's tables in the data space, and
// how large they are. The image itself (driver/music/builtin_bank.h) is
// assembled for exactly these places.
//
// Layout (offsets from kBankBase):
//   0x000  InstrumentTable: 32 positions
//   0x040  32 Instrument records of 11 bytes
//   0x1A0  BankTable: one position, that of the SongTable
//   0x1A2  SongTable: 136 positions (0..36 built-in, 37..135 zero)
//   0x2B2  the Sequences, back to back
#pragma once

#include "driver/engine/data_space.h"

constexpr Position kInstrumentTablePos = kBankBase;
constexpr Position kInstrumentRecordsPos = kBankBase + 0x040;
constexpr Position kBankTablePos = kBankBase + 0x1A0;
constexpr Position kBuiltinSongTablePos = kBankBase + 0x1A2;
constexpr Position kSequencesPos = kBankBase + 0x2B2;
constexpr unsigned kInstrumentCount = 32;
constexpr unsigned kSongTableEntries = 136;
constexpr unsigned kBuiltinSongCount = 37;
