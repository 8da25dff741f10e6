// The simulated DOS's file services on a scratch host directory.
#include "platform/host/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/host/sim_memory.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using platform::FarPtr;

namespace {

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("dosfiles." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "c" / "Game");
        fs::create_directories(root / "a");
        host::reset_dos();
        host::reset_files();
        host::set_drive_root('C', (root / "c").string());
        host::set_drive_root('a', (root / "a").string());
    }
    void TearDown() override
    {
        host::reset_files();
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(root, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::string get(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A buffer in simulated memory.
    static constexpr FarPtr kBuf{0, 0x5000};
    fs::path root;
};

TEST_F(DosFiles, PathsResolveThroughDrivesCurrentDirectoriesAndCase)
{
    put(root / "c" / "Game" / "Song.Dat", "x");
    put(root / "a" / "1.dsk", "m");
    std::string hp;
    const std::string song = (root / "c" / "Game" / "Song.Dat").string();
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {{"C:\\GAME\\SONG.DAT", true}, {"c:/game/song.dat", true}, {"\\Game\\song.DAT", true},
                 {"C:\\GAME\\..\\GAME\\.\\SONG.DAT", true}, {"C:\\GAME\\SONGS.DAT", false},
                 {"C:\\..\\GAME\\SONG.DAT", false}, {"D:\\SONG.DAT", false}, {"C:\\GAME\\SONG.DAT\\X", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(host::resolve_path(c.path, true, hp), c.ok);
        if (c.ok) {
            EXPECT_EQ(hp, song);
        }
    }
    ASSERT_TRUE(host::set_current_directory('C', "\\game"));
    EXPECT_EQ(host::current_directory('C'), "\\GAME");
    ASSERT_TRUE(host::resolve_path("SONG.DAT", true, hp));
    EXPECT_EQ(hp, song);
    ASSERT_TRUE(host::resolve_path("C:song.dat", true, hp));
    EXPECT_EQ(hp, song);
    ASSERT_TRUE(host::set_current_drive('A'));
    ASSERT_TRUE(host::resolve_path("1.DSK", true, hp));
    EXPECT_EQ(hp, (root / "a" / "1.dsk").string());
    ASSERT_TRUE(host::resolve_path("C:SONG.DAT", true, hp));  // C keeps its own current directory
    EXPECT_EQ(hp, song);
    EXPECT_FALSE(host::set_current_directory('C', "\\NOWHERE"));
    EXPECT_FALSE(host::set_current_drive('Q'));
    // Long names are cut to 8.3 as DOS cuts them.
    put(root / "c" / "LONGNAME.TXT", "y");
    ASSERT_TRUE(host::resolve_path("C:\\LONGNAMEXYZ.TXTX", true, hp));
    EXPECT_EQ(hp, (root / "c" / "LONGNAME.TXT").string());
}

TEST_F(DosFiles, CreateWriteSeekReadClose)
{
    for (uint16_t i = 0; i < 300; ++i)
        platform::far_write8({i, kBuf.segment}, static_cast<uint8_t>(i));
    uint16_t h = 0, done = 0;
    ASSERT_TRUE(platform::dos_create("C:\\GAME\\out.bin", 0, h));
    EXPECT_EQ(h, 5);
    ASSERT_TRUE(platform::dos_write(h, kBuf, 300, done));
    EXPECT_EQ(done, 300);
    ASSERT_TRUE(platform::dos_close(h));
    EXPECT_FALSE(platform::dos_close(h));
    EXPECT_EQ(host::last_error(), host::DosError::invalid_handle);
    EXPECT_TRUE(fs::exists(root / "c" / "Game" / "OUT.BIN"));

    ASSERT_TRUE(platform::dos_open("\\GAME\\OUT.BIN", 0, h));
    uint32_t pos = 0;
    ASSERT_TRUE(platform::dos_seek(h, 2, 0, pos));
    EXPECT_EQ(pos, 300u);
    ASSERT_TRUE(platform::dos_seek(h, 0, 0, pos));
    EXPECT_EQ(pos, 0u);
    const FarPtr dst{0x100, kBuf.segment};
    ASSERT_TRUE(platform::dos_read(h, dst, 200, done));
    EXPECT_EQ(done, 200);
    EXPECT_EQ(platform::far_read8({0x100 + 199, kBuf.segment}), 199);
    ASSERT_TRUE(platform::dos_read(h, dst, 200, done));
    EXPECT_EQ(done, 100);
    ASSERT_TRUE(platform::dos_read(h, dst, 200, done));
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(platform::dos_write(h, kBuf, 1, done));  // opened for reading
    ASSERT_TRUE(platform::dos_close(h));

    // Create truncates; a write of 0 bytes cuts the file at the position.
    put(root / "c" / "Game" / "OUT.BIN", "0123456789");
    ASSERT_TRUE(platform::dos_open("C:\\GAME\\OUT.BIN", 2, h));
    ASSERT_TRUE(platform::dos_seek(h, 0, 4, pos));
    ASSERT_TRUE(platform::dos_write(h, kBuf, 0, done));
    ASSERT_TRUE(platform::dos_close(h));
    EXPECT_EQ(get(root / "c" / "Game" / "OUT.BIN"), "0123");
    ASSERT_TRUE(platform::dos_create("C:\\GAME\\OUT.BIN", 0, h));
    ASSERT_TRUE(platform::dos_close(h));
    EXPECT_EQ(fs::file_size(root / "c" / "Game" / "OUT.BIN"), 0u);

    EXPECT_FALSE(platform::dos_open("C:\\GAME\\NONE.BIN", 0, h));
    EXPECT_EQ(host::last_error(), host::DosError::file_not_found);
    EXPECT_FALSE(platform::dos_open("C:\\NODIR\\NONE.BIN", 0, h));
    EXPECT_EQ(host::last_error(), host::DosError::path_not_found);
    EXPECT_FALSE(platform::dos_create("C:\\NODIR\\NEW.BIN", 0, h));
    EXPECT_FALSE(platform::dos_open("C:\\GAME", 0, h));  // a directory
}

TEST_F(DosFiles, ReadOnlyFilesRefuseWritingAndCreate)
{
    put(root / "c" / "RO.TXT", "keep");
    fs::permissions(root / "c" / "RO.TXT", fs::perms::owner_read);
    uint16_t h = 0;
    EXPECT_FALSE(platform::dos_open("C:\\RO.TXT", 1, h));
    EXPECT_EQ(host::last_error(), host::DosError::access_denied);
    EXPECT_FALSE(platform::dos_create("C:\\RO.TXT", 0, h));
    EXPECT_TRUE(platform::dos_open("C:\\RO.TXT", 0, h));
    EXPECT_EQ(get(root / "c" / "RO.TXT"), "keep");
}

TEST_F(DosFiles, HandlesBelongToTheCurrentProcessAndEndWithIt)
{
    put(root / "c" / "A.TXT", "a");
    static uint16_t handle_in_child;
    static int open_in_child;
    uint16_t h = 0;
    ASSERT_TRUE(platform::dos_open("C:\\A.TXT", 0, h));  // the shell's handle 5
    host::ProgramResult r = host::run_program(
        [] {
            uint16_t ch = 0;
            platform::dos_open("C:\\A.TXT", 0, ch);
            handle_in_child = ch;
            open_in_child = host::open_file_count(platform::dos_get_psp());
            platform::dos_terminate(0);
        },
        "");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(handle_in_child, 5);  // its own table: the shell's 5 is not its 5
    EXPECT_EQ(open_in_child, 1);
    EXPECT_EQ(host::open_file_count(r.psp), 0);  // closed at its end
    EXPECT_EQ(host::open_file_count(host::shell_psp()), 1);
    EXPECT_TRUE(platform::dos_close(h));
    // 15 file handles per process, then "too many open files".
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(platform::dos_open("C:\\A.TXT", 0, h));
    EXPECT_FALSE(platform::dos_open("C:\\A.TXT", 0, h));
    EXPECT_EQ(host::last_error(), host::DosError::too_many_open_files);
}

TEST_F(DosFiles, MakeDirectory)
{
    EXPECT_TRUE(platform::dos_make_directory("C:\\NewDir"));
    EXPECT_TRUE(fs::is_directory(root / "c" / "NEWDIR"));
    EXPECT_FALSE(platform::dos_make_directory("C:\\NEWDIR"));
    EXPECT_FALSE(platform::dos_make_directory("C:\\game"));  // exists in another case
    EXPECT_FALSE(platform::dos_make_directory("C:\\NO\\SUB"));
    EXPECT_TRUE(platform::dos_make_directory("C:\\GAME\\SUB"));
    EXPECT_TRUE(fs::is_directory(root / "c" / "Game" / "SUB"));
}

TEST_F(DosFiles, FindFirstAndNextListOrdinaryFilesIn83UpperCase)
{
    put(root / "a" / "1.dsk", "1");
    put(root / "a" / "Music.dat", "123456");
    put(root / "a" / "hidden.sys", "h");
    put(root / "a" / "system.bin", "s");
    put(root / "a" / "toolongname.txt", "t");
    put(root / "a" / ".profile", "p");
    put(root / "a" / "noext", "n");
    fs::create_directories(root / "a" / "SUBDIR");
    host::mark_attributes((root / "a" / "hidden.sys").string(), 0x02);
    if (::setxattr((root / "a" / "system.bin").c_str(), "user.dos.attributes", "0x04", 4, 0) != 0)
        host::mark_attributes((root / "a" / "system.bin").string(), 0x04);

    uint8_t rec[platform::kSearchRecordSize];
    platform::dos_set_search_record(rec);
    std::set<std::string> names;
    uint32_t music_size = 0;
    for (bool ok = platform::dos_find_first("A:\\*.*", 0); ok; ok = platform::dos_find_next()) {
        const std::string n(reinterpret_cast<const char*>(rec + 30));
        EXPECT_LE(n.size(), 12u);
        names.insert(n);
        if (n == "MUSIC.DAT")
            music_size = uint32_t(rec[26] | rec[27] << 8 | rec[28] << 16 | uint32_t(rec[29]) << 24);
    }
    EXPECT_EQ(names, (std::set<std::string>{"1.DSK", "MUSIC.DAT", "NOEXT"}));
    EXPECT_EQ(music_size, 6u);
    EXPECT_EQ(host::last_error(), host::DosError::no_more_files);

    // With the attributes asked for, hidden, system and directories appear.
    names.clear();
    for (bool ok = platform::dos_find_first("A:\\*.*", 0x16); ok; ok = platform::dos_find_next())
        names.insert(reinterpret_cast<const char*>(rec + 30));
    EXPECT_EQ(names.count("HIDDEN.SYS"), 1u);
    EXPECT_EQ(names.count("SYSTEM.BIN"), 1u);
    EXPECT_EQ(names.count("SUBDIR"), 1u);

    struct Case {
        const char* pattern;
        std::set<std::string> want;
    } cases[] = {{"A:\\*.DAT", {"MUSIC.DAT"}},
                 {"A:\\?.DSK", {"1.DSK"}},
                 {"A:\\M*", {}},
                 {"A:\\*", {"NOEXT"}},
                 {"A:\\music.dat", {"MUSIC.DAT"}},
                 {"A:\\*.ZZZ", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        names.clear();
        const bool first = platform::dos_find_first(c.pattern, 0);
        EXPECT_EQ(first, !c.want.empty());
        for (bool ok = first; ok; ok = platform::dos_find_next())
            names.insert(reinterpret_cast<const char*>(rec + 30));
        EXPECT_EQ(names, c.want);
    }
    EXPECT_FALSE(platform::dos_find_first("A:\\NODIR\\*.*", 0));
}

TEST_F(DosFiles, SearchWalksTheDirectoryAsItStoodAndSkipsWhatWasDeleted)
{
    for (const char* n : {"A.DAT", "B.DAT", "C.DAT", "D.DAT"})
        put(root / "a" / n, n);
    ASSERT_EQ(::mkfifo((root / "a" / "PIPE.DAT").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", root / "a" / "NULL.DAT");
    uint8_t rec[platform::kSearchRecordSize];
    platform::dos_set_search_record(rec);
    const auto name = [&] { return std::string(reinterpret_cast<const char*>(rec + 30)); };

    ASSERT_TRUE(platform::dos_find_first("A:\\*.DAT", 0));
    EXPECT_EQ(name(), "A.DAT");
    // Behind the search and ahead of it: one entry deleted each, one made.
    fs::remove(root / "a" / "A.DAT");
    fs::remove(root / "a" / "C.DAT");
    put(root / "a" / "AA.DAT", "new");
    std::vector<std::string> rest;
    while (platform::dos_find_next())
        rest.push_back(name());
    EXPECT_EQ(rest, (std::vector<std::string>{"B.DAT", "D.DAT"}));
    EXPECT_EQ(host::last_error(), host::DosError::no_more_files);

    // A new search sees what is there now; FIFOs and devices never.
    std::vector<std::string> now;
    for (bool ok = platform::dos_find_first("A:\\*.*", 0); ok; ok = platform::dos_find_next())
        now.push_back(name());
    EXPECT_EQ(now, (std::vector<std::string>{"AA.DAT", "B.DAT", "D.DAT"}));
    uint16_t handle = 0;
    EXPECT_FALSE(platform::dos_open("A:\\PIPE.DAT", platform::kOpenReadOnly, handle));
}

TEST_F(DosFiles, ConsoleGoesToTheSinkAndKeysComeFromTheSource)
{
    std::string out;
    host::set_console_sink([&](uint8_t c) { out += static_cast<char>(c); });
    std::string keys = "yn";
    size_t next = 0;
    host::set_key_source([&]() -> uint8_t { return next < keys.size() ? keys[next++] : 0x1A; });
    platform::dos_write_char('O');
    platform::dos_write_char('K');
    EXPECT_EQ(out, "OK");
    EXPECT_EQ(platform::dos_read_key(), 'y');
    EXPECT_EQ(platform::dos_read_key(), 'n');
    EXPECT_EQ(platform::dos_read_key(), 0x1A);
    EXPECT_EQ(out, "OK");  // no echo
}

}  // namespace
