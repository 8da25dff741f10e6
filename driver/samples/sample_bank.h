// The sample bank: sample files loaded into memory blocks that belong to
// the resident driver, numbered in the order they were loaded and released
// all together.
#pragma once

#include <array>
#include <cstdint>


// One loaded sample: its bytes start at offset 0 of its own DOS block.
struct SampleEntry {
    uint16_t segment;
    uint16_t length;  // 0 to kMaxSampleBytes
};

constexpr uint16_t kSampleSlots = 128;
constexpr uint16_t kMaxSampleBytes = 65000;
// Every load first asks for a whole 64 KB block, then shrinks it.
constexpr uint16_t kLoadBlockParagraphs = 4096;

using SampleTable = std::array<SampleEntry, kSampleSlots>;

// Slots 0 to sample_count - 1 are valid; FreeSamples does not clear them.
extern SampleTable sample_table;
extern uint16_t sample_count;

// Paragraphs a sample of `length` bytes keeps: one more than the whole
// paragraphs, even when the length is a multiple of 16.
constexpr uint16_t sample_block_paragraphs(uint16_t length) { return static_cast<uint16_t>(length / 16 + 1); }

// Install's part of the sample bank: sample_count = 0.
void empty_sample_table();

// True when the bytes of the sample last started overlap the block of a
// loaded sample, however its pointer reaches them.
bool sample_plays_from_a_loaded_block();

// LoadSample (C00Ch, DS:DX = zero-terminated file name) loads the file's
// first 65,000 bytes into the next slot; a load that cannot be completed
// leaves no trace. FreeSamples (C00Eh) releases every loaded sample's
// block; the next load gets index 0. Both go to DOS and are the services'
// (driver/services/sample_loading.cpp).
