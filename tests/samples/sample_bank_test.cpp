/*
 * Drives the driver's sample loading through int 33h and checks the results in the sample table,
 * in DOS memory and in the card's write log. The tests write files to the simulated drive C, load
 * them by name and read sample_count and sample_table directly. Loads add up within a test until
 * C00E frees them, so slot numbers depend on the loads before. Snapshots of the memory arena,
 * taken before and after, show whether a block was leaked or lost.
 */
#include <functional>

#include "sample_fixture.h"

namespace samples_test {
namespace {

// A segment with no block records a failure and yields an empty static block, so the reference
// stays valid and the test goes on.
const host::MemoryBlock& block_of(uint16_t segment)
{
    const host::MemoryBlock* b = host::arena().find(segment);
    EXPECT_NE(b, nullptr);
    static const host::MemoryBlock none{};
    return b ? *b : none;
}

TEST_F(Samples, FilesBecomeSamplesWithTheirLengthAndBlockSize)
{
    struct Case {
        size_t file_size;
        uint16_t length, paragraphs;
    };
    // The block sizes follow length / 16 + 1: 15 bytes take 1 paragraph, but 16 take 2. Files over
    // 65000 bytes are cut to that length, and 65000 / 16 + 1 gives 4063.
    const Case cases[] = {{0, 0, 1}, {1, 1, 1}, {15, 15, 1}, {16, 16, 2}, {32, 32, 3},
                          {64999, 64999, 4063}, {65000, 65000, 4063}, {70000, 65000, 4063}};
    uint16_t index = 0;
    for (const Case& c : cases) {
        const std::string name = "S" + std::to_string(index) + ".RAW";
        // Each file is filled with its own index, so the last byte read back below proves which
        // file the block holds.
        write_file(name, Bytes(c.file_size, static_cast<uint8_t>(index)));
        load(name);
        ASSERT_EQ(sample_count, index + 1) << c.file_size;
        const SampleEntry& e = sample_table[index];
        EXPECT_EQ(e.length, c.length) << c.file_size;
        EXPECT_EQ(block_of(e.segment).paragraphs, c.paragraphs) << c.file_size;
        EXPECT_EQ(block_of(e.segment).owner, driver_psp) << "the driver's, not the game's";
        // An empty sample has no last byte: length - 1 would wrap to offset 65535.
        if (c.length) {
            EXPECT_EQ(platform::far_read8({static_cast<uint16_t>(c.length - 1), e.segment}), index);
        }
        ++index;
    }
    EXPECT_EQ(host::open_file_count(driver_psp), 0);
    EXPECT_EQ(platform::dos_get_psp(), host::shell_psp()) << "the game's process is current again";
}

TEST_F(Samples, TheIndexIsTheOrderOfLoading)
{
    write_file("A.RAW", Bytes(20, 0x80));
    write_file("B.RAW", Bytes(20, 0x00));
    write_file("C.RAW", Bytes(20, 0x7F));
    load("A.RAW");
    load("B.RAW");
    load("C.RAW");
    // Sample 2 is C.RAW. Its 7F bytes play as level 31, where A's 80 would give 0 and B's 00 would
    // give 16, so the level identifies the slot.
    call(0xC013, 2, 120);
    const size_t from = mark();
    // 25 interrupts outlast the 20 bytes, so the count also shows that the writes stop at the
    // sample's end.
    interrupts(25);
    const auto w = writes_since(from);
    ASSERT_EQ(w.size(), 20u);
    for (const auto& x : w)
        EXPECT_EQ(x.value, 31);
}

TEST_F(Samples, FreeSamplesGivesEveryBlockBackAndStartsAgainAtZero)
{
    const auto before = host::arena().blocks();
    write_file("A.RAW", Bytes(3000, 1));
    write_file("B.RAW", Bytes(100, 2));
    load("A.RAW");
    load("B.RAW");
    ASSERT_EQ(sample_count, 2);
    EXPECT_NE(host::arena().blocks(), before);
    call(0xC00E);
    EXPECT_EQ(sample_count, 0);
    EXPECT_EQ(host::arena().blocks(), before);
    // B.RAW was in slot 1 before; now it must land in slot 0, with length 100 instead of A's 3000.
    load("B.RAW");
    EXPECT_EQ(sample_count, 1);
    EXPECT_EQ(sample_table[0].length, 100);
    call(0xC00E);
    call(0xC00E);  // none loaded: nothing changes
    EXPECT_EQ(host::arena().blocks(), before);
    EXPECT_EQ(platform::dos_get_psp(), host::shell_psp());
}

// Every way a load can fail leaves the bank, DOS's memory, the files and
// the current process as they were, and the next load takes the same slot.
TEST_F(Samples, AFailedLoadLeavesNoTrace)
{
    write_file("GOOD.RAW", Bytes(500, 5));
    // Slot 0 is taken first, so each failing load below aims at slot 1.
    load("GOOD.RAW");
    const std::string long_name(200, 'A');
    struct Case {
        const char* what;
        std::function<void()> arrange, undo;
        std::string name;
    };
    uint16_t filler = 0;
    const Case cases[] = {
        {"allocation",
         [&] {
             // Taking the largest free block leaves only pieces too small for the block a load
             // asks for first.
             uint16_t largest = host::arena().largest_free();
             ASSERT_TRUE(platform::dos_allocate(largest, filler));
             ASSERT_LT(host::arena().largest_free(), kLoadBlockParagraphs);
         },
         [&] { platform::dos_release(filler); }, "GOOD.RAW"},
        {"open", [] {}, [] {}, "MISSING.RAW"},
        {"read", [] { dos_faults::fail_read = true; }, [] { dos_faults::fail_read = dos_faults::fail_resize = false; }, "GOOD.RAW"},
        {"resize", [] { dos_faults::fail_resize = true; }, [] { dos_faults::fail_read = dos_faults::fail_resize = false; }, "GOOD.RAW"},
        {"name too long", [] {}, [] {}, long_name},
    };
    for (const Case& c : cases) {
        c.arrange();
        // The snapshot comes after arrange(), so the filler block counts as part of the expected
        // state.
        const auto blocks = host::arena().blocks();
        const SampleTable table = sample_table;
        load(c.name);
        EXPECT_EQ(sample_count, 1) << c.what;
        EXPECT_EQ(host::arena().blocks(), blocks) << c.what;
        // Handles are counted for both processes, since a file left open could belong to either.
        EXPECT_EQ(host::open_file_count(driver_psp), 0) << c.what;
        EXPECT_EQ(host::open_file_count(host::shell_psp()), 0) << c.what;
        EXPECT_EQ(platform::dos_get_psp(), host::shell_psp()) << c.what;
        EXPECT_EQ(sample_table[1].segment, table[1].segment) << c.what;
        c.undo();
    }
    load("GOOD.RAW");
    EXPECT_EQ(sample_count, 2);
}

TEST_F(Samples, A129thSampleIsNotLoaded)
{
    const auto before = host::arena().blocks();
    // Eight bytes keep each block small, so that the slots run out before the memory does.
    write_file("TICK.RAW", Bytes(8, 0x80));
    for (int i = 0; i < kSampleSlots; ++i)
        load("TICK.RAW");
    ASSERT_EQ(sample_count, kSampleSlots);
    const auto full = host::arena().blocks();
    load("TICK.RAW");
    EXPECT_EQ(sample_count, kSampleSlots);
    EXPECT_EQ(host::arena().blocks(), full) << "not even a block asked for";
    call(0xC00E);
    EXPECT_EQ(host::arena().blocks(), before);
}

}  // namespace
}  // namespace samples_test
