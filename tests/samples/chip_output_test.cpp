// What the listener hears: the register writes of a playing sample, fed at
// their times into the OPL2 emulator, give a constant level per byte whose
// size follows the byte, 6 dB for every 8 levels.
#include <cmath>
#include <cstdlib>

#include "opl2/opl2_chip.h"
#include "sample_fixture.h"

namespace samples_test {
namespace {

TEST_F(Samples, EachByteBecomesASteadyLevelOnTheChip)
{
    // Three runs of 200 bytes: levels 0, 8 and 16 (0, 6 and 12 dB down).
    Bytes data;
    for (const uint8_t b : {uint8_t{0x80}, uint8_t{0xC0}, uint8_t{0x00}})
        data.insert(data.end(), 200, b);
    const FarPtr at = put(0x10, data);
    const size_t from = mark();
    call(0xC005, static_cast<uint16_t>(data.size()), 120, at.segment, at.offset);
    const auto w = writes_since(from);
    ASSERT_EQ(w.size(), 13u + data.size());

    // Replay from the first set-up write on, one chip sample every 72 ticks.
    opl2::Chip chip;
    chip.reset();
    const host::SimTime origin = w.front().time;
    std::vector<int16_t> out;
    std::vector<size_t> byte_at;  // chip sample at which each byte's write lands
    for (size_t i = 0; i < w.size(); ++i) {
        const size_t due = static_cast<size_t>((w[i].time - origin) / host::kTicksPerOplSample);
        if (due > out.size()) {
            const size_t n = due - out.size();
            out.resize(due);
            chip.generate(out.data() + out.size() - n, n);
        }
        chip.write(w[i].reg, w[i].value);
        if (i >= 13)
            byte_at.push_back(out.size());
    }
    const size_t tail = 50;
    out.resize(out.size() + tail);
    chip.generate(out.data() + out.size() - tail, tail);

    // The middle half of each run: steady, and half the size of the one before.
    double level[3];
    for (int run = 0; run < 3; ++run) {
        const size_t first = byte_at[run * 200 + 50], last = byte_at[run * 200 + 150];
        int lo = 1 << 20, hi = -(1 << 20);
        double sum = 0;
        for (size_t s = first; s < last; ++s) {
            lo = std::min<int>(lo, out[s]);
            hi = std::max<int>(hi, out[s]);
            sum += out[s];
        }
        level[run] = sum / double(last - first);
        EXPECT_LE(hi - lo, std::abs(level[run]) / 50 + 2) << "run " << run << " is a constant level";
    }
    EXPECT_GT(std::abs(level[0]), 1000) << "a level near the sine's peak";
    EXPECT_NEAR(level[0] / level[1], 2.0, 0.1);
    EXPECT_NEAR(level[1] / level[2], 2.0, 0.1);
}

}  // namespace
}  // namespace samples_test
