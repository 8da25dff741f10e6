// Game scripts: their parsing, and whole sessions through `sdtool run`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/script/game_run.h"
#include "tools/script/game_script.h"
#include "driver/music/builtin_bank.h"
#include "platform/host/previous_owners.h"
#include "platform/host/recording_card.h"
#include "platform/host/register_write_watch.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

TEST(GameScript, BadScriptsNameLineAndColumn)
{
    // Columns count from 1 and point at the word or value at fault: in "cx=70000" the value at 20,
    // but for the unknown "bx" the name at 17. Where a word is missing, the column is one past the
    // end of the line, so the four characters of "at 1" give 5.
    struct Case {
        const char* text;
        int line, column;
    } cases[] = {
        {"at x exec sounddrv", 1, 4},
        {"# fine\n\nat 1 int33 C0G2", 3, 12},
        {"at 1 int33 C002 cx=70000", 1, 20},
        {"at 2 card absent\nat 1 card present", 2, 4},
        {"at 1 int33 C002 bx=1", 1, 17},
        {"at 1 int33 C002 cx=1 cx=2", 1, 22},
        {"until 1\nat 2 card absent", 2, 1},
        {"at 0 run sounddrv", 1, 6},
        {"at 0 sounddrv", 1, 6},
        {"at 0 exec command", 1, 11},
        {"at 0 exec sounddrv.com", 1, 11},
        {"at 1 int33 C00C file=toolongname.dat", 1, 22},
        {"at 1 int33 C004 data=no/such/file", 1, 22},
        {"at 1 int33 C004 data=/", 1, 22},  // a directory holds no data
        {"at 1 card sideways", 1, 11},
        {"at 1", 1, 5},
        {"play 1", 1, 1},
        {"at 1.5.2 card absent", 1, 4},
        {"at 1 show vectors", 1, 11},
        {"at 1 show", 1, 10},
        {"at 1 poke 0x10", 1, 15},
        {"at 1 poke 70000 01", 1, 11},
        {"at 1 poke 5 01 0G", 1, 16},
        {"at 1 poke 5 012", 1, 13},
        {"at 1 poke 0xFFFF 0102", 1, 11},  // past the end of the data space
        {"at 1 load 0 no/such/file", 1, 13},
        {"at 1 load 0", 1, 12},
        {"at 0 exec sounddrv\rat 1 card sideways", 2, 11},  // lines that end with CR only
        {"at 0 exec sounddrv\r\nuntil 86400.001", 2, 7},  // past a day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        // Fresh objects for each case, so that a place left by the case before cannot satisfy the
        // checks.
        host::GameScript script;
        host::ScriptError error;
        EXPECT_FALSE(host::parse_game_script(in, "", script, error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_FALSE(error.message.empty());
    }
}

TEST(GameScript, CommandsTimesTailsAndRegisters)
{
    // The process number keeps test processes that run side by side out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("gamescript." + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Ten bytes, which the check of CX below relies on.
    std::ofstream(dir / "clip.raw", std::ios::binary) << "0123456789";
    std::istringstream in(
        "at 0 exec sounddrv\n"
        "at 0.25 exec sounddrv  /U   # two blanks\n"
        "at 0.5 exec sounddrv/U\n"
        "at 1.5 int33 c004h data=clip.raw dx=0x78 si=16\n"
        "at 1.5 int33 0xC00C file=sub/SONG.DAT cx=12h\n"
        "at 2 card absent\n"
        "until 3\n");
    host::GameScript s;
    host::ScriptError e;
    // The directory passed here is the base for the relative names in data= and file=.
    ASSERT_TRUE(host::parse_game_script(in, dir.string(), s, e)) << e.message;
    // Seven lines give six commands: "until" sets the end of the run and is no command.
    ASSERT_EQ(s.commands.size(), 6u);
    EXPECT_EQ(s.commands[0].tail, "");
    // The tail begins right after the program's name and keeps its leading blanks, as DOS would
    // pass them. Blanks before a # and the comment itself are dropped.
    EXPECT_EQ(s.commands[1].tail, "  /U");
    EXPECT_EQ(s.commands[1].at, host::kMasterHz / 4);
    EXPECT_EQ(s.commands[2].tail, "/U");
    EXPECT_EQ(s.commands[3].ax, 0xC004);
    // The script gives no cx on this line, so the length of clip.raw fills it in.
    EXPECT_EQ(s.commands[3].cx, 10);  // the data's length
    EXPECT_EQ(s.commands[3].dx, 0x78);
    EXPECT_EQ(s.commands[3].si, 16);
    // A trailing h marks hexadecimal just as 0x does, so 12h is 18.
    EXPECT_EQ(s.commands[4].cx, 0x12);
    // Only the last part of the path becomes the name the game passes; the directory is kept apart
    // from it.
    EXPECT_EQ(s.commands[4].file_name, "SONG.DAT");
    EXPECT_EQ(s.commands[4].file_dir, (dir / "sub").string());
    EXPECT_FALSE(s.commands[5].card_present);
    EXPECT_EQ(s.end, 3 * host::kMasterHz);
    EXPECT_EQ(host::format_seconds(s.commands[3].at), "1.500000");
    fs::remove_all(dir);
}

TEST(GameRun, TimesPrintToTheMicrosecondPastSixtyDays)
{
    const host::SimTime day = 86400 * host::kMasterHz;
    EXPECT_EQ(host::format_seconds(0), "0.000000");
    EXPECT_EQ(host::format_seconds(host::kMasterHz - 1), "1.000000");  // rounds up into the next second
    // 60 days of 86400 seconds are 5184000 seconds.
    EXPECT_EQ(host::format_seconds(60 * day + host::kMasterHz / 2), "5184000.500000");
    // A tick count this large times a million exceeds 64 bits, so a plain product in the formatter
    // would show up here.
    EXPECT_EQ(host::format_seconds(999999999 * host::kMasterHz + host::kMasterHz / 4), "999999999.250000");
}

TEST(GameRun, KeepsNoLogOfTheCardsWrites)
{
    // A long run's memory stays flat: the record of every data write is off
    // for the run (the trace watches the writes instead).
    std::istringstream in("at 0 exec sounddrv\nat 0.1 int33 C002 cx=1\nuntil 2\n");
    host::GameScript s;
    host::ScriptError e;
    ASSERT_TRUE(host::parse_game_script(in, "", s, e)) << e.message;
    std::ostringstream out;
    host::run_game_script(s, {.trace = true}, out);
    const std::string text = out.str();
    // Shows that the card was written to, so that the empty record below means the log was off and
    // not that nothing happened.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 100);
    EXPECT_TRUE(host::register_writes().empty());
}

TEST(GameRun, AFileNameIsWhereDsDxPoints)
{
    // Calls below C000h reach the mouse stand-in, which shows DS:DX.
    for (const char* dx : {"", " dx=0x0100"}) {
        SCOPED_TRACE(dx);
        // Once the script leaves DX open and once it sets it; the name has to follow DX in both
        // cases.
        std::istringstream in(std::string("at 0 int33 0001 file=SONG.DAT") + dx + "\n");
        host::GameScript s;
        host::ScriptError e;
        ASSERT_TRUE(host::parse_game_script(in, "", s, e)) << e.message;
        std::ostringstream out;
        host::run_game_script(s, {}, out);
        ASSERT_FALSE(host::mouse_calls().empty());
        const platform::Registers& r = host::mouse_calls().back().regs;
        // The expected name takes 11 characters and its closing zero, so 16 bytes leave room to
        // see a longer wrong one.
        char name[16];
        // Reads the simulated memory after the run has ended, so the run must leave the name in
        // place.
        ASSERT_TRUE(platform::far_read_string({r.dx, r.ds}, name, sizeof name));
        EXPECT_STREQ(name, "H:\\SONG.DAT");
    }
}

struct ToolRun {
    // -1 when the tool did not exit by itself, for example when a signal ended it.
    int exit_code;
    std::string out, err;
};

// Runs the real tool through the shell, with the script in a temporary file. The pipe carries only
// standard output, so standard error goes to a second file. Both names are the same for each call
// in one process; that works because a call removes its files before it returns, and calls must
// not overlap.
ToolRun sdtool_run(const std::string& script, const std::string& options = "")
{
    const fs::path dir = fs::temp_directory_path();
    const std::string stem = "sdtoolrun." + std::to_string(::getpid());
    const fs::path in = dir / (stem + ".txt"), err = dir / (stem + ".err");
    std::ofstream(in) << script;
    const std::string cmd = std::string(SDTOOL_PATH) + " run " + in.string() + " " + options + " 2>" + err.string();
    ToolRun r{};
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    // Reads until the tool closes its output. Stopping sooner could leave the tool blocked on a
    // full pipe or end it on a broken one.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    // This waits for the tool to end; only then is the error file complete and ready to be read.
    const int status = ::pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(err);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    fs::remove(in);
    fs::remove(err);
    return r;
}

TEST(SdtoolRun, AGameSessionFromInstallationToRemoval)
{
    const ToolRun r = sdtool_run(
        "at 0 exec sounddrv\n"
        "at 0.1 int33 C00F\n"
        "at 0.1 int33 BFFF cx=7\n"
        "at 0.2 exec sounddrv\n"
        "at 0.3 int33 C003 cx=1\n"
        "at 1 int33 C011\n"
        "at 1 int33 C007\n"
        "at 1.5 int33 C023\n"
        "at 2 exec sounddrv /u\n"
        "at 2 exec sounddrv /U\n"
        "at 2.1 int33 C00F\n"
        "until 3\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // A pattern, because the ends of the waits depend on the music. C003 always has to wait for a
    // voice and so has a "done at" time; C007 may find the channels idle at once and then has
    // none. C011 gives its slot number, C011h - C000h = 0011h.
    const std::regex expected(
        "0\\.000000 exec sounddrv -> exit 0 resident\n"
        "0\\.100000 C00F -> ax=0045\n"
        "0\\.100000 BFFF -> ax=BFFF\n"
        "0\\.200000 exec sounddrv -> exit 0\n"
        "0\\.300000 C003 -> ax=000[0-8] done at 0\\.3[0-9]{5}\n"
        "1\\.000000 C011 -> ax=0011\n"
        "1\\.000000 C007 -> ax=0000( done at 1\\.[0-9]{6})?\n"
        "1\\.500000 C023 -> ax=C023\n"
        "2\\.000000 exec sounddrv /u -> exit 0\n"
        "2\\.00[0-9]{4} exec sounddrv /U -> exit 0\n"  // after the first one's card test
        "2\\.100000 C00F -> ax=C00F\n");
    // The whole output has to match, so an extra line fails as well.
    EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
}

TEST(SdtoolRun, NoCardNothingInstalls)
{
    // Without "until" the run ends with the last command. The two card lines print nothing, so
    // eight commands give six lines.
    const ToolRun r = sdtool_run(
        "at 0 card absent\n"
        "at 0 exec sounddrv\n"
        "at 0.5 int33 C00F\n"
        "at 1 card present\n"
        "at 1 exec sounddrv /?\n"
        "at 1 int33 C00F\n"
        "at 1 exec sounddrv\n"
        "at 1.5 int33 C00F\n");
    EXPECT_EQ(r.exit_code, 0);
    // The /? start makes no card test and takes no simulated time, so the commands after it still
    // show 1.000000.
    EXPECT_EQ(r.out,
              "0.000000 exec sounddrv -> exit 0\n"
              "0.500000 C00F -> ax=C00F\n"
              "1.000000 exec sounddrv /? -> exit 0\n"
              "1.000000 C00F -> ax=C00F\n"
              "1.000000 exec sounddrv -> exit 0 resident\n"
              "1.500000 C00F -> ax=0045\n");
}

TEST(SdtoolRun, TraceShowsEveryDataWriteWithItsTime)
{
    const ToolRun r = sdtool_run(
        "at 0 exec sounddrv\n"
        "at 0.1 int33 C002 cx=1\n"
        "until 0.5\n",
        "--trace");
    EXPECT_EQ(r.exit_code, 0);
    std::istringstream lines(r.out);
    std::string line;
    // A write's line is the time, the register and the value, the last two as two hexadecimal
    // digits each. Lines of calls do not fit this.
    const std::regex write("[0-9]+\\.[0-9]{6} [0-9A-F]{2} [0-9A-F]{2}");
    int writes = 0, calls = 0;
    std::string last_time = "0.000000";
    while (std::getline(lines, line)) {
        // A call's line, with the time of the call, follows its writes.
        if (!std::regex_match(line, write)) {
            ++calls;
            continue;
        }
        const std::string t = line.substr(0, line.find(' '));
        // Compared as numbers, since text order fails once the seconds gain a digit. Equal times
        // are allowed.
        EXPECT_GE(std::stod(t), std::stod(last_time)) << line;
        last_time = t;
        ++writes;
    }
    // The program start and the one int 33h call; "until" prints no line.
    EXPECT_EQ(calls, 2);
    EXPECT_GT(writes, 100);
    // The card test comes first: timer control 0x60, then 0x80.
    EXPECT_EQ(r.out.substr(r.out.find(' ') + 1, 5), "04 60");
}

TEST(SdtoolRun, MachineViewFromInstallationToRemoval)
{
    // The first "show memory" stands before the start at the same time 0, so it shows the machine
    // before the driver is loaded.
    const ToolRun r = sdtool_run(
        "at 0 show memory\n"
        "at 0 exec sounddrv\n"
        "at 0.5 int33 C002 cx=1\n"
        "at 3.5 exec sounddrv /U\n"
        "at 4 show memory\n"
        "until 4.5\n",
        "--machine");
    EXPECT_EQ(r.exit_code, 0);
    std::istringstream lines(r.out);
    std::vector<std::string> changes, memory_at_boot, memory_after;
    int seconds = 0;
    for (std::string line; std::getline(lines, line);) {
        // Lines have different numbers of words; those a line lacks stay empty, and lines of other
        // kinds are passed over.
        std::istringstream words(line);
        std::string t, what, a, b, c, d;
        words >> t >> what >> a >> b >> c >> d;
        if (what == "int08" || what == "int33")
            changes.push_back(what + " " + b);
        else if (what == "pit")
            changes.push_back("pit " + a);
        else if (what == "memory")
            (t == "0.000000" ? memory_at_boot : memory_after).push_back(a + b + c + d);
        else if (what == "second") {
            // These lines come in order, one for each full second, so the count tells which second
            // a line describes.
            ++seconds;
            // While the driver runs: 874 or 875 interrupts, 18 or 19 of
            // them passed on to the BIOS clock, the driver's EOI on the rest.
            const auto value = [](const std::string& field) { return std::stoi(field.substr(field.find('=') + 1)); };
            const int n = value(a), eoi = value(b), bios = value(c);
            // Only seconds 2 and 3 lie wholly between the installation at 0 and the removal at
            // 3.5. The timer's 1193182 Hz divided by 1365 gives about 874.1 interrupts a second.
            if (seconds >= 2 && seconds <= 3) {
                EXPECT_GE(n, 874) << line;
                EXPECT_LE(n, 875) << line;
                EXPECT_GE(bios, 18) << line;
                EXPECT_LE(bios, 19) << line;
                // Each interrupt is ended exactly once, by the driver or by the BIOS clock it was
                // passed to.
                EXPECT_EQ(eoi + bios, n) << line;
            }
            if (seconds == 4) {
                // The wide margin is for the change of rate in the middle of this second.
                EXPECT_NEAR(bios, 18, 4) << line;  // the BIOS clock's own rate from 3.5 s on
            }
        }
    }
    // The order counts too: the driver's timer handler is in place before the fast rate is set,
    // and at removal the mouse vector goes back first and the rate last.
    EXPECT_EQ(changes, (std::vector<std::string>{"int08 music-handler", "pit 1365", "int33 driver-entry",
                                                 "int33 mouse-driver", "int08 bios-clock", "pit 65536"}));
    // The run stops at 4.5, and the half second left over gets no line.
    EXPECT_EQ(seconds, 4);
    // Without this, two empty lists would pass as equal memory.
    ASSERT_FALSE(memory_at_boot.empty());
    EXPECT_EQ(memory_after, memory_at_boot);
    EXPECT_NE(r.out.find("sounddrv /U -> exit 0"), std::string::npos);
}

TEST(SdtoolRun, PokeAndLoadPutBytesIntoTheDataSpace)
{
    // Songs 100 and 101 have no Sequence until their SongTable entries are
    // given song 2's position: one poked, one loaded from a file.
    const uint16_t song2 = static_cast<uint16_t>(builtin_bank_image[0x1A2 + 4] | builtin_bank_image[0x1A2 + 5] << 8);
    // Positions count from kBankBase while the image array starts at 0, hence the subtraction. The
    // byte found there is the channel whose ticks are asked for below.
    const int channel = builtin_bank_image[song2 - kBankBase];
    char entry[8], load_at[8];
    // The poke takes bytes in memory order, so a position of 1234h would be written as "3412".
    std::snprintf(entry, sizeof entry, "%02X%02X", song2 & 0xFF, song2 >> 8);
    // Song 101's entry is 2 * 101 = 202 bytes into the table; song 100's, poked below, is at 200.
    std::snprintf(load_at, sizeof load_at, "%Xh", kBuiltinSongTablePos + 202);
    const fs::path file = fs::temp_directory_path() / ("song2entry." + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << static_cast<char>(song2 & 0xFF) << static_cast<char>(song2 >> 8);
    const std::string ticks = "int33 C01D cx=" + std::to_string(channel) + "\n";
    // Song 100 is requested before and after the poke, so that only the new entry can make the
    // difference. C011 stops it before song 101 starts; otherwise its ticks could pass for those
    // of song 101.
    const ToolRun r = sdtool_run("at 0 exec sounddrv\n"
                                 "at 0.1 int33 C002 cx=100\n"
                                 "at 0.2 " + ticks +
                                 "at 0.3 poke " + std::to_string(kBuiltinSongTablePos + 200) + " " + entry + "\n"
                                 "at 0.3 load " + load_at + " " + file.string() + "\n"
                                 "at 0.4 int33 C002 cx=100\n"
                                 "at 0.5 " + ticks +
                                 "at 0.6 int33 C011\n"
                                 "at 0.7 int33 C002 cx=101\n"
                                 "at 0.8 " + ticks);
    fs::remove(file);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("0.200000 C01D -> ax=0000\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("0.500000 C01D -> ax=0000\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("0.800000 C01D -> ax=0000\n"), std::string::npos) << r.out;
}

TEST(SdtoolRun, AWaitThatOutlastsTheRun)
{
    // Nothing plays, so C006 never returns. The caller is still inside it at 0.5, and the C00F
    // after it gets no turn and no line.
    const ToolRun r = sdtool_run("at 0 exec sounddrv\nat 0.1 int33 C006\nat 0.5 int33 C00F\nuntil 1\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "0.000000 exec sounddrv -> exit 0 resident\n0.100000 C006 -> still waiting at END\n");
}

TEST(SdtoolRun, AProgramStartedAtTheEndOfTheRunRunsToItsExit)
{
    // Without "until" the run ends with the last command; with it, at 0.5.
    for (const char* end : {"", "until 0.5\n"}) {
        SCOPED_TRACE(end);
        // The removal's card test and its clean-up take simulated time beyond 0.5, so the run has
        // to go on past its end for the exit line to appear.
        const ToolRun r = sdtool_run(std::string("at 0 exec sounddrv\nat 0.5 exec sounddrv /U\n") + end);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "0.000000 exec sounddrv -> exit 0 resident\n0.500000 exec sounddrv /U -> exit 0\n");
    }
}

TEST(SdtoolRun, BadScriptExitsWithTwoAndThePlace)
{
    const ToolRun r = sdtool_run("at 0 exec sounddrv\nat 1 int33 C002 cx=abc\n");
    EXPECT_EQ(r.exit_code, 2);
    // The good first line leaves no output either: the whole script is parsed before its first
    // command runs.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(":2:20: bad number 'abc'"), std::string::npos) << r.err;
}

TEST(SdtoolRun, ADirectoryOrAMissingFileIsNoScript)
{
    const fs::path err = fs::temp_directory_path() / ("sdtoolrun.dir." + std::to_string(::getpid()));
    // On Linux a directory can be opened as a file and fails only when read, so a check of the
    // opening alone would miss it.
    for (const fs::path& script : {fs::temp_directory_path(), fs::temp_directory_path() / "no such script"}) {
        SCOPED_TRACE(script);
        // The quotes keep the blanks in "no such script" from splitting the name into several
        // arguments.
        const std::string cmd = std::string(SDTOOL_PATH) + " run '" + script.string() + "' 2>" + err.string();
        const int status = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
        std::ifstream e(err);
        const std::string message((std::istreambuf_iterator<char>(e)), {});
        EXPECT_NE(message.find("cannot read"), std::string::npos) << message;
    }
    fs::remove(err);
}

}  // namespace
