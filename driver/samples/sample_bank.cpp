// Which loaded sample's block holds the bytes of the playing sample.
#include "driver/samples/sample_bank.h"

#include "driver/samples/sample_playback.h"

constinit SampleTable sample_table = {};
constinit uint16_t sample_count = 0;

namespace {

// Real-mode linear address of segment:offset.
uint32_t linear(uint16_t segment, uint32_t offset) { return uint32_t{segment} * 16 + offset; }

// True when the bytes of the sample last started (its offset wraps within
// its segment, so they form one or two runs) overlap the block of `entry`.
bool sample_data_in_block(const SampleEntry& entry)
{
    const uint32_t block_begin = linear(entry.segment, 0);
    const uint32_t block_end = block_begin + uint32_t{sample_block_paragraphs(entry.length)} * 16;
    const uint16_t segment = playback.sample_pos.segment;
    const uint32_t first = playback.sample_start;
    // A sample of length 0 still plays its first byte.
    const uint32_t last = first + (playback.sample_length == 0 ? 1u : playback.sample_length);
    const auto overlaps = [&](uint32_t from, uint32_t to) {
        return linear(segment, from) < block_end && block_begin < linear(segment, to);
    };
    if (last <= 0x10000)
        return overlaps(first, last);
    return overlaps(first, 0x10000) || overlaps(0, last - 0x10000);
}

}  // namespace

bool sample_plays_from_a_loaded_block()
{
    for (uint16_t i = 0; i < sample_count; ++i) {
        if (sample_data_in_block(sample_table[i]))
            return true;
    }
    return false;
}

void empty_sample_table() { sample_count = 0; }
