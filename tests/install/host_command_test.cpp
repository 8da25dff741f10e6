// The host build of install as a command: run in a shell, with its output
// to a file and its keys from a pipe, and its code-page-437 output on a
// terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "install/host/host_options.h"
#include "platform/host/terminal_console.h"
#include "platform/host/terminal_cp437.h"

namespace fs = std::filesystem;

namespace {

const std::string kDisk1Lines = "Installing Velmoran.\r\n\r\n"
                                "C:\\VEL\\1.DSK\t\xB0\xB0\b\b\x16\x16\r\n"
                                "C:\\VEL\\GAME.EXE\t\xB0\xB0\xB0\b\b\b\x16\x16\x16\r\n";
const std::string kAskDisk2 = "\r\n\r\nPlease insert disk 2 then press any key\r\n";
const std::string kDisk2Lines = "C:\\VEL\\2.DSK\t\xB0\xB0\b\b\x16\x16\r\n";
const std::string kFinish =
    "\r\nVelmoran is now installed on hard disk.\r\nTo run, change directory, type VELMORAN and press enter.\r\n";

class HostCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("install-cmd." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "disk1");
        fs::create_directories(root / "disk2");
        fs::create_directories(root / "games");
        put(root / "disk1" / "1.dsk", "1");
        put(root / "disk1" / "game.exe", std::string(5000, 'g'));
        put(root / "disk2" / "2.dsk", "2");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void put(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }
    static std::string get(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs `install ARGS` in directory `cwd` with `keys` on its standard
    // input; returns its exit code, with out and err filled.
    int install(const fs::path& cwd, const std::string& args, const std::string& keys)
    {
        put(root / "keys", keys);
        const std::string command = "cd '" + cwd.string() + "' && '" INSTALL_COMMAND "' " + args + " <'" +
                                    (root / "keys").string() + "' >'" + (root / "out").string() + "' 2>'" +
                                    (root / "err").string() + "'";
        const int status = std::system(command.c_str());
        out = get(root / "out");
        err = get(root / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root;
    std::string out, err;
};

TEST_F(HostCommand, OutputToAFileIsTheDosBytesAndTheKeyPutsDiskTwoIn)
{
    EXPECT_EQ(install(root / "disk1", "--disk2 ../disk2 ../games/VEL", "k"), 0);
    EXPECT_EQ(out, kDisk1Lines + kAskDisk2 + kDisk2Lines + kFinish);
    EXPECT_EQ(err, "");
    EXPECT_EQ(get(root / "games" / "VEL" / "GAME.EXE"), std::string(5000, 'g'));
    EXPECT_EQ(get(root / "games" / "VEL" / "2.DSK"), "2");
}

TEST_F(HostCommand, StartedInASubdirectoryOfDiskOneItFindsTheMarkerThereAndCopiesTheRoot)
{
    fs::create_directories(root / "disk1" / "sub");
    fs::rename(root / "disk1" / "1.dsk", root / "disk1" / "sub" / "1.dsk");
    EXPECT_EQ(install(root / "disk1" / "sub", "--disk1 .. --disk2 ../../disk2 ../../games/VEL", "k"), 0);
    EXPECT_EQ(out, "Installing Velmoran.\r\n\r\nC:\\VEL\\GAME.EXE\t\xB0\xB0\xB0\b\b\b\x16\x16\x16\r\n" + kAskDisk2 +
                       kDisk2Lines + kFinish);
}

TEST_F(HostCommand, WithoutADiskTwoDirectoryTheDriveIsWhatThePersonPutsThere)
{
    // Nobody swaps the files: every key brings the request again, and the
    // end of the keys ends the wait.
    EXPECT_EQ(install(root / "disk1", "../games/VEL", "abc"), 1);
    EXPECT_EQ(out, kDisk1Lines + kAskDisk2 + kAskDisk2 + kAskDisk2 + kAskDisk2);
    EXPECT_EQ(err, "\ninstall: end of input while waiting for a key\n");
}

TEST_F(HostCommand, ExistingTargetIsAlreadyInstalled)
{
    fs::create_directories(root / "games" / "VEL");
    EXPECT_EQ(install(root / "disk1", root.string() + "/games/vel", ""), 0);
    EXPECT_EQ(out, "Installing Velmoran.\r\n\r\nVelmoran has already been installed.\r\n");
}

TEST_F(HostCommand, UnusableCommandLinesAreRefusedWithAMessage)
{
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"", "install: TARGET is required (see install --help)\n"},
        {"../games/A ../games/B", "install: The following argument was not expected: ../games/B (see install --help)\n"},
        {"--disk2", "install: --disk2: 1 required DIR missing (see install --help)\n"},
        {"--fast ../games/VEL", "install: The following argument was not expected: --fast (see install --help)\n"},
        {"../games/velmoran-game",
         "install: the last name of TARGET must be a DOS name (8 characters, a dot and 3): velmoran-game\n"},
        {"../nowhere/VEL", "install: no such directory: ../nowhere\n"},
        {"--disk2 ../nowhere ../games/VEL", "install: no such directory: ../nowhere\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(install(root / "disk1", c.args, ""), 2) << c.args;
        EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message) << c.args;
        EXPECT_EQ(out, "") << c.args;
    }
    EXPECT_TRUE(fs::is_empty(root / "games"));
}

TEST(DosNames, AreEightCharactersADotAndThree)
{
    for (const char* good : {"VEL", "velmoran", "A.B", "GAME.EXE", "V-1_(2)", "X.ABC"})
        EXPECT_TRUE(install::host_build::is_dos_name(good)) << good;
    for (const char* bad : {"", "VELMORAN9", ".X", "A.", "A.BCDE", "A.B.C", "MY GAME", "A+B", "a\\b", "."})
        EXPECT_FALSE(install::host_build::is_dos_name(bad)) << bad;
}

TEST(TerminalOutput, ShowsCodePage437AsUnicodeAndKeepsTheConsoleControls)
{
    EXPECT_EQ(host::cp437_to_utf8("\xB0\xB0\b\b\x16\r\n"), "\u2591\u2591\b\b\u25AC\r\n");
    EXPECT_EQ(host::cp437_to_utf8("\t\a"), "\t\a");
    // No escape sequence reaches the terminal.
    EXPECT_EQ(host::cp437_to_utf8("\x1B[2J"), "\u2190[2J");
    EXPECT_EQ(host::cp437_to_utf8(std::string("\x00\x01\x7F\x80\xDB\xE1\xFF", 7)),
              " \u263A\u2302\u00C7\u2588\u00DF\u00A0");

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    host::TerminalOutput(pipe_fds[1], true).put(0xB0);
    host::TerminalOutput(pipe_fds[1], false).put(0xB0);
    host::TerminalOutput(pipe_fds[1]).put(0x16);  // a pipe: not translated
    ::close(pipe_fds[1]);
    char got[16] = {};
    const ssize_t n = ::read(pipe_fds[0], got, sizeof got);
    ::close(pipe_fds[0]);
    EXPECT_EQ(std::string(got, static_cast<size_t>(n)), "\u2591\xB0\x16");
}

}  // namespace
