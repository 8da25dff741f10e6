// The built-in bank played by the sequencer: each piece for ten simulated
// minutes, the stop-all song, and one piece requested over another.
#include <gtest/gtest.h>

#include <map>

#include "bank_song_table.h"
#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/register_recorder.h"
#include "driver/music/builtin_bank.h"
#include "tools/asm/event_decoder.h"
#include "tools/asm/sequence_analysis.h"

namespace {

constexpr double kStepsPerSecond = 1193182.0 / 1365.0 / 12.0;

class BankPlayback : public ::testing::Test {
protected:
    OplPort* const previous_port_ = opl_port;
    RegisterRecorder chip;

    // The port goes back to what it was before the test: none left behind
    // names this fixture's chip.
    void TearDown() override { opl_port = previous_port_; }

    void SetUp() override
    {
        restore_load_state();
        opl_port = &chip;
        place_builtin_bank();
        reset_engine();
        select_bank(0);
    }

    static Position song_position(int n) { return space_read16(static_cast<Position>(kBuiltinSongTablePos + 2 * n)); }

    // The song whose Sequence holds the channel's reading position.
    static int song_playing(uint8_t channel)
    {
        Position pos = channel_table[channel].stream_pos;
        std::vector<uint8_t> image(data_space + kBankBase, data_space + kBankBase + builtin_bank_size);
        sdasm::SpaceView view{&image, kBankBase};
        for (int n = 0; n < static_cast<int>(kBuiltinSongCount); ++n) {
            Position header = song_position(n);
            if (pos > header && pos <= sdasm::sequence_extent_end(view, header))
                return n;
        }
        return -1;
    }
};

// Each piece by its index in bank_pieces().
class BankPiece : public BankPlayback, public ::testing::WithParamInterface<size_t> {};

TEST_P(BankPiece, PlaysTenMinutesWithEveryVoiceInStep)
{
    const uint32_t ten_minutes = static_cast<uint32_t>(600 * kStepsPerSecond);
    const Piece& piece = bank_pieces().at(GetParam());
    enqueue_request(static_cast<uint16_t>(piece.conductor));
    sequencer_step();
    // Right after the start step each channel's position lies after its
    // first timed event; it is there again each time the Sequence repeats.
    std::map<int, Position> first_wait;
    std::map<int, std::vector<uint32_t>> repeats;
    for (size_t k = 0; k < piece.songs.size(); ++k)
        first_wait[static_cast<int>(k)] = channel_table[k].stream_pos;
    Position previous[kChannelCount];
    for (uint32_t step = 1; step <= ten_minutes; ++step) {
        for (int c = 0; c < kChannelCount; ++c)
            previous[c] = channel_table[c].stream_pos;
        sequencer_step();
        for (auto& [c, pos] : first_wait)
            if (channel_table[c].stream_pos == pos && previous[c] != pos)
                repeats[c].push_back(step);
    }
    EXPECT_EQ(channel_table[kControlChannel].ticks_left, 0) << "the conductor has stopped";
    auto t = sdasm::time_sequence(sdasm::DataSpace(data_space, data_space + 65536), song_position(piece.songs[0]));
    for (size_t k = 0; k < piece.songs.size(); ++k) {
        const Channel& ch = channel_table[k];
        EXPECT_NE(ch.ticks_left, 0) << "song " << piece.songs[k] << " still plays";
        EXPECT_EQ(song_playing(static_cast<uint8_t>(k)), piece.songs[k]);
        EXPECT_EQ(repeats[static_cast<int>(k)], repeats[0]) << "song " << piece.songs[k] << " in step with song "
                                                            << piece.songs[0];
    }
    ASSERT_GE(repeats[0].size(), 6u) << "conductor " << piece.conductor;
    EXPECT_EQ(repeats[0][0], t.steps) << "the first repeat comes when the listing says";
}

INSTANTIATE_TEST_SUITE_P(BankPlayback, BankPiece, ::testing::Range(size_t{0}, bank_pieces().size()));

TEST_F(BankPlayback, SongZeroLeavesEveryChannelIdleAndRhythmOff)
{
    enqueue_request(29);
    for (int step = 0; step < 500; ++step)
        sequencer_step();
    ASSERT_NE(engine.rhythm_bits, 0);
    enqueue_request(0);
    sequencer_step();
    for (uint8_t c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(channel_table[c].ticks_left, 0) << c;
        EXPECT_EQ(channel_table[c].priority, 0) << c;
    }
    EXPECT_EQ(engine.rhythm_bits, 0);
    for (int step = 0; step < 100; ++step)
        sequencer_step();
    for (uint8_t c = 0; c < kChannelCount; ++c)
        EXPECT_EQ(channel_table[c].ticks_left, 0) << c;
}

TEST_F(BankPlayback, PieceTwoOverPieceOneLeavesSongsSevenAndEightPlaying)
{
    enqueue_request(1);
    for (int step = 0; step < 1000; ++step)
        sequencer_step();
    enqueue_request(9);
    for (int step = 0; step < 3000; ++step)
        sequencer_step();
    for (uint8_t c = 0; c < 5; ++c)
        EXPECT_EQ(song_playing(c), 10 + c);
    EXPECT_EQ(song_playing(5), 7);
    EXPECT_EQ(song_playing(6), 8);
    EXPECT_NE(channel_table[5].ticks_left, 0);
    EXPECT_NE(channel_table[6].ticks_left, 0);
    EXPECT_NE(engine.rhythm_bits, 0) << "piece 2 keeps the rhythm section of song 8";
}

}  // namespace
