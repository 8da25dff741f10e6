// Reading a music file into a DOS block of its own through the simulated
// DOS: the block is sized from the file, and a failure leaves no file open
// and no block allocated.
#include "driver/services/music_file_reader.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "drive_c_directory.h"
#include "platform/host/dos_files.h"
#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/sim_memory.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

class MusicFileReader : public ::testing::Test {
protected:
    void SetUp() override { host::reset_dos(); }

    void write_file(const char* name, size_t size)
    {
        std::ofstream out(root / name, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7));
    }

    converter_test::DriveCDirectory drive{"musicreader"};
    const fs::path& root = drive.path();
};

TEST_F(MusicFileReader, ReadsTheWholeFileIntoABlockOfSizeDiv16PlusOneParagraphs)
{
    for (const size_t size : {size_t{0}, size_t{15}, size_t{16}, size_t{65535}}) {
        write_file("SONGS.MUS", size);
        FileBuffer file{};
        ConversionStatus failure{};
        ASSERT_TRUE(read_music_file("C:\\SONGS.MUS", file, failure)) << size;
        EXPECT_EQ(file.size, size);
        EXPECT_EQ(file.start.offset, 0);
        const host::MemoryBlock* block = host::arena().find(file.start.segment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->paragraphs, size / 16 + 1);
        bool same = true;
        for (size_t i = 0; i < size; ++i)
            same = same && platform::far_read8({static_cast<uint16_t>(i), file.start.segment}) == uint8_t(i * 7);
        EXPECT_TRUE(same) << size;
        EXPECT_EQ(host::open_file_count(platform::dos_get_psp()), 0);
        release_music_file(file);
        EXPECT_EQ(host::arena().find(file.start.segment)->owner, 0);
    }
}

TEST_F(MusicFileReader, FailuresLeaveNothingOpenOrAllocated)
{
    write_file("BIG.MUS", 65536);
    write_file("SONGS.MUS", 4000);
    fs::create_directories(root / "DIR.MUS");
    struct Case {
        const char* path;
        bool use_up_memory;
        ConversionStatus expected;
    };
    const Case cases[] = {
        {"C:\\NONE.MUS", false, ConversionStatus::no_file},
        {"C:\\DIR.MUS", false, ConversionStatus::no_file},
        {"Q:\\SONGS.MUS", false, ConversionStatus::no_file},
        {"C:\\BIG.MUS", false, ConversionStatus::file_too_large},
        {"C:\\SONGS.MUS", true, ConversionStatus::no_memory},
    };
    for (const Case& c : cases) {
        host::reset_dos();
        uint16_t hog = 0;
        if (c.use_up_memory) {
            // Leave less than the 251 paragraphs the file needs.
            ASSERT_TRUE(platform::dos_allocate(static_cast<uint16_t>(host::arena().largest_free() - 200), hog));
        }
        const auto blocks = host::arena().blocks();
        FileBuffer file{};
        ConversionStatus failure{};
        EXPECT_FALSE(read_music_file(c.path, file, failure)) << c.path;
        EXPECT_EQ(failure, c.expected) << c.path;
        EXPECT_EQ(host::arena().blocks(), blocks) << c.path;
        EXPECT_EQ(host::open_file_count(platform::dos_get_psp()), 0) << c.path;
    }
}

}  // namespace
