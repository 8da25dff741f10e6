// A game script that loads and plays a sample: with the trace on, every
// level appears as a write to register 0x40 at its own simulated time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/script/game_run.h"
#include "tools/script/game_script.h"

namespace {

TEST(SampleScript, TraceShowsEachLevelAtItsTime)
{
    const auto dir = std::filesystem::temp_directory_path() / ("samples_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir / "BANG.RAW", std::ios::binary);
        const char bytes[] = {'\x80', '\x00', '\x7F', '\xC0', '\x40'};
        f.write(bytes, sizeof bytes);
    }
    std::istringstream text(
        "at 0 exec sounddrv\n"
        "at 0.1 int33 C00C file=BANG.RAW\n"
        "at 0.2 int33 C013 cx=0 dx=170\n"
        "until 0.3\n");
    host::GameScript script;
    host::ScriptError error;
    ASSERT_TRUE(host::parse_game_script(text, dir.string(), script, error)) << error.message;
    std::ostringstream out;
    host::run_game_script(script, {.trace = true}, out);
    std::filesystem::remove_all(dir);

    std::vector<double> times;
    std::vector<std::string> values;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        double t = 0;
        std::string reg, value;
        if (words >> t >> reg >> value && reg == "40" && t > 0.2) {
            times.push_back(t);
            values.push_back(value);
        }
    }
    // The modulator at full level, then one level per interrupt.
    ASSERT_EQ(values, (std::vector<std::string>{"00", "00", "10", "1F", "08", "18"})) << out.str();
    const double period = 170.0 / 1193182.0;
    for (size_t i = 2; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], period, 2e-6) << i;
}

}  // namespace
