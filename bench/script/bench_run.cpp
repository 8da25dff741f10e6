// A game script playing piece 1 for simulated hours, as `sdtool run` runs
// it without --trace: how fast simulated time passes and the process's
// peak memory after each hour (it stays flat when nothing grows with
// simulated time).
//
//   bench_run [HOURS]   (default 4)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/script/game_run.h"
#include "tools/script/game_script.h"

int main(int argc, char** argv)
{
    const int hours = argc > 1 ? std::atoi(argv[1]) : 4;
    for (int h = 1; h <= hours; ++h) {
        std::istringstream in("at 0 exec sounddrv\nat 0.1 int33 C002 cx=1\nuntil " + std::to_string(h * 3600) + "\n");
        host::GameScript script;
        host::ScriptError error;
        if (!host::parse_game_script(in, "", script, error))
            return 1;
        std::ostringstream out;
        const auto start = std::chrono::steady_clock::now();
        host::run_game_script(script, {}, out);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%d simulated hour(s): %.2f s, %.0f simulated seconds a second, peak memory %ld KB\n", h, seconds,
                    h * 3600 / seconds, usage.ru_maxrss);
    }
    return 0;
}
