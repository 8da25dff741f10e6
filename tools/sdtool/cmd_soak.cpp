// sdtool soak --seconds S --seed N: a hostile game on the simulated PC
// (tools/script/soak.h). Prints what it did; exit 0 when nothing was
// found, 1 with the first fault.
#include <cstdio>
#include <string>

#include "commands.h"
#include "platform/host/sim_clock.h"
#include "tools/script/soak.h"

namespace {
int usage()
{
    std::fprintf(stderr, "usage: sdtool soak --seconds S --seed N\n");
    return 2;
}

// A whole number of at most `digits` decimal digits.
bool whole_number(const std::string& s, size_t digits, uint64_t& value)
{
    if (s.empty() || s.size() > digits || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(s);
    return true;
}
}  // namespace

int cmd_soak(const Args& args)
{
    uint64_t seconds = 0, seed = 0;
    bool have_seconds = false, have_seed = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--seconds" || a == "--seed") && i + 1 < args.size()) {
            const std::string& v = args[++i];
            const bool ok = a == "--seconds" ? whole_number(v, 6, seconds) && seconds <= 86400 * 7
                                             : whole_number(v, 10, seed) && seed <= 0xFFFFFFFFu;
            if (!ok)
                return std::fprintf(stderr, "sdtool soak: bad %s '%s'\n", a.c_str(), v.c_str()), 2;
            (a == "--seconds" ? have_seconds : have_seed) = true;
        } else {
            return usage();
        }
    }
    if (!have_seconds || !have_seed)
        return usage();
    host::SoakOptions options;
    options.duration = seconds * host::kMasterHz;
    options.seed = static_cast<uint32_t>(seed);
    const host::SoakResult r = host::run_soak(options);
    std::printf("seed %llu, %llu simulated seconds: %llu int 33h calls, %llu starts of sounddrv, %llu removals, %llu "
                "boots, %llu timer interrupts, %llu endless waits given up\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seconds),
                static_cast<unsigned long long>(r.calls), static_cast<unsigned long long>(r.starts),
                static_cast<unsigned long long>(r.removals), static_cast<unsigned long long>(r.boots),
                static_cast<unsigned long long>(r.interrupts), static_cast<unsigned long long>(r.abandoned_waits));
    if (r.failed) {
        std::printf("FAULT %s\n", r.failure.c_str());
        return 1;
    }
    std::printf("nothing found\n");
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
