// The table part of a bank image: InstrumentTable, the 32 Instrument records,
// the BankTable and the SongTable, at fixed offsets from the image's start.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/engine/bank_layout.h"

namespace sdasm {

// The driver's bank layout, as offsets from the image's start.
constexpr unsigned kInstrumentCount = ::kInstrumentCount;
constexpr unsigned kInstrumentBytes = 11;
constexpr unsigned kSongEntries = kSongTableEntries;
constexpr uint32_t kInstrumentTableOffset = kInstrumentTablePos - kBankBase;
constexpr uint32_t kInstrumentRecordsOffset = kInstrumentRecordsPos - kBankBase;
constexpr uint32_t kBankTableOffset = kBankTablePos - kBankBase;
constexpr uint32_t kSongTableOffset = kBuiltinSongTablePos - kBankBase;
constexpr uint32_t kSequencesOffset = kSequencesPos - kBankBase;
static_assert(kInstrumentRecordsOffset + kInstrumentCount * kInstrumentBytes == kBankTableOffset);

struct BankTables {
    std::array<std::array<uint8_t, kInstrumentBytes>, kInstrumentCount> instruments{};
    std::array<uint16_t, kSongEntries> song_positions{};  // 0: no song
};

// Writes the tables into the first kSequencesOffset bytes of `image`, whose
// first byte lies at position `base`.
void write_bank_tables(const BankTables& tables, uint16_t base, std::vector<uint8_t>& image);

// Reads the tables back when the image has the bank's shape: every
// InstrumentTable entry names its own record, and the BankTable names the
// SongTable. Nothing otherwise.
std::optional<BankTables> read_bank_tables(const std::vector<uint8_t>& image, uint16_t base);

}  // namespace sdasm
