// LoadMusicFile (C00Bh) in the installed driver on the simulated PC: the
// file is read as the driver's own process, converted, and its buffer freed
// on every path; the caller's process is current again afterwards.
#include "driver/services/load_music_file.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "converter_fixture.h"
#include "drive_c_directory.h"
#include "driver/services/resident.h"
#include "platform/host/dos_files.h"
#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/host/pc_machine.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace converter_test {
namespace {

using platform::Registers;

class LoadMusicFileCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::boot_machine();
        const host::ProgramResult r = host::run_program(sounddrv_main, "");
        ASSERT_TRUE(r.resident);
        driver_psp = r.psp;
        // The game: a block of its own holds the file name.
        ASSERT_TRUE(platform::dos_allocate(8, name_segment));
        caller_psp = platform::dos_get_psp();
    }

    void put_file(const char* name, const Bytes& bytes)
    {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }

    // int 33h, AX = C00Bh, DS:DX = the name.
    void load(const std::string& name)
    {
        host::copy_to_memory({0, name_segment}, name.c_str(), name.size() + 1);
        Registers r{0xC00B, 0x3333, 0x1111, 0x0000, 0x4444, 0x5555, 0x6666, name_segment, 0x8888, 0};
        platform::software_interrupt(0x33, r);
    }

    DriveCDirectory drive{"loadmusic"};
    const fs::path& dir = drive.path();
    uint16_t driver_psp = 0, caller_psp = 0, name_segment = 0;
};

TEST_F(LoadMusicFileCall, ConvertsTheNamedFileAsTheDriversProcess)
{
    music_desc::MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, voice({0x0419}), voice({0x0425}), voice({0x0431})));
    put_file("SONGS.MUS", build(desc));
    const auto blocks = host::arena().blocks();
    load("C:\\SONGS.MUS");
    EXPECT_EQ(entry(8), builtin_bank_end());
    EXPECT_EQ(space_bytes(entry(9), 9), concat({voice_start(1, 0x60), {0x21, 0x08, 0x88}}));
    EXPECT_EQ(space_bytes(entry(11), 9), concat({voice_start(3, 0x60), {0x41, 0x08, 0x88}}));
    EXPECT_EQ(platform::dos_get_psp(), caller_psp);
    EXPECT_EQ(host::arena().blocks(), blocks);
    EXPECT_EQ(host::open_file_count(driver_psp), 0);
    EXPECT_EQ(host::open_file_count(caller_psp), 0);
}

TEST_F(LoadMusicFileCall, EveryFailureFreesTheBufferAndLeavesTheOutputAlone)
{
    music_desc::MusicFileDesc desc;
    desc.songs.push_back(song(0, 0x30, voice({0x0419})));
    put_file("GOOD.MUS", build(desc));
    put_file("BIG.MUS", Bytes(65536, 0x13));
    Bytes no_marker = build(desc);
    no_marker[0] = 0;
    put_file("PLAIN.MUS", no_marker);
    load("C:\\GOOD.MUS");
    const Bytes converted(data_space, data_space + sizeof data_space);

    const std::string long_name = "C:\\" + std::string(200, 'A');
    for (const std::string& name : {std::string("C:\\NONE.MUS"), std::string("C:\\BIG.MUS"),
                                    std::string("C:\\PLAIN.MUS"), long_name, std::string("C:\\GOOD.MUS")}) {
        const bool no_memory = name == "C:\\GOOD.MUS";
        uint16_t hog = 0;
        if (no_memory) {
            ASSERT_TRUE(platform::dos_allocate(host::arena().largest_free(), hog));
        }
        const auto blocks = host::arena().blocks();
        load(name);
        EXPECT_TRUE(std::equal(converted.begin(), converted.end(), data_space)) << name;
        EXPECT_EQ(host::arena().blocks(), blocks) << name;
        EXPECT_EQ(platform::dos_get_psp(), caller_psp) << name;
        EXPECT_EQ(host::open_file_count(driver_psp), 0) << name;
        if (no_memory)
            platform::dos_release(hog);
    }
}

TEST_F(LoadMusicFileCall, ReportSaysWhyNothingWasConverted)
{
    put_file("BIG.MUS", Bytes(70000, 0));
    const std::pair<std::string, ConversionStatus> cases[] = {
        {"C:\\NONE.MUS", ConversionStatus::no_file},
        {"C:\\BIG.MUS", ConversionStatus::file_too_large},
    };
    for (const auto& [name, status] : cases) {
        host::copy_to_memory({0, name_segment}, name.c_str(), name.size() + 1);
        EXPECT_EQ(load_music_file({0, name_segment}).status, status) << name;
    }
}

}  // namespace
}  // namespace converter_test
