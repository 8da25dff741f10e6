// The noise register's fast moves against its one-step definition: the new
// bit 22 is bit 0 XOR bit 14.
#include <gtest/gtest.h>

#include "opl2/opl2_noise.h"

namespace {

uint32_t one_step(uint32_t s) { return (s >> 1) | (((s ^ (s >> 14)) & 1) << 22); }

uint32_t steps(uint32_t s, uint64_t n)
{
    while (n--)
        s = one_step(s);
    return s;
}

TEST(Opl2Noise, SampleStepIsEighteenSteps)
{
    opl2::Noise noise;
    noise.reset();
    uint32_t reference = 1;
    for (int i = 0; i < 5000; ++i) {
        noise.step_sample();
        reference = steps(reference, 18);
        ASSERT_EQ(noise.state(), reference) << "sample " << i;
    }
}

TEST(Opl2Noise, OwedStepsSettleAsSingleSteps)
{
    for (uint64_t n : {0ull, 1ull, 18ull, 38ull, 1000ull, 123457ull, 8388607ull + 5}) {
        opl2::Noise noise;
        noise.reset();
        noise.owe(n / 2);
        noise.owe(n - n / 2);
        noise.settle();
        // The register's period is 2^23 - 1.
        EXPECT_EQ(noise.state(), steps(1, n % 8388607)) << n << " steps";
    }
}

}  // namespace
