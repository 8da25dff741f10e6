// The emulator against the chip's documented behaviour: pitch, waveforms,
// key-scale level, tremolo, vibrato, rhythm mode, timers and the DAC.
#include <gtest/gtest.h>

#include <algorithm>

#include "opl2_test_support.h"
#include "opl2/opl2_dac.h"
#include "opl2/opl2_tables.h"

using namespace opl2_test;

TEST(Opl2Tables, FollowTheirFormulas)
{
    EXPECT_EQ(opl2::kLogSine[0], 0x859);
    EXPECT_EQ(opl2::kLogSine[255], 0);
    EXPECT_EQ(opl2::kExponent[0], 0);
    EXPECT_EQ(opl2::kExponent[255], 1018);
    // The loudest operator output.
    EXPECT_EQ(opl2::kMagnitude[0], 4084);
}

TEST(Opl2Chip, IsSilentAfterReset)
{
    opl2::Chip chip;
    const auto out = render(chip, 2000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

// f = F-number x 2^block x multiplier x 49,716 / 2^20.
TEST(Opl2Chip, PitchFollowsFNumberBlockAndMultiplier)
{
    struct Case {
        uint16_t fnum;
        uint8_t block, multiplier;
    } cases[] = {{0x157, 4, 1}, {0x2AE, 3, 1}, {0x200, 5, 1}, {0x181, 2, 1}, {0x157, 4, 2}, {0x100, 3, 0}, {0x1C9, 1, 3}, {0x16B, 4, 15}};
    for (const auto& c : cases) {
        opl2::Chip chip;
        Tone t;
        t.fnum = c.fnum;
        t.block = c.block;
        t.multiplier = c.multiplier;
        set_tone(chip, t);
        key(chip, t, true);
        const auto out = render(chip, 49716);
        constexpr double kMultiplier[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
        const double mult = kMultiplier[c.multiplier];
        const double expected = c.fnum * std::pow(2.0, c.block) * mult * 49716.0 / (1 << 20);
        EXPECT_NEAR(measure_frequency(out, 100, out.size()), expected, expected * 1e-4)
            << "fnum " << c.fnum << " block " << int(c.block) << " mult " << int(c.multiplier);
    }
}

// The negative half of the sine is the bitwise inverse of the positive
// half, also where the magnitude is 0 (quiet levels, near the zero
// crossings): a sounding operator puts -1 into the mix there.
TEST(Opl2Chip, NegativeHalfIsTheInverseEvenAtZeroMagnitude)
{
    opl2::Chip chip;
    Tone t;
    t.fnum = 0x200;
    t.block = 4;  // 8 phase steps a sample: 128 samples a period
    t.total_level = 63;
    set_tone(chip, t);
    key(chip, t, true);
    const auto out = render(chip, 1024);
    int zeros = 0;
    for (size_t i = 256; i < 256 + 128; ++i) {
        EXPECT_EQ(out[i + 64], ~out[i]) << "sample " << i;
        zeros += out[i] == 0;
    }
    EXPECT_GT(zeros, 0);
}

// One period of 1,024 samples visits every phase step once.
TEST(Opl2Chip, FourWaveformShapes)
{
    for (uint8_t wave = 0; wave < 4; ++wave) {
        opl2::Chip chip;
        Tone t;
        t.fnum = 0x200;
        t.block = 1;  // one phase step per sample
        t.waveform = wave;
        set_tone(chip, t);
        key(chip, t, true);
        const auto out = render(chip, 1024 + 2048);
        // Sample n after the key-on shows phase step n one sample later (the
        // output lags the mix by a sample), so the samples after the first
        // 1,025 start a period at phase 0.
        const auto at = [&](int phase) { return int(out[1025 + phase]); };
        EXPECT_EQ(at(wave == 3 ? 255 : 256), 4084) << "wave " << int(wave);
        for (int p = 0; p < 256; ++p) {
            const int rise = at(p), fall = at(511 - p), neg_rise = at(512 + p), neg_fall = at(1023 - p);
            ASSERT_GT(rise, 0);
            switch (wave) {
            case 0:  // sine: the second half is the inverse of the first
                ASSERT_EQ(rise, fall) << p;
                ASSERT_EQ(neg_rise, -rise - 1) << p;
                ASSERT_EQ(neg_fall, -rise - 1) << p;
                break;
            case 1:  // half-sine: the second half silent
                ASSERT_EQ(rise, fall) << p;
                ASSERT_EQ(neg_rise, 0) << p;
                ASSERT_EQ(neg_fall, 0) << p;
                break;
            case 2:  // absolute sine
                ASSERT_EQ(rise, fall) << p;
                ASSERT_EQ(neg_rise, rise) << p;
                ASSERT_EQ(neg_fall, rise) << p;
                break;
            case 3:  // quarter sine: the rising quarter of each half only
                ASSERT_EQ(neg_rise, rise) << p;
                ASSERT_EQ(fall, 0) << p;
                ASSERT_EQ(neg_fall, 0) << p;
                break;
            }
        }
    }
}

TEST(Opl2Chip, WaveformSelectNeedsRegister01Bit5)
{
    Tone t;
    t.fnum = 0x200;
    t.block = 1;
    // With the enable clear, a waveform write is ignored: still a sine.
    {
        opl2::Chip chip;
        set_tone(chip, t);
        chip.write(0x01, 0x00);
        chip.write(0xE3 + kOperatorOffset[t.voice], 1);
        key(chip, t, true);
        const auto out = render(chip, 1100);
        EXPECT_LT(*std::min_element(out.begin(), out.end()), -4000);
    }
    // A waveform stored while enabled stays in use after the enable is cleared.
    {
        opl2::Chip chip;
        t.waveform = 1;
        set_tone(chip, t);
        chip.write(0x01, 0x00);
        key(chip, t, true);
        const auto out = render(chip, 1100);
        EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), 4084);
    }
}

// Block 4, F-number 0x200: base 56 x 4 less 4 octaves x 32 = 96 steps of
// 0.1875 dB (18 dB) at 6 dB/octave; register values 1 and 2 give half and
// a quarter of it.
TEST(Opl2Chip, KeyScaleLevelAttenuation)
{
    const struct {
        uint8_t ksl;
        double db;
    } cases[] = {{0, 0.0}, {1, 9.0}, {2, 4.5}, {3, 18.0}};
    for (const auto& c : cases) {
        opl2::Chip chip;
        Tone t;
        t.block = 4;
        t.key_scale_level = c.ksl;
        set_tone(chip, t);
        key(chip, t, true);
        const auto out = render(chip, 2000);
        EXPECT_NEAR(-db(peak(out, 500, 2000) / 4084.0), c.db, 0.2) << "ksl " << int(c.ksl);
    }
    // Two octaves up: 6 dB more per octave, 30 dB.
    opl2::Chip chip;
    Tone t;
    t.block = 6;
    t.key_scale_level = 3;
    set_tone(chip, t);
    key(chip, t, true);
    const auto out = render(chip, 2000);
    EXPECT_NEAR(-db(peak(out, 500, 2000) / 4084.0), 30.0, 0.2);
}

// Tremolo: a triangle of 13,440 samples, 26 steps deep (4.875 dB) with
// register 0xBD bit 7 and 6 steps (1.125 dB) without.
TEST(Opl2Chip, TremoloDepthAndPeriod)
{
    for (bool deep : {true, false}) {
        opl2::Chip chip;
        Tone t;
        t.fnum = 0x200;
        t.block = 7;  // 16-sample period that visits the peak
        t.tremolo = true;
        set_tone(chip, t);
        chip.write(0xBD, deep ? 0x80 : 0x00);
        key(chip, t, true);
        const auto out = render(chip, 13440 * 2);
        int loudest = 0, quietest = 1 << 20;
        size_t quietest_at = 0;
        for (size_t i = 0; i + 16 <= out.size(); i += 16) {
            const int p = peak(out, i, i + 16);
            loudest = std::max(loudest, p);
            if (p < quietest) {
                quietest = p;
                quietest_at = i;
            }
        }
        EXPECT_EQ(loudest, 4084);
        EXPECT_NEAR(db(double(loudest) / quietest), deep ? 4.875 : 1.125, 0.1) << "deep " << deep;
        // The deepest point comes half a period in (the triangle's top).
        if (deep) {
            EXPECT_NEAR(double(quietest_at), 6720.0, 300.0);
        }
    }
}

// Vibrato: F-number 0x200 moves by 0x200 >> 7 = 4 at the peaks (13.5
// cents), 2 on their neighbours; half of that without register 0xBD bit 6.
TEST(Opl2Chip, VibratoDepth)
{
    for (bool deep : {true, false}) {
        opl2::Chip chip;
        Tone t;
        t.fnum = 0x200;
        t.block = 4;
        t.vibrato = true;
        set_tone(chip, t);
        chip.write(0xBD, deep ? 0x40 : 0x00);
        key(chip, t, true);
        const auto out = render(chip, 8 * 1024);
        // Each 1,024-sample phase of the vibrato holds one F-number offset.
        const int full = deep ? 4 : 2, half = deep ? 2 : 1;
        const int offsets[8] = {0, half, full, half, 0, -half, -full, -half};
        for (int phase = 0; phase < 8; ++phase) {
            const double expected = (0x200 + offsets[phase]) * 16.0 * 49716.0 / (1 << 20);
            EXPECT_NEAR(measure_frequency(out, phase * 1024 + 8, phase * 1024 + 1016), expected, 0.1)
                << "deep " << deep << " phase " << phase;
        }
    }
}

namespace {
void set_drum_voices(opl2::Chip& chip)
{
    chip.write(0x01, 0x20);
    for (int v = 6; v < 9; ++v) {
        const uint8_t op = kOperatorOffset[v];
        for (uint8_t o : {op, uint8_t(op + 3)}) {
            chip.write(0x20 + o, 0x01);
            chip.write(0x40 + o, 0x00);
            chip.write(0x60 + o, 0xF4);
            chip.write(0x80 + o, 0x44);
        }
        chip.write(0xC0 + v, 0x00);
        chip.write(0xA0 + v, 0x57);
        chip.write(0xB0 + v, 0x09);  // block 2, key bit clear
    }
}
}  // namespace

TEST(Opl2Chip, RhythmDrumsSoundOnlyThroughRegisterBD)
{
    const struct {
        uint8_t bit;
        const char* name;
    } drums[] = {{0x10, "bass drum"}, {0x08, "snare"}, {0x04, "tom-tom"}, {0x02, "cymbal"}, {0x01, "hi-hat"}};
    for (const auto& d : drums) {
        opl2::Chip chip;
        set_drum_voices(chip);
        chip.write(0xBD, 0x20);
        EXPECT_EQ(peak(render(chip, 2000), 0, 2000), 0) << d.name;
        // The drum bit without rhythm mode does nothing.
        chip.write(0xBD, d.bit);
        EXPECT_EQ(peak(render(chip, 2000), 0, 2000), 0) << d.name;
        chip.write(0xBD, 0x20 | d.bit);
        EXPECT_GT(peak(render(chip, 2000), 0, 2000), 1000) << d.name;
    }
}

// The bass drum is voice 6 as an FM voice, counted double.
// The drums run a sample ahead of the melodic voices: a bass drum keyed a
// sample after voice 6 sounds with it, twice as loud.
TEST(Opl2Chip, BassDrumIsVoiceSixCountedDouble)
{
    opl2::Chip melodic, rhythm;
    set_drum_voices(melodic);
    set_drum_voices(rhythm);
    melodic.write(0xB6, 0x29);
    const auto m = render(melodic, 4000);
    auto r = render(rhythm, 1);
    rhythm.write(0xBD, 0x30);
    const auto rest = render(rhythm, 3999);
    r.insert(r.end(), rest.begin(), rest.end());
    for (size_t i = 0; i < m.size(); ++i)
        ASSERT_EQ(r[i], 2 * m[i]) << i;
    EXPECT_GT(peak(m, 0, m.size()), 1000);
}

// Voices 6..8 reach the output one sample after voices 0..5.
TEST(Opl2Chip, UpperVoicesOneSampleLate)
{
    opl2::Chip low, high;
    Tone a, b;
    a.voice = 3;
    b.voice = 6;
    set_tone(low, a);
    set_tone(high, b);
    key(low, a, true);
    key(high, b, true);
    const auto l = render(low, 3000);
    const auto h = render(high, 3000);
    EXPECT_EQ(h[0], 0);
    for (size_t i = 1; i < l.size(); ++i)
        ASSERT_EQ(h[i], l[i - 1]) << i;
}

TEST(Opl2Chip, DetectionTimerSequence)
{
    opl2::Chip chip;
    chip.write(0x04, 0x60);
    chip.write(0x04, 0x80);
    EXPECT_EQ(chip.read_status() & 0xE0, 0x00);
    chip.write(0x02, 0xFF);
    chip.write(0x04, 0x21);
    // 80 us is four samples; timer 1 steps once in them.
    chip.skip(4);
    EXPECT_EQ(chip.read_status() & 0xE0, 0xC0);
    chip.write(0x04, 0x60);
    chip.write(0x04, 0x80);
    EXPECT_EQ(chip.read_status() & 0xE0, 0x00);
}

TEST(Opl2Chip, TimerPeriodsAndMasks)
{
    // Timer 2 from 0xFE: two steps of 320 us (32 samples at most).
    opl2::Chip chip;
    chip.write(0x03, 0xFE);
    chip.write(0x04, 0x02);
    chip.skip(16);
    EXPECT_EQ(chip.read_status() & 0xE0, 0x00);
    chip.skip(16);
    EXPECT_EQ(chip.read_status() & 0xE0, 0xA0);
    // A masked timer raises no flag.
    opl2::Chip masked;
    masked.write(0x02, 0xFF);
    masked.write(0x04, 0x41);
    masked.skip(100);
    EXPECT_EQ(masked.read_status() & 0xE0, 0x00);
    // Timer 1 from 0x00 takes 256 steps of 4 samples.
    opl2::Chip slow;
    slow.write(0x02, 0x00);
    slow.write(0x04, 0x01);
    slow.skip(255 * 4);
    EXPECT_EQ(slow.read_status() & 0xE0, 0x00);
    slow.skip(4);
    EXPECT_EQ(slow.read_status() & 0xE0, 0xC0);
}

TEST(Opl2Chip, MaskingATimerClearsItsRaisedFlag)
{
    opl2::Chip chip;
    chip.write(0x02, 0xFF);
    chip.write(0x03, 0xFF);
    chip.write(0x04, 0x03);
    chip.skip(16);
    ASSERT_EQ(chip.read_status() & 0xE0, 0xE0);
    // Masking timer 1 (both still running) drops its flag, not timer 2's.
    chip.write(0x04, 0x43);
    EXPECT_EQ(chip.read_status() & 0xE0, 0xA0);
    chip.skip(16);
    EXPECT_EQ(chip.read_status() & 0xE0, 0xA0);
    chip.write(0x04, 0x63);
    EXPECT_EQ(chip.read_status() & 0xE0, 0x00);
}

// The timers divide the same sample count as tremolo and vibrato, which a
// reset starts again from 0: a reset chip times as a new one.
TEST(Opl2Chip, ResetRestartsTheTimersPrescaler)
{
    for (size_t before : {1, 3, 9}) {
        opl2::Chip fresh, reused;
        reused.skip(before);
        reused.reset();
        for (opl2::Chip* chip : {&fresh, &reused}) {
            chip->write(0x02, 0xFF);
            chip->write(0x04, 0x01);
        }
        for (int i = 0; i < 8; ++i) {
            fresh.skip(1);
            reused.skip(1);
            EXPECT_EQ(reused.read_status(), fresh.read_status()) << before << " samples before, sample " << i;
        }
    }
}

TEST(Opl2Dac, KeepsTenSignificantBits)
{
    const struct {
        int16_t in, out;
    } cases[] = {{0, 0}, {511, 511}, {-512, -512}, {512, 512}, {513, 512}, {1023, 1022},
                 {-513, -514}, {4095, 4088}, {32767, 32704}, {-32768, -32768}};
    for (const auto& c : cases)
        EXPECT_EQ(opl2::dac_shape(c.in), c.out) << c.in;
}

// Voices 0..2 hear their modulator one sample late: with only the
// modulator sounding (connection 1, carrier at the bottom of an attack of
// rate 0 on the absolute sine, so its output is 0), voice 0 is voice 3 one
// sample later.
TEST(Opl2Chip, LowVoicesHearTheirModulatorOneSampleLate)
{
    opl2::Chip low, high;
    for (auto [chip, voice] : {std::pair{&low, 0}, std::pair{&high, 3}}) {
        const uint8_t op = kOperatorOffset[voice];
        chip->write(0x01, 0x20);
        chip->write(0xE3 + op, 0x02);
        chip->write(0x20 + op, 0x21);
        chip->write(0x40 + op, 0x00);
        chip->write(0x60 + op, 0xF0);
        chip->write(0xC0 + voice, 0x0D);  // feedback 6, connection 1
        chip->write(0xA0 + voice, 0x57);
        chip->write(0xB0 + voice, 0x31);
    }
    const auto l = render(low, 3000);
    const auto h = render(high, 3000);
    EXPECT_EQ(l[0], 0);
    for (size_t i = 1; i < l.size(); ++i)
        ASSERT_EQ(l[i], h[i - 1]) << i;
    EXPECT_GT(peak(h, 0, h.size()), 4000);
}
