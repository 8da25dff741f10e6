#include "tools/script/seconds_format.h"

#include <cstdio>

namespace host {

std::string format_seconds(SimTime t)
{
    // Whole seconds apart from the fraction: t * 1,000,000 would overflow
    // after 59.6 simulated days.
    uint64_t whole = t / kMasterHz;
    uint64_t micro = (t % kMasterHz * 1000000 + kMasterHz / 2) / kMasterHz;
    if (micro == 1000000) {
        ++whole;
        micro = 0;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu.%06llu", static_cast<unsigned long long>(whole),
                  static_cast<unsigned long long>(micro));
    return buf;
}

}  // namespace host
