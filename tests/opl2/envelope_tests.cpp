// Envelope timing against the chip's rate table.
//
// The attenuation moves in steps of 0.1875 dB. With effective rate
// 4 x R + key-scale offset = 4 x hi + lo, decay and release average
// 2^(hi - 13) x (4 + lo) / 4 steps a sample (4 for all of 60..63, whose
// published decay times are the same); the published attack times
// (0 to 100 %) halve from 2,826 ms at rate 1 with each rate step.
#include <gtest/gtest.h>

#include "opl2_test_support.h"

using namespace opl2_test;

namespace {

// A tone whose 16-sample period visits the sine's peak: each period's
// peak shows the envelope directly (4084 at level 0).
Tone peak_tone()
{
    Tone t;
    t.fnum = 0x200;
    t.block = 7;
    return t;
}

// Index of the first 16-sample period (from `from`) whose peak satisfies `pred`.
template <class Pred>
long first_period(const std::vector<int16_t>& out, size_t from, Pred pred)
{
    for (size_t i = from; i + 16 <= out.size(); i += 16)
        if (pred(peak(out, i, i + 16)))
            return long(i);
    return -1;
}

}  // namespace

TEST(Opl2Envelope, AttackTimesFollowTheRateTable)
{
    // Rate 1: 2,826.24 ms; each rate up halves it.
    for (uint8_t rate = 1; rate <= 13; ++rate) {
        const double expected_ms = 2826.24 / double(1 << (rate - 1));
        // At the peak tone's block the key-scale offset would be 3: key on
        // there, then hold the phase at the peak with F-number 0 and block 0
        // (offset 0) after the four samples that reach it.
        opl2::Chip chip;
        Tone t = peak_tone();
        t.attack = rate;
        set_tone(chip, t);
        key(chip, t, true);
        auto out = render(chip, 4);
        chip.write(0xA0 + t.voice, 0);
        chip.write(0xB0 + t.voice, 0x20);
        const size_t n = size_t(expected_ms * 49.716 * 1.2) + 64;
        const auto rest = render(chip, n);
        out.insert(out.end(), rest.begin(), rest.end());
        const auto full = std::find(out.begin(), out.end(), 4084);
        ASSERT_NE(full, out.end()) << "rate " << int(rate);
        const double ms = double(full - out.begin()) / 49.716;
        EXPECT_NEAR(ms, expected_ms, expected_ms * 0.03 + 0.05) << "rate " << int(rate);
    }
    // Rate 15 is instant.
    opl2::Chip chip;
    Tone t = peak_tone();
    set_tone(chip, t);
    key(chip, t, true);
    EXPECT_EQ(peak(render(chip, 16), 0, 16), 4084);
}

TEST(Opl2Envelope, ReleaseStepsFollowTheRateTable)
{
    // (release rate, key-scale rate on, F-number, block): the offset is the
    // key code 2 x block + F-number bit 9 with KSR, that >> 2 without.
    const struct {
        uint8_t rate;
        bool ksr;
        uint16_t fnum;
        uint8_t block;
    } cases[] = {
        {5, false, 0x200, 7},  // 23
        {8, false, 0x100, 7},  // 35
        {8, true, 0x200, 2},   // 37
        {8, true, 0x200, 3},   // 39
        {9, true, 0x100, 3},   // 42
        {11, false, 0x200, 7}, // 47
        {12, false, 0x100, 3}, // 48
        {12, true, 0x200, 2},  // 53
        {13, true, 0x100, 3},  // 58
        {14, true, 0x100, 3},  // 62
        {15, false, 0x200, 7}, // 63
        {15, true, 0x200, 7},  // 75, taken as 63
    };
    for (const auto& c : cases) {
        Tone t;
        t.fnum = c.fnum;
        t.block = c.block;
        t.key_scale_rate = c.ksr;
        t.release = c.rate;
        const int key_code = 2 * c.block + (c.fnum >> 9);
        const int rate = std::min(63, 4 * c.rate + (c.ksr ? key_code : key_code >> 2));
        const int hi = rate >> 2, lo = rate & 3;
        // The top rates 60..63 all step by 4 a sample.
        const double steps_per_sample = hi == 15 ? 4.0 : std::ldexp(1.0, hi - 13) * (4 + lo) / 4.0;
        // The tone's period in samples: one phase step of 1,024 per period.
        const size_t period = size_t(1024) * 2 / ((c.fnum >> 8) << c.block) * 1;

        opl2::Chip chip;
        set_tone(chip, t);
        key(chip, t, true);
        render(chip, 64);
        key(chip, t, false);
        // Time to fall by 256 steps (48 dB): peaks drop from 4084 to 15.
        const double expected = 256.0 / steps_per_sample;
        const auto out = render(chip, size_t(expected * 1.5) + 4 * period + 64);
        long at = -1;
        for (size_t i = 0; i + period <= out.size(); i += period)
            if (peak(out, i, i + period) <= 15) {
                at = long(i);
                break;
            }
        ASSERT_GE(at, 0) << "rate " << rate;
        const double tolerance = 2.0 * std::ldexp(1.0, 13 - hi) + 2.0 * period;
        EXPECT_NEAR(double(at), expected, tolerance) << "rate " << rate;
    }
}

TEST(Opl2Envelope, DecayStopsAtTheSustainLevel)
{
    // Sustain level 4 is 12 dB; with the sustain bit the level holds there.
    for (uint8_t sl : {1, 4, 10}) {
        opl2::Chip chip;
        Tone t = peak_tone();
        t.decay = 12;
        t.sustain_level = sl;
        set_tone(chip, t);
        key(chip, t, true);
        const auto out = render(chip, 20000);
        EXPECT_NEAR(-db(peak(out, 19000, 20000) / 4084.0), 3.0 * sl, 0.2) << "sl " << int(sl);
    }
    // Without it (EGT = 0) the sustain phase keeps falling at the release rate.
    opl2::Chip chip;
    Tone t = peak_tone();
    t.decay = 12;
    t.sustain_level = 4;
    t.release = 10;
    t.sustained = false;
    set_tone(chip, t);
    key(chip, t, true);
    const auto out = render(chip, 20000);
    EXPECT_LT(peak(out, 19000, 20000), 20);
}

TEST(Opl2Envelope, KeyOnRestartsPhaseAndEnvelope)
{
    opl2::Chip a, b;
    Tone t;
    t.release = 15;
    set_tone(a, t);
    set_tone(b, t);
    key(a, t, true);
    render(a, 777);
    key(a, t, false);
    render(a, 2000);
    // Keyed again after a full release, the voice plays exactly as a fresh one
    // (phase from 0, attack from silence) apart from the global clocks, which
    // do not matter for an instant attack and a held level.
    key(a, t, true);
    key(b, t, true);
    const auto x = render(a, 500), y = render(b, 500);
    // The key-on sample itself (output one sample later) still plays the
    // old phase at the bottom level: the sign of the wave alone, 0 or -1.
    EXPECT_TRUE(x[1] == 0 || x[1] == -1) << x[1];
    EXPECT_EQ(std::vector<int16_t>(x.begin() + 2, x.end()), std::vector<int16_t>(y.begin() + 2, y.end()));
}
