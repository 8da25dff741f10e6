// The installer on the simulated DOS: drive A: is a scratch directory per
// floppy disk, drive C: the hard disk, and every byte printed is compared.
#include "install/installer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/host/dos_fault_hook.h"
#include "platform/host/dos_files.h"
#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// What the user sees, message by message, with the line ends printed
// around each.
const std::string kStart = "Installing Velmoran.\r\n\r\n";
const std::string kAskDisk1 = "\r\n\r\nPlease insert disk 1 then press any key\r\n";
const std::string kAskDisk2 = "\r\n\r\nPlease insert disk 2 then press any key\r\n";
const std::string kFinish =
    "\r\nVelmoran is now installed on hard disk.\r\nTo run, change directory, type VELMORAN and press enter.\r\n";
const std::string kAlreadyInstalled = "Velmoran has already been installed.\r\n";
const std::string kCorrupt = "\r\nSource disk corrupt. Installation terminated.\r\n\r\n";
const std::string kCannotWrite = "\r\nCannot write to hard disk. Installation terminated.\r\n\r\n";
// The same when the target directory cannot be made: in the place of the
// already-installed message.
const std::string kCannotMakeTarget = "Cannot write to hard disk. Installation terminated.\r\n";

// Progress bars: the empty bar, the backspaces, one rectangle per read.
const std::string kBarEmptyFile = "\xB0\xB0\b\b\x16";
const std::string kBarOneChunk = "\xB0\xB0\b\b\x16\x16";             // 1 to 4,095 bytes
const std::string kBarFullChunk = "\xB0\xB0\xB0\b\b\b\x16\x16";      // 4,096 bytes
const std::string kBarTwoChunks = "\xB0\xB0\xB0\b\b\b\x16\x16\x16";  // 4,097 to 8,191 bytes

std::string line(const std::string& path, const std::string& bar) { return path + "\t" + bar + "\r\n"; }

// Recognisable contents: no two chunks alike.
std::string contents(size_t size, unsigned seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 4096 * 7 + seed) & 0xFF);
    return s;
}

// The person at the keyboard ran out of things to do while the installer
// still waits: the test has failed, and the run must end.
struct NoMoreKeys {};

class Installer : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("install." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        disk1 = root / "disk1";
        disk2 = root / "disk2";
        hard = root / "hard";
        for (const auto& d : {disk1, disk2, hard})
            fs::create_directories(d);
        host::reset_dos();
        host::reset_files();
        host::set_drive_root('A', disk1.string());
        host::set_drive_root('C', hard.string());
        host::set_current_drive('A');
        host::set_console_sink([this](uint8_t c) { screen += static_cast<char>(c); });
        host::set_key_source([this]() -> uint8_t {
            ++keys_pressed;
            if (before_key.empty())
                throw NoMoreKeys{};
            const auto action = before_key.front();
            before_key.pop_front();
            action();
            return 'y';
        });
    }
    void TearDown() override
    {
        host::set_dos_fault_hook({});
        host::reset_files();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void put(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }
    static std::string get(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::set<std::string> names_in(const fs::path& dir)
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }

    // The usual two disks: each with its marker, disk 2 put in at the first
    // key press.
    void markers()
    {
        put(disk1 / "1.dsk", "1");
        put(disk2 / "2.dsk", "2");
    }
    void insert_disk2_at_next_key()
    {
        before_key.push_back([this] { host::set_drive_root('A', disk2.string()); });
    }
    void wait_at_next_key() { before_key.push_back([] {}); }

    uint8_t run(const std::string& tail)
    {
        host::ProgramResult r;
        try {
            r = host::run_program(install::install_main, tail);
        } catch (const NoMoreKeys&) {
            ADD_FAILURE() << "the installer kept waiting for a key; it printed:\n" << screen;
            return 0xFF;
        }
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.resident);
        return r.exit_code;
    }

    fs::path root, disk1, disk2, hard;
    std::string screen;
    std::deque<std::function<void()>> before_key;
    int keys_pressed = 0;
};

TEST_F(Installer, FreshInstallOfTwoDisksCopiesEveryFileWithItsProgressLine)
{
    markers();
    put(disk1 / "GAME.EXE", contents(5000, 1));
    put(disk2 / "DATA.DAT", contents(4096, 2));
    put(disk2 / "EMPTY.TXT", "");
    // While the installer asks for disk 2 it has kept 64 KB for itself and
    // holds no copy buffer.
    before_key.push_back([this] {
        const uint16_t psp = platform::dos_get_psp();
        ASSERT_NE(host::arena().find(psp), nullptr);
        EXPECT_EQ(host::arena().find(psp)->paragraphs, 4096);
        int blocks = 0;
        for (const auto& b : host::arena().blocks())
            blocks += b.owner == psp;
        EXPECT_EQ(blocks, 2);  // the program and its environment
        host::set_drive_root('A', disk2.string());
    });

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart +                                      //
                          line("C:\\VEL\\1.DSK", kBarOneChunk) +     //
                          line("C:\\VEL\\GAME.EXE", kBarTwoChunks) +  //
                          kAskDisk2 +                                //
                          line("C:\\VEL\\2.DSK", kBarOneChunk) +     //
                          line("C:\\VEL\\DATA.DAT", kBarFullChunk) +  //
                          line("C:\\VEL\\EMPTY.TXT", kBarEmptyFile) + kFinish);
    EXPECT_EQ(keys_pressed, 1);
    EXPECT_EQ(names_in(hard / "VEL"), (std::set<std::string>{"1.DSK", "2.DSK", "DATA.DAT", "EMPTY.TXT", "GAME.EXE"}));
    EXPECT_EQ(get(hard / "VEL" / "GAME.EXE"), contents(5000, 1));
    EXPECT_EQ(get(hard / "VEL" / "DATA.DAT"), contents(4096, 2));
    EXPECT_EQ(get(hard / "VEL" / "EMPTY.TXT"), "");
    EXPECT_EQ(host::open_file_count(platform::dos_get_psp()), 0);
}

TEST_F(Installer, ProgressBarHasOneBlockPerStartedChunkPlusTwoAndOneRectanglePerRead)
{
    const struct {
        size_t size;
        std::string bar;
    } cases[] = {
        {0, kBarEmptyFile},
        {1, kBarOneChunk},
        {4095, kBarOneChunk},
        {4096, kBarFullChunk},
        {4097, kBarTwoChunks},
        {5000, kBarTwoChunks},  // reads of 4,096, 904 and 0 bytes
        {8192, "\xB0\xB0\xB0\xB0\b\b\b\b\x16\x16\x16"},
    };
    markers();
    std::string expected = kStart + line("C:\\VEL\\1.DSK", kBarOneChunk);
    for (const auto& c : cases) {
        // "Z0" < "Z1" < "Z4095" < ...: the search returns them in this order.
        put(disk1 / ("Z" + std::to_string(c.size)), contents(c.size, static_cast<unsigned>(c.size)));
        expected += line("C:\\VEL\\Z" + std::to_string(c.size), c.bar);
    }
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, expected + kAskDisk2 + line("C:\\VEL\\2.DSK", kBarOneChunk) + kFinish);
    for (const auto& c : cases)
        EXPECT_EQ(get(hard / "VEL" / ("Z" + std::to_string(c.size))), contents(c.size, static_cast<unsigned>(c.size)))
            << c.size;
}

TEST_F(Installer, OnlyAnExistingTargetIsAlreadyInstalledAndAnyOtherFailureIsTheHardDisks)
{
    markers();
    put(disk1 / "GAME.EXE", "game");
    fs::create_directories(hard / "VEL");
    put(hard / "VEL" / "OLD.SAV", "saved");
    put(hard / "FILE", "a file");
    const struct {
        const char* tail;
        std::string message;
    } cases[] = {
        {" C:\\VEL", kAlreadyInstalled},
        {" c:\\vel", kAlreadyInstalled},
        {" C:\\FILE", kCannotMakeTarget},  // a file, not an earlier installation
        {" C:\\NOPE\\VEL", kCannotMakeTarget},
        {" Q:\\VEL", kCannotMakeTarget},
        {" C:\\VEL\\..", kCannotMakeTarget},
        {" C:\\VEL\\.", kCannotMakeTarget},
        {" C:..", kCannotMakeTarget},
        {" .", kCannotMakeTarget},
    };
    for (const auto& c : cases) {
        screen.clear();
        EXPECT_EQ(run(c.tail), 0);
        EXPECT_EQ(screen, kStart + c.message) << c.tail;
    }
    EXPECT_EQ(keys_pressed, 0);
    EXPECT_EQ(names_in(hard / "VEL"), std::set<std::string>{"OLD.SAV"});
    EXPECT_EQ(names_in(hard), (std::set<std::string>{"VEL", "FILE"}));
}

TEST_F(Installer, DirectoryThatTheHardDiskRefusesIsNotAnEarlierInstallation)
{
    // A read-only file system or a directory without write permission:
    // the simulated DOS's make-directory call fails as DOS's would.
    markers();
    host::set_dos_fault_hook([](host::DosService service, uint16_t&) {
        return service == host::DosService::make_directory;
    });
    EXPECT_EQ(run(" C:\\VEL"), 0);
    EXPECT_EQ(screen, kStart + kCannotMakeTarget);
    EXPECT_TRUE(fs::is_empty(hard));
}

TEST_F(Installer, TargetOfThirtyCharactersIsUsedAndLongerOrMissingEndsSilently)
{
    markers();
    fs::create_directories(hard / "AAAAAAAA" / "BBBBBBBB");
    const std::string thirty = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCC.D";
    ASSERT_EQ(thirty.size(), 30u);
    for (const std::string& tail : {std::string(), std::string(" "), " " + thirty + "X", " C:\\VEL" + std::string(25, 'X')}) {
        screen.clear();
        EXPECT_EQ(run(tail), 0);
        EXPECT_EQ(screen, "") << "tail of " << tail.size();
    }
    EXPECT_EQ(names_in(hard), std::set<std::string>{"AAAAAAAA"});
    EXPECT_TRUE(fs::is_empty(hard / "AAAAAAAA" / "BBBBBBBB"));

    insert_disk2_at_next_key();
    EXPECT_EQ(run(" " + thirty), 0);
    EXPECT_EQ(screen, kStart + line(thirty + "\\1.DSK", kBarOneChunk) + kAskDisk2 +
                          line(thirty + "\\2.DSK", kBarOneChunk) + kFinish);
    EXPECT_EQ(get(hard / "AAAAAAAA" / "BBBBBBBB" / "CCCCCCC.D" / "2.DSK"), "2");
}

TEST_F(Installer, ArgumentIsTakenAsTypedAfterItsFirstCharacter)
{
    markers();
    // Further blanks belong to the name, which DOS refuses: nothing is split
    // off and created.
    for (const char* tail : {" C:\\VEL X", " C:\\VEL ", "  C:\\VEL"}) {
        screen.clear();
        EXPECT_EQ(run(tail), 0);
        EXPECT_EQ(screen, kStart + kCannotMakeTarget) << '"' << tail << '"';
    }
    EXPECT_TRUE(fs::is_empty(hard));

    // The first character is skipped without being looked at.
    insert_disk2_at_next_key();
    screen.clear();
    EXPECT_EQ(run("/C:\\VEL"), 0);
    EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + kAskDisk2 + line("C:\\VEL\\2.DSK", kBarOneChunk) +
                          kFinish);
}

TEST_F(Installer, DiskStillInTheDriveBringsThePromptAgainAtEveryKey)
{
    markers();
    wait_at_next_key();
    wait_at_next_key();
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + kAskDisk2 + kAskDisk2 + kAskDisk2 +
                          line("C:\\VEL\\2.DSK", kBarOneChunk) + kFinish);
    EXPECT_EQ(keys_pressed, 3);
}

TEST_F(Installer, FirstDiskIsAskedForWhenTheDriveHoldsAnother)
{
    markers();
    const fs::path other = root / "other";
    fs::create_directories(other);
    put(other / "README", "not the game");
    host::set_drive_root('A', other.string());
    before_key.push_back([this] { host::set_drive_root('A', disk1.string()); });
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart + kAskDisk1 + line("C:\\VEL\\1.DSK", kBarOneChunk) + kAskDisk2 +
                          line("C:\\VEL\\2.DSK", kBarOneChunk) + kFinish);
}

TEST_F(Installer, MarkerIsLookedUpInTheCurrentDirectoryAndTheFilesInTheRoot)
{
    fs::create_directories(disk1 / "SUB");
    put(disk1 / "SUB" / "1.DSK", "1");
    put(disk1 / "GAME.EXE", contents(100, 3));
    put(disk1 / "SUB" / "INNER.DAT", "inner");
    put(disk2 / "2.DSK", "2");
    ASSERT_TRUE(host::set_current_directory('A', "\\SUB"));
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart + line("C:\\VEL\\GAME.EXE", kBarOneChunk) + kAskDisk2 +
                          line("C:\\VEL\\2.DSK", kBarOneChunk) + kFinish);
    EXPECT_EQ(names_in(hard / "VEL"), (std::set<std::string>{"2.DSK", "GAME.EXE"}));
}

TEST_F(Installer, RootWithoutOrdinaryFilesIsACorruptDisk)
{
    fs::create_directories(disk1 / "SUB");
    put(disk1 / "SUB" / "1.DSK", "1");
    put(disk1 / "HIDDEN.DAT", "h");
    host::mark_attributes((disk1 / "HIDDEN.DAT").string(), 0x02);
    ASSERT_TRUE(host::set_current_directory('A', "\\SUB"));

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart + kCorrupt);
    EXPECT_TRUE(fs::is_empty(hard / "VEL"));
}

TEST_F(Installer, OnlyOrdinaryFilesOfTheRootAreCopied)
{
    markers();
    put(disk1 / "HIDDEN.DAT", "h");
    put(disk1 / "SYSTEM.DAT", "s");
    put(disk1 / "PLAIN.DAT", "p");
    fs::create_directories(disk1 / "SUBDIR");
    put(disk1 / "SUBDIR" / "INNER.DAT", "i");
    host::mark_attributes((disk1 / "HIDDEN.DAT").string(), 0x02);
    host::mark_attributes((disk1 / "SYSTEM.DAT").string(), 0x04);
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + line("C:\\VEL\\PLAIN.DAT", kBarOneChunk) +
                          kAskDisk2 + line("C:\\VEL\\2.DSK", kBarOneChunk) + kFinish);
    EXPECT_EQ(names_in(hard / "VEL"), (std::set<std::string>{"1.DSK", "2.DSK", "PLAIN.DAT"}));
}

TEST_F(Installer, ReadOnlySourceGivesAnOrdinaryWritableCopy)
{
    markers();
    put(disk1 / "GAME.EXE", "game");
    fs::permissions(disk1 / "GAME.EXE", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(host::host_attributes((disk1 / "GAME.EXE").string()) & 0x01, 0x01);
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(get(hard / "VEL" / "GAME.EXE"), "game");
    EXPECT_EQ(host::host_attributes((hard / "VEL" / "GAME.EXE").string()) & 0x07, 0);
    EXPECT_NE(fs::status(hard / "VEL" / "GAME.EXE").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(Installer, SourceThatCannotBeOpenedOrReadIsACorruptDisk)
{
    // A directory entry whose data cannot be reached, and one whose reads
    // fail (the kernel refuses to read this process's page 0).
    const struct {
        const char* name;
        fs::path points_to;
        bool opened;  // the target is created once the source is open
    } cases[] = {
        {"BAD.DAT", root / "missing", false},
        {"BAD.DAT", "/proc/self/mem", true},
    };
    if (!fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "needs /proc";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points_to);
        fs::remove_all(hard / "VEL");
        fs::remove_all(disk1);
        fs::create_directories(disk1);
        put(disk1 / "1.DSK", "1");
        put(disk1 / "ZLAST.DAT", "never reached");
        fs::create_symlink(c.points_to, disk1 / c.name);
        screen.clear();

        EXPECT_EQ(run(" C:\\VEL"), 0);

        EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + "C:\\VEL\\BAD.DAT\t\xB0\xB0\b\b" + kCorrupt);
        EXPECT_FALSE(fs::exists(hard / "VEL" / "ZLAST.DAT"));
        EXPECT_EQ(fs::exists(hard / "VEL" / "BAD.DAT"), c.opened);
    }
    // A second run does not repair it: the directory is there.
    screen.clear();
    EXPECT_EQ(run(" C:\\VEL"), 0);
    EXPECT_EQ(screen, kStart + kAlreadyInstalled);
}

TEST_F(Installer, NoMemoryForACopyBufferEndsBeforeTheFileLine)
{
    markers();
    before_key.push_back([this] {
        // Another program takes all the memory the installer gave back.
        uint16_t segment = 0, largest = 0;
        ASSERT_TRUE(host::arena().allocate(host::arena().largest_free(), host::shell_psp(), segment, largest));
        host::set_drive_root('A', disk2.string());
    });

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + kAskDisk2 + kCorrupt);
    EXPECT_FALSE(fs::exists(hard / "VEL" / "2.DSK"));
}

// Keeps every file this process writes below `bytes` for its lifetime, as
// a hard disk that fills up does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(Installer, TargetThatCannotBeWrittenStopsWithItsOwnMessageAndKeepsNoPartialData)
{
    markers();
    put(disk2 / "BIG.DAT", contents(10000, 4));
    put(disk2 / "ZLAST.DAT", "never reached");
    const fs::path big = hard / "VEL" / "BIG.DAT";
    const std::string kBigBar = "\xB0\xB0\xB0\xB0\b\b\b\b";
    std::optional<FileSizeLimit> limit;
    const struct {
        const char* what;
        std::function<void()> spoil_target;  // done while disk 2 is asked for
        std::string bar_before_failure;
    } cases[] = {
        {"a directory of the same name", [&] { fs::create_directories(big); }, kBigBar},
        {"a device without space", [&] { fs::create_symlink("/dev/full", big); }, kBigBar},
        // No file grows past 6,000 bytes: the second chunk is written in part.
        {"a disk that fills up after the first chunk", [&] { limit.emplace(6000); }, kBigBar + "\x16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hard / "VEL");
        host::set_drive_root('A', disk1.string());
        screen.clear();
        before_key.push_back([&] {
            c.spoil_target();
            host::set_drive_root('A', disk2.string());
        });
        EXPECT_EQ(run(" C:\\VEL"), 0);
        limit.reset();
        EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + kAskDisk2 +
                              line("C:\\VEL\\2.DSK", kBarOneChunk) + "C:\\VEL\\BIG.DAT\t" + c.bar_before_failure +
                              kCannotWrite);
        EXPECT_FALSE(fs::exists(hard / "VEL" / "ZLAST.DAT"));
        if (fs::is_regular_file(big)) {
            EXPECT_EQ(fs::file_size(big), 0u) << "the partial copy keeps none of its data";
        }
    }
}

TEST_F(Installer, SourceThatChangesSizeDuringItsCopyIsACorruptDiskAndItsCopyIsCutBack)
{
    markers();
    put(disk2 / "BIG.DAT", contents(10000, 4));
    put(disk2 / "ZLAST.DAT", "never reached");
    const fs::path source = disk2 / "BIG.DAT";
    const fs::path copy = hard / "VEL" / "BIG.DAT";
    const std::string kEmptyBar = "\xB0\xB0\xB0\xB0\b\b\b\b";  // 10,000 bytes in the directory entry
    const struct {
        const char* what;
        uintmax_t new_size;  // after the first read of BIG.DAT
        std::string rectangles;
    } cases[] = {
        // A read that ends the file early, like one that fails, gets no
        // rectangle.
        {"cut to 6,000 bytes", 6000, "\x16\x16"},     // reads of 4,096, 1,904, then the early end
        {"cut at the chunk just read", 4096, "\x16"},  // a read of 4,096, then the early end
        {"grown to 20,000 bytes", 20000, "\x16\x16"},  // the third chunk is more than the entry holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hard / "VEL");
        fs::resize_file(source, 0);
        put(source, contents(10000, 4));
        host::set_drive_root('A', disk1.string());
        insert_disk2_at_next_key();
        screen.clear();
        int reads = 0;
        host::set_dos_fault_hook([&](host::DosService service, uint16_t&) {
            if (service == host::DosService::read && fs::exists(copy) && ++reads == 2)
                fs::resize_file(source, c.new_size);
            return false;
        });

        EXPECT_EQ(run(" C:\\VEL"), 0);

        EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + kAskDisk2 +
                              line("C:\\VEL\\2.DSK", kBarOneChunk) + "C:\\VEL\\BIG.DAT\t" + kEmptyBar +
                              c.rectangles + kCorrupt);
        EXPECT_EQ(fs::file_size(copy), 0u) << "the short copy keeps none of its data";
        EXPECT_FALSE(fs::exists(hard / "VEL" / "ZLAST.DAT"));
    }
}

TEST_F(Installer, FileDeletedDuringTheCopyIsSkippedAndNoOtherFileIsLost)
{
    markers();
    for (const char* name : {"A.DAT", "B.DAT", "C.DAT", "D.DAT", "E.DAT"})
        put(disk1 / name, name);
    // While C.DAT is copied, A.DAT (copied already) and D.DAT (not reached
    // yet) are deleted from the disk.
    host::set_dos_fault_hook([&](host::DosService service, uint16_t&) {
        if (service == host::DosService::read && fs::exists(hard / "VEL" / "C.DAT")) {
            fs::remove(disk1 / "A.DAT");
            fs::remove(disk1 / "D.DAT");
        }
        return false;
    });
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + line("C:\\VEL\\A.DAT", kBarOneChunk) +
                          line("C:\\VEL\\B.DAT", kBarOneChunk) + line("C:\\VEL\\C.DAT", kBarOneChunk) +
                          line("C:\\VEL\\E.DAT", kBarOneChunk) + kAskDisk2 +
                          line("C:\\VEL\\2.DSK", kBarOneChunk) + kFinish);
    EXPECT_EQ(get(hard / "VEL" / "E.DAT"), "E.DAT");
}

TEST_F(Installer, DiskOfThreeThousandFilesIsCopiedWhole)
{
    // Every find next continues the search where it stood; the directory
    // is not read again for each file.
    markers();
    std::string expected = kStart + line("C:\\VEL\\1.DSK", kBarOneChunk);
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.DAT", i);
        put(disk1 / name, name);
        expected += line(std::string("C:\\VEL\\") + name, kBarOneChunk);
    }
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, expected + kAskDisk2 + line("C:\\VEL\\2.DSK", kBarOneChunk) + kFinish);
    EXPECT_EQ(names_in(hard / "VEL").size(), 3002u);
    EXPECT_EQ(get(hard / "VEL" / "F2999.DAT"), "F2999.DAT");
}

TEST_F(Installer, PipeOrDeviceOnTheDiskIsNotAFileAndDoesNotHoldTheInstallerUp)
{
    // Opening a FIFO waits for a writer and a device never ends: DOS
    // directories hold neither, so the installer does not see them.
    markers();
    ASSERT_EQ(mkfifo((disk1 / "PIPE.DAT").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", disk1 / "ZERO.DAT");
    put(disk1 / "GAME.EXE", "game");
    insert_disk2_at_next_key();

    EXPECT_EQ(run(" C:\\VEL"), 0);

    EXPECT_EQ(screen, kStart + line("C:\\VEL\\1.DSK", kBarOneChunk) + line("C:\\VEL\\GAME.EXE", kBarOneChunk) +
                          kAskDisk2 + line("C:\\VEL\\2.DSK", kBarOneChunk) + kFinish);
    EXPECT_EQ(names_in(hard / "VEL"), (std::set<std::string>{"1.DSK", "2.DSK", "GAME.EXE"}));
}

}  // namespace
