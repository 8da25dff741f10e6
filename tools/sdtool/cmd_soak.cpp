// sdtool soak --seconds S --seed N: a hostile game on the simulated PC
// (tools/script/soak.h). Prints what it did; exit 0 when nothing was
// found, 1 with the first fault.
#include <cstdio>

#include "commands.h"
#include "platform/host/sim_clock.h"
#include "tools/common/command_line.h"
#include "tools/script/soak.h"

namespace {
// Seven days, 604,800 seconds: the upper limit that add_number puts on --seconds.
constexpr uint32_t kLongestSoak = 7 * 86400;  // seconds
}

// Both options are required, so a run can be repeated from its command line, and the summary
// prints seed and seconds again. The counts are printed whether or not a fault was found; the last
// line and the exit code tell the two apart.
int cmd_soak(const Args& args)
{
    uint32_t seconds = 0, seed = 0;
    tools::CommandLine cl("sdtool soak", "Random calls of a hostile game on the simulated PC, every write and rate checked.");
    cl.add_number("--seconds", seconds, kLongestSoak, "simulated seconds to run")->required();
    cl.add_number("--seed", seed, 0xFFFFFFFFu, "seed of the random calls: the same seed makes the same calls")->required();
    if (auto done = cl.parse(args))
        return *done;
    host::SoakOptions options;
    // The seconds become SimTime before the multiplication. In 32 bits, the longest soak would
    // overflow with any clock above 7,101 Hz.
    options.duration = host::SimTime{seconds} * host::kMasterHz;
    options.seed = seed;
    const host::SoakResult r = host::run_soak(options);
    std::printf("seed %u, %u simulated seconds: %llu int 33h calls, %llu starts of sounddrv, %llu removals, %llu "
                "boots, %llu timer interrupts, %llu endless waits given up\n",
                seed, seconds, static_cast<unsigned long long>(r.calls), static_cast<unsigned long long>(r.starts),
                static_cast<unsigned long long>(r.removals), static_cast<unsigned long long>(r.boots),
                static_cast<unsigned long long>(r.interrupts), static_cast<unsigned long long>(r.abandoned_waits));
    if (r.failed)
        std::printf("FAULT %s\n", r.failure.c_str());
    else
        std::printf("nothing found\n");
    return r.failed ? 1 : 0;
}
