// The hostile game's checks: the watch on the driver's memory writes, and
// the soak from outside.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/services/resident.h"
#include "driver_fixture.h"
#include "platform/host/sim_memory.h"
#include "tools/script/driver_write_watch.h"

namespace driver_test {
namespace {

class WriteWatch : public Driver {};

// What the routine below writes, and the routine: bound to one of the
// driver's interrupt entries, it is driver code.
std::vector<FarPtr> written;

FarPtr write_each(Registers&)
{
    for (FarPtr p : written)
        platform::far_write8(p, platform::far_read8(p));
    return FarPtr{};
}

TEST_F(WriteWatch, FaultsAWriteOfDriverCodeOutsideItsMemory)
{
    install();
    uint16_t own_block = 0, largest = 0;
    ASSERT_TRUE(host::arena().allocate(16, resident.own_psp, own_block, largest));
    std::vector<size_t> faults;
    host::DriverWriteWatch watch;
    watch.start([&](size_t at) { faults.push_back(at); });

    written = {
        {0x0020, 0x0000},            // int 08h's vector entry
        {0x00CE, 0x0000},            // int 33h's
        {0x1234, resident.own_psp},  // the resident block
        {0x0005, own_block},         // a block the driver's PSP owns
        {0x006C, 0x0040},            // the BIOS's tick count: not the driver's
        {0x0024, 0x0000},            // int 09h's vector entry
    };
    platform::write_vector_table(0x60, platform::bind_entry(platform::Entry::sample_timer, write_each));
    Registers r{};
    platform::software_interrupt(0x60, r);
    EXPECT_EQ(faults, (std::vector<size_t>{host::linear(written[4]), host::linear(written[5])}));

    // The same writes from code that is not the driver's are not watched.
    faults.clear();
    write_each(r);
    EXPECT_TRUE(faults.empty());
}

int sdtool(const std::string& args, std::string& out)
{
    FILE* p = ::popen((std::string(SDTOOL_PATH) + " soak " + args + " 2>&1").c_str(), "r");
    char buf[4096];
    out.clear();
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Soak, OneSimulatedHourFindsNothing)
{
    std::string out;
    EXPECT_EQ(sdtool("--seconds 3600 --seed 7", out), 0) << out;
    EXPECT_NE(out.find("nothing found"), std::string::npos) << out;
    EXPECT_NE(out.find("removals"), std::string::npos) << out;
}

TEST(Soak, BadArgumentsExitWithTwo)
{
    for (const char* args : {"", "--seconds 10", "--seed 1", "--seconds x --seed 1", "--seconds 10 --seed -1",
                             "--seconds 9999999 --seed 1", "--seconds 10 --seed 1 --more"}) {
        SCOPED_TRACE(args);
        std::string out;
        EXPECT_EQ(sdtool(args, out), 2);
        EXPECT_NE(out.find("soak"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace driver_test
