// What the driver does where a caller steps outside the sample functions'
// model: an index past the loaded samples, waits on samples too short to
// show a position, releasing samples or stopping the timer while one
// plays, and chip writes requested during playback.
#include <algorithm>

#include "chip/opl2_register_map.h"
#include "driver/engine/engine_state.h"
#include "driver/music/builtin_bank.h"
#include "dos_faults.h"
#include "sample_fixture.h"

namespace samples_test {
namespace {

TEST_F(Samples, AnIndexPastTheLoadedSamplesDoesNothing)
{
    write_file("A.RAW", Bytes(100, 0x80));
    load("A.RAW");
    load("A.RAW");
    const uint16_t divisor = playback.sample_divisor;
    for (const uint16_t index : {uint16_t{2}, uint16_t{127}, uint16_t{128}, uint16_t{0xFFFF}}) {
        for (const uint16_t function : {uint16_t{0xC013}, uint16_t{0xC00D}}) {
            const size_t from = mark();
            call(function, index, 99);
            EXPECT_TRUE(writes_since(from).empty()) << index;
            EXPECT_EQ(platform::dos_get_vector(8), music_entry);
            EXPECT_EQ(host::pit_divisor(), kMusicDivisor);
            EXPECT_EQ(playback.sample_divisor, divisor);
        }
    }
    // And a playing sample goes on.
    call(0xC013, 1, 120);
    interrupts(10);
    call(0xC013, 2, 99);
    EXPECT_EQ(position(), 10);
    EXPECT_EQ(host::pit_divisor(), 120u);
}

TEST_F(Samples, WaitsReturnForSamplesOfLengthZeroAndOne)
{
    write_file("EMPTY.RAW", {});
    write_file("ONE.RAW", {0x00});
    load("EMPTY.RAW");
    load("ONE.RAW");
    put(0, {0x7F});
    struct Case {
        const char* what;
        uint16_t ax, cx, ds;
    };
    const Case cases[] = {
        {"loaded, length 0", 0xC00D, 0, 0},
        {"loaded, length 1", 0xC00D, 1, 0},
        {"game memory at offset 0, length 0", 0xC005, 0, game},
        {"game memory at offset 0, length 1", 0xC005, 1, game},
    };
    for (const Case& c : cases) {
        const size_t from = mark();
        call(c.ax, c.cx, 120, c.ds, 0);
        const auto w = writes_since(from);
        ASSERT_EQ(w.size(), 14u) << c.what << ": the set-up and one byte";
        EXPECT_EQ(position(), 0) << c.what;
        EXPECT_EQ(platform::dos_get_vector(8), music_entry) << c.what;
    }
}

TEST_F(Samples, WaitForAStartThatIsOverOrNeverCameReturnsZero)
{
    EXPECT_EQ(call(0xC008).ax, 0) << "nothing started";
    write_file("SHORT.RAW", Bytes(20, 0x80));
    load("SHORT.RAW");
    call(0xC013, 0, 120);
    interrupts(30);
    EXPECT_EQ(call(0xC008).ax, 0) << "over already";
    call(0xC013, 0, 120);
    EXPECT_EQ(call(0xC008).ax, 1) << "the position after the first interrupt";
    EXPECT_EQ(call(0xC009).ax, 0);
    EXPECT_EQ(position(), 0);
}

TEST_F(Samples, FreeSamplesWhilePlayingEndsThePlaybackFirst)
{
    const auto before = host::arena().blocks();
    write_file("LONG.RAW", Bytes(5000, 0x40));
    load("LONG.RAW");
    call(0xC013, 0, 120);
    interrupts(10);
    call(0xC00E);
    EXPECT_EQ(host::arena().blocks(), before);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(platform::dos_get_vector(8), music_entry);
    EXPECT_EQ(host::pit_divisor(), kMusicDivisor);
    EXPECT_EQ(engine.music_active, 0);
    const size_t from = mark();
    interrupts(100);
    for (const auto& w : writes_since(from))
        EXPECT_NE(w.reg, 0x40) << "nothing read from the released block";
}

TEST_F(Samples, FreeSamplesEndsOnlyASampleThatPlaysFromAReleasedBlock)
{
    write_file("LONG.RAW", Bytes(5000, 0x40));
    struct Case {
        const char* what;
        bool in_block;  // the game's pointer reaches into the loaded block
        bool goes_on;
    };
    const Case cases[] = {
        {"the game's own memory", false, true},
        {"the loaded block, reached through another segment", true, false},
    };
    for (const Case& c : cases) {
        load("LONG.RAW");
        const uint16_t block = sample_table[0].segment;
        const FarPtr at = c.in_block ? FarPtr{0x1000, static_cast<uint16_t>(block - 0x80)} : put(0x10, Bytes(3000, 0x40));
        call(0xC004, 3000, 120, at.segment, at.offset);
        interrupts(10);
        call(0xC00E);
        ASSERT_EQ(sample_count, 0) << c.what;
        const uint16_t after_free = position();
        interrupts(10);
        if (c.goes_on) {
            EXPECT_EQ(after_free, at.offset + 10) << c.what;
            EXPECT_EQ(position(), at.offset + 20) << c.what;
            EXPECT_NE(platform::dos_get_vector(8), music_entry) << c.what;
            call(0xC021, 0);
            interrupts(1);
        } else {
            EXPECT_EQ(position(), 0) << c.what;
        }
        EXPECT_EQ(platform::dos_get_vector(8), music_entry) << c.what;
        EXPECT_EQ(host::pit_divisor(), kMusicDivisor) << c.what;
    }
}

TEST_F(Samples, StopTimerDuringPlaybackLeavesTheSampleWhereItWas)
{
    const FarPtr bios = timer_service.previous_timer_vector;
    write_file("LONG.RAW", Bytes(5000, 0x40));
    load("LONG.RAW");
    call(0xC013, 0, 120);
    interrupts(10);
    call(0xC019);
    EXPECT_EQ(platform::dos_get_vector(8), bios);
    EXPECT_EQ(host::pit_divisor(), 65536u);
    const size_t from = mark();
    interrupts(5);
    EXPECT_EQ(position(), 10) << "the offset it had";
    EXPECT_TRUE(writes_since(from).empty());
    EXPECT_EQ(call(0xC009).ax, 0) << "no wait for an end that cannot come";
    EXPECT_EQ(position(), 10);
    // Releasing the samples then leaves the timer to its owner.
    call(0xC00E);
    EXPECT_EQ(platform::dos_get_vector(8), bios);
    EXPECT_EQ(host::pit_divisor(), 65536u);
    EXPECT_EQ(position(), 10);
    // A sample started with the service stopped ends with the BIOS clock
    // at its own rate.
    const FarPtr at = put(0x10, Bytes(40, 0x80));
    call(0xC005, 40, 120, at.segment, at.offset);
    EXPECT_EQ(platform::dos_get_vector(8), bios);
    EXPECT_EQ(host::pit_divisor(), 65536u);
}

TEST_F(Samples, NoOtherChipWriteMovesTheSelectionDuringPlayback)
{
    // Music that writes the chip at every step, and pulse tables that
    // SetPulse would apply.
    call(0xC002, 1);
    interrupts(100);
    ASSERT_EQ(engine.music_active, 1);
    constexpr Position kTables = kBankBase - 0x10;
    space_write8(kTables, 3);
    space_write8(kTables + 1, 0x55);
    pulse.pulse_period_table = kTables;
    pulse.pulse_pitch_table = kTables + 1;
    write_file("LONG.RAW", Bytes(3000, 0x40));
    load("LONG.RAW");
    call(0xC013, 0, 120);
    interrupts(5);
    watch_index_port();
    const uint8_t frequency_low = host::recording_card().reg(opl2::kFNumberLow);
    for (int i = 0; i < 50; ++i) {
        call(0xC01A);          // StepSequencer
        call(0xC020, 0x0000);  // SetPulse
    }
    interrupts(5);
    EXPECT_TRUE(index_writes.empty());
    EXPECT_EQ(host::recording_card().reg(opl2::kFNumberLow), frequency_low) << "the phase stays frozen";
    EXPECT_EQ(position(), 10);
    // After the sample both work again.
    interrupts(3000);
    ASSERT_EQ(position(), 0);
    call(0xC020, 0x0000);
    EXPECT_EQ(host::recording_card().reg(opl2::kFNumberLow), 0x55);
}

TEST_F(Samples, AConversionDuringPlaybackLeavesTheSampleItsVoiceAndRegister)
{
    // Channels 0 and 3 play Sequences of an earlier conversion: the new
    // conversion stops both. Voice 3 is cut off; voice 0 belongs to the
    // sample, and the index port selects register 0x40 again afterwards.
    write_file("LONG.RAW", Bytes(3000, 0x40));
    load("LONG.RAW");
    call(0xC013, 0, 120);
    interrupts(5);
    for (uint8_t c : {uint8_t{0}, uint8_t{3}}) {
        channel_table[c].ticks_left = 5;
        channel_table[c].stream_pos = static_cast<Position>(builtin_bank_end() + 0x10);
    }
    Bytes file = {0x13, 0x49, 0x01, 0x57, 0, 0};
    file.resize(file.size() + 32 * 4, 0);
    write_file("EMPTY.MUS", file);
    host::copy_to_memory({kNameOffset, game}, "EMPTY.MUS", 10);
    watch_index_port();
    call(0xC00B, 0, kNameOffset, game);
    EXPECT_EQ(channel_table[0].ticks_left, 0);
    EXPECT_EQ(channel_table[3].ticks_left, 0);
    ASSERT_FALSE(index_writes.empty());
    EXPECT_EQ(index_writes.back(), 0x40);
    for (uint8_t reg : index_writes)
        EXPECT_NE(reg, 0xB0) << "voice 0 is left to the sample";
    EXPECT_NE(std::find(index_writes.begin(), index_writes.end(), 0xB3), index_writes.end());
    const size_t before = mark();
    const uint16_t at = position();
    interrupts(5);
    for (const auto& w : writes_since(before))
        EXPECT_EQ(w.reg, 0x40);
    EXPECT_EQ(position(), at + 5) << "the sample goes on";
}

TEST_F(Samples, AChipWriteInsideDosDuringTheStartLeavesRegister40Selected)
{
    // DOS may enable interrupts inside its set-vector call, and a music step
    // taken there selects other registers: the start still hands the
    // handler an index port that selects register 0x40.
    write_file("LONG.RAW", Bytes(3000, 0x40));
    load("LONG.RAW");
    dos_faults::chip_write_inside_set_vector = true;
    call(0xC013, 0, 120);
    dos_faults::chip_write_inside_set_vector = false;
    const size_t before = mark();
    interrupts(5);
    const auto writes = writes_since(before);
    ASSERT_FALSE(writes.empty());
    for (const auto& w : writes)
        EXPECT_EQ(w.reg, 0x40);
}

TEST_F(Samples, TheWaitsPollWithoutCallingDos)
{
    // A wait polls with interrupts enabled inside an int 33h call; it reads
    // the vector table itself instead of asking DOS who owns the timer.
    write_file("LONG.RAW", Bytes(2000, 0x40));
    load("LONG.RAW");
    call(0xC013, 0, 120);
    interrupts(5);
    ASSERT_NE(position(), 0);
    dos_faults::get_vector_calls = 0;
    EXPECT_EQ(call(0xC009).ax, 0);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(dos_faults::get_vector_calls, 0u);
}

}  // namespace
}  // namespace samples_test
