// Converts arbitrary bytes as a music file and checks what the conversion
// promises for every input:
// - no byte outside the file is read (the harness's far memory holds only
//   the file, and any other read aborts);
// - nothing is written outside the output area and SongTable entries 8..135;
// - every entry the conversion leaves is 0, a position before the output
//   area that it already held, or the start of a well-formed Sequence in
//   the output: known commands only, a STOP at its end, and LOOP targets
//   inside the same Sequence.
//
// The first input byte chooses where the output area begins (roomy, or
// nearly full), the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/engine/data_space.h"
#include "driver/music/builtin_bank.h"
#include "driver/music/converter/music_conversion.h"
#include "platform/platform.h"

uint8_t data_space[65536];

namespace {

constexpr uint16_t kFileSegment = 0x3000;
const uint8_t* g_file = nullptr;
size_t g_size = 0;
uint8_t g_before[65536];

void check(bool ok)
{
    if (!ok)
        std::abort();
}

Position entry(unsigned n) { return space_read16(static_cast<Position>(kBuiltinSongTablePos + 2 * n)); }

// Walks the Sequence at `at`, whose bytes must lie within [start, end).
void check_sequence(Position at, Position start, Position end)
{
    check(at >= start && at + 2u <= end);
    check(space_read8(at) <= 3 && space_read8(static_cast<Position>(at + 1)) == 0);
    uint32_t p = at + 2u;
    for (;;) {
        check(p < end);
        const uint8_t b = space_read8(static_cast<Position>(p));
        if (b == 0x88)
            return;
        if (b < 0x80 || b == 0x82 || b == 0x90 || b == 0xA0 || b == 0xA9 || b == 0xAB) {
            p += 2;
        } else if (b == 0x80) {
            check(p + 2 <= end);
            p += 2;
        } else if (b == 0x81) {
            check(p + 3 <= end);
            const Position target = space_read16(static_cast<Position>(p + 1));
            check(target > at + 1u && target <= p);
            check(space_read8(static_cast<Position>(p + 3)) == 0x88);
            p += 3;
        } else {
            check(false);
        }
    }
}

}  // namespace

namespace platform {
uint8_t far_read8(FarPtr p)
{
    check(p.segment == kFileSegment && p.offset < g_size);
    return g_file[p.offset];
}
}  // namespace platform

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    const Position start = (data[0] & 1) ? static_cast<Position>(kResidentEnd - (data[0] >> 1) * 8) : 0xD3E0;
    g_file = data + 1;
    g_size = size - 1;

    static bool filled = false;
    if (!filled) {
        for (uint32_t p = 0; p < sizeof data_space; ++p)
            data_space[p] = static_cast<uint8_t>(p * 13 + 5);
        filled = true;
    }
    // Entries as an earlier conversion and the bank would leave them:
    // built-in positions, zeros, and stale positions inside the output area.
    for (unsigned n = 0; n < kSongTableEntries; ++n)
        space_write16(static_cast<Position>(kBuiltinSongTablePos + 2 * n),
                      n % 3 == 0 ? 0 : n % 3 == 1 ? static_cast<Position>(0x9400 + n) : static_cast<Position>(start + n));
    std::memcpy(g_before, data_space, sizeof data_space);

    const ConversionReport report = convert_music({{0, kFileSegment}, static_cast<uint16_t>(g_size)}, start);
    const Position end = report.output_end;
    check(end >= start && end <= kResidentEnd);

    // Unchanged: everything before the SongTable entries 8..135, between
    // them and the output area, and after the output.
    const uint32_t entries_begin = kBuiltinSongTablePos + 16u, entries_end = kBuiltinSongTablePos + 272u;
    check(std::memcmp(data_space, g_before, entries_begin) == 0);
    check(std::memcmp(data_space + entries_end, g_before + entries_end, start - entries_end) == 0);
    check(std::memcmp(data_space + end, g_before + end, sizeof data_space - end) == 0);
    if (report.status == ConversionStatus::no_marker) {
        check(std::memcmp(data_space, g_before, sizeof data_space) == 0);
        return 0;
    }
    for (unsigned n = 8; n < kSongTableEntries; ++n) {
        const Position e = entry(n);
        const Position held = static_cast<Position>(g_before[kBuiltinSongTablePos + 2 * n] |
                                                    g_before[kBuiltinSongTablePos + 2 * n + 1] << 8);
        if (e == 0 || (e < start && e == held))
            continue;
        check_sequence(e, start, end);
    }
    return 0;
}
