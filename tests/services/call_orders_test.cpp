// Call orders a game may make, as game scripts on the simulated PC with the
// machine view: StartTimer during a sample begun with the timer stopped, a
// second StopTimer, a second start of sounddrv during a sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/script/game_run.h"
#include "tools/script/game_script.h"

namespace fs = std::filesystem;

namespace {

struct Line {
    double t;
    std::vector<std::string> words;  // after the time
};

// Runs the script beside s1000.raw, a sample of 1,000 varied bytes, and
// returns the output's lines split into words.
std::vector<Line> run(const std::string& text, bool trace)
{
    const fs::path dir = fs::temp_directory_path() / ("call_orders." + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream f(dir / "s1000.raw", std::ios::binary);
        for (int i = 0; i < 1000; ++i)
            f.put(static_cast<char>(i * 7));
    }
    std::istringstream in(text);
    host::GameScript script;
    host::ScriptError error;
    EXPECT_TRUE(host::parse_game_script(in, dir.string(), script, error)) << error.message;
    std::ostringstream out;
    host::run_game_script(script, {.trace = trace, .machine = true}, out);
    fs::remove_all(dir);
    std::vector<Line> lines;
    std::istringstream all(out.str());
    for (std::string s; std::getline(all, s);) {
        std::istringstream words(s);
        Line l{};
        words >> l.t;
        for (std::string w; words >> w;)
            l.words.push_back(w);
        lines.push_back(std::move(l));
    }
    return lines;
}

// The AX a call returned: "AX -> ax=XXXX ...".
std::string result_of(const std::vector<Line>& lines, double t, const std::string& ax)
{
    for (const Line& l : lines)
        if (l.t == t && l.words.size() >= 3 && l.words[0] == ax && l.words[1] == "->")
            return l.words[2];
    return "no such call";
}

bool is_write(const Line& l) { return l.words.size() == 2 && l.words[0].size() == 2 && l.words[1].size() == 2; }

// "second ... ticks=K" at the end of second `s`.
long bios_ticks_at(const std::vector<Line>& lines, int s)
{
    for (const Line& l : lines)
        if (!l.words.empty() && l.words[0] == "second" && l.t == s)
            return std::stol(l.words.back().substr(l.words.back().find('=') + 1));
    return -1;
}

TEST(CallOrders, StartTimerDuringASampleBegunWithTheTimerStopped)
{
    const std::vector<Line> lines = run(
        "at 0 exec sounddrv\n"
        "at 0.1 int33 C00C file=s1000.raw\n"
        "at 0.2 int33 C019\n"
        "at 0.3 int33 C013 cx=0 dx=1193\n"
        "at 0.5 int33 C018\n"
        "at 60 int33 C002 cx=1\n"
        "at 61 int33 C01D cx=0\n"
        "at 62 int33 C018\n"
        "at 63 int33 C01D cx=0\n"
        "until 70.1\n",
        false);
    // The BIOS clock stood still only while the sample held the timer, from
    // 0.3 to 0.5 s, and then kept its rate: 18.211 ticks a second.
    const long at60 = bios_ticks_at(lines, 60), at70 = bios_ticks_at(lines, 70);
    EXPECT_NEAR(at60, 18.21 * 59.8, 2);
    EXPECT_NEAR(at70 - at60, 182, 1);
    EXPECT_NE(result_of(lines, 61, "C01D"), "ax=0000");  // piece 1 plays
    EXPECT_NE(result_of(lines, 63, "C01D"), "ax=0000");
    // From StartTimer on, the music handler owns int 08h and never the BIOS
    // clock alone; the second StartTimer does not hook again.
    std::vector<std::string> owners;
    for (const Line& l : lines)
        if (l.t >= 0.5 && !l.words.empty() && l.words[0] == "int08")
            owners.push_back(l.words.back());
    EXPECT_EQ(owners, std::vector<std::string>{"music-handler"});
}

TEST(CallOrders, ASecondStopTimerStillResetsTheChipAndTheChannels)
{
    const std::vector<Line> lines = run(
        "at 0 exec sounddrv\n"
        "at 0.1 int33 C019\n"
        "at 0.2 int33 C002 cx=1\n"
        "at 0.2 int33 C01A\n"
        "at 0.21 int33 C01A\n"
        "at 0.22 int33 C01A\n"
        "at 0.3 int33 C019\n"
        "at 0.4 int33 C01D cx=0\n"
        "until 0.5\n",
        true);
    EXPECT_EQ(result_of(lines, 0.4, "C01D"), "ax=0000");
    int resets = 0, pit = 0;
    for (const Line& l : lines) {
        if (l.t < 0.3 || l.t >= 0.4)
            continue;
        if (is_write(l) && l.words[0] >= "40" && l.words[0] <= "55" && l.words[1] == "3F")
            ++resets;  // an operator's level set to silence
        if (!l.words.empty() && l.words[0] == "pit") {
            EXPECT_EQ(l.words[1], "65536");
            ++pit;
        }
        // int 08h stays the BIOS clock's: never null, never the driver's.
        EXPECT_NE(l.words.empty() ? "" : l.words[0], "int08") << l.t;
    }
    EXPECT_EQ(resets, 18);  // both operators of all nine voices
    EXPECT_EQ(pit, 1);
}

TEST(CallOrders, ASecondStartDuringASampleLeavesRegister40Selected)
{
    const std::vector<Line> lines = run(
        "at 0 exec sounddrv\n"
        "at 0.1 int33 C00C file=s1000.raw\n"
        "at 0.2 int33 C013 cx=0 dx=120\n"
        "at 0.24 show memory\n"
        "at 0.25 exec sounddrv\n"
        "at 0.25 int33 C01E\n"
        "at 0.26 show memory\n"
        "until 0.35\n",
        true);
    // From the sample's first level to its end every write goes to register
    // 40h, but the card test's own six, which come together.
    std::vector<std::string> others;
    int levels = 0;
    bool playing = false;
    for (const Line& l : lines) {
        if (!l.words.empty() && l.words[0] == "int08")
            playing = l.words.back() == "sample-handler";
        if (!playing || !is_write(l))
            continue;
        if (l.words[0] == "40")
            ++levels, others.push_back("|");
        else
            others.push_back(l.words[0] + " " + l.words[1]);
    }
    const std::string card_test[] = {"04 60", "04 80", "02 FF", "04 21", "04 60", "04 80"};
    const auto at = std::search(others.begin(), others.end(), std::begin(card_test), std::end(card_test));
    ASSERT_NE(at, others.end());
    others.erase(at, at + 6);
    EXPECT_EQ(std::count(others.begin(), others.end(), "|"), static_cast<long>(others.size()));
    EXPECT_EQ(levels, 1000);
    // The second copy ends without installing, the resident copy's sample
    // still playing, and the memory as it was.
    EXPECT_NE(result_of(lines, 0.25, "C01E"), "ax=0000");
    std::vector<std::string> before, after;
    for (const Line& l : lines) {
        if (l.words.empty() || l.words[0] != "memory")
            continue;
        (l.t == 0.24 ? before : after).push_back(l.words[1] + l.words[2] + l.words[3]);
    }
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    bool second_exit = false;
    for (const Line& l : lines)
        if (l.t == 0.25 && l.words.size() >= 4 && l.words[0] == "exec")
            second_exit = l.words.back() == "0";
    EXPECT_TRUE(second_exit);
}

}  // namespace
