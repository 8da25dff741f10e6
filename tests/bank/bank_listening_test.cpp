// The built-in bank as a listener hears it, through sdtool analyze's
// reading of the simulated PC playing each piece: it loops where the
// listing says, no two voices hold a clash, every part is heard beside the
// loudest, and the pieces are about equally loud.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "bank_song_table.h"
#include "driver/music/builtin_bank.h"
#include "tools/asm/bank_listing.h"
#include "tools/asm/sequence_analysis.h"
#include "tools/render/music_analysis.h"

namespace {

// How far under the loudest part any part may lie, and how far apart the
// pieces' whole levels may be (A-weighted, dB).
constexpr double kPartRange = 10.0;
constexpr double kPieceRange = 2.0;
constexpr double kOneStep = 1365.0 * 12.0 / 1193182.0;  // seconds

TEST(BankListening, EveryPieceLoopsWithoutHeldClashesAndEveryPartIsHeard)
{
    const std::vector<uint8_t> image(builtin_bank_image, builtin_bank_image + builtin_bank_size);
    const auto space = sdasm::space_with_image(image, kBankBase);
    const auto song_position = [&](int n) {
        return uint16_t(space[kBuiltinSongTablePos + 2 * n] | space[kBuiltinSongTablePos + 2 * n + 1] << 8);
    };
    const std::vector<ExpectedSong> songs = expected_songs();
    std::vector<double> piece_levels;
    for (const auto& piece : bank_pieces()) {
        const double listed = sdasm::steps_to_seconds(sdasm::time_sequence(space, song_position(piece.songs[0])).steps);
        render::MusicAnalysis a;
        std::string error;
        ASSERT_TRUE(render::analyze_song(piece.conductor, 2 * listed + 3, {}, a, error)) << error;

        ASSERT_TRUE(a.loop.has_value()) << "piece of conductor " << piece.conductor;
        EXPECT_NEAR(*a.loop, listed, kOneStep) << "piece of conductor " << piece.conductor;

        for (const auto& c : a.clashes)
            ADD_FAILURE() << "piece of conductor " << piece.conductor << " at " << c.start << " s: voice " << c.low.voice
                          << " " << render::pitch_name(c.low.midi) << " against voice " << c.high.voice << " "
                          << render::pitch_name(c.high.midi) << ", " << render::interval_name(c.semitones) << " for "
                          << c.end - c.start << " s";

        // Every voice and rhythm track of the piece sounds, within range of
        // the loudest part.
        std::set<int> parts;
        for (const auto& l : a.levels) {
            parts.insert(l.part);
            EXPECT_GE(l.relative, -kPartRange) << "piece of conductor " << piece.conductor << ", part " << l.part;
        }
        for (size_t k = 0; k < piece.songs.size(); ++k) {
            const bool rhythm = std::any_of(songs.begin(), songs.end(), [&](const ExpectedSong& s) {
                return s.number == piece.songs[k] && s.role == sdasm::SequenceRole::rhythm;
            });
            EXPECT_TRUE(parts.count(rhythm ? render::kDrumPart : int(k))) << "song " << piece.songs[k] << " is heard";
        }
        piece_levels.push_back(a.mix_dbfs);
    }
    const auto [low, high] = std::minmax_element(piece_levels.begin(), piece_levels.end());
    EXPECT_LE(*high - *low, kPieceRange) << "the pieces' levels from " << *low << " to " << *high << " dBFS";
}

}  // namespace
