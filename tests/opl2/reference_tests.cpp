// The emulator against the die: every register log of reference/ rendered
// as `sdtool render --from LOG --raw` renders it must equal the output a
// die-level model of the chip gave for the same log, sample for sample at
// the same index. On a difference the test says where it starts and how
// close the whole is (share of equal samples, signal-to-error ratio).
#include <gtest/gtest.h>

#include "tests/opl2/die_reference.h"

namespace {

using namespace reference;

// The set is all there (a missing directory would leave no cases).
TEST(DieReferenceSet, HoldsEveryLogAndItsDieOutput)
{
    const auto names = reference_names();
    EXPECT_EQ(names.size(), 46u);
    for (const auto& name : names)
        EXPECT_TRUE(std::filesystem::exists(kReferenceDir / (name + ".die.wav.gz"))) << name;
}

class DieReference : public testing::TestWithParam<std::string> {};

TEST_P(DieReference, RendersIdenticallyAtTheSameIndex)
{
    const std::string name = GetParam();
    const std::vector<int16_t> die = read_wav_gz(kReferenceDir / (name + ".die.wav.gz"));
    const std::vector<int16_t> ours = render_log(kReferenceDir / (name + ".log"));
    ASSERT_FALSE(die.empty());
    ASSERT_EQ(ours.size(), die.size());
    const Comparison c = compare(die, ours);
    EXPECT_EQ(c.first, die.size()) << name << ": first differs at sample " << c.first << " (die " << die[c.first]
                                   << ", ours " << ours[c.first] << "); " << 100 * c.equal_share << "% equal, "
                                   << c.snr_db << " dB signal to error";
}

INSTANTIATE_TEST_SUITE_P(AllLogs, DieReference, testing::ValuesIn(reference_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
