// What the driver plays, exported as MIDI and imported again, plays the
// same notes at the same steps: for every piece of the bank the export of
// the imported file equals the export of the piece.
#include "midi_test_files.h"
#include "driver/engine/bank_layout.h"
#include "driver/music/builtin_bank.h"
#include "tools/midi/midi_export.h"

namespace {

std::vector<uint8_t> exported(const render::RenderSource& source)
{
    const midi_test::Played played = midi_test::play(source);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(midi::encode_midi(midi::export_played_music(played.music,
                                                            builtin_bank_image + (kInstrumentRecordsPos - kBankBase),
                                                            kInstrumentCount),
                                  bytes, error))
        << error;
    return bytes;
}

class MidiRoundTrip : public testing::TestWithParam<int> {};

TEST_P(MidiRoundTrip, TheImportedExportPlaysThePieceAgain)
{
    constexpr double kSeconds = 70;  // past every piece's first loop
    render::RenderSource piece;
    piece.machine.song = GetParam();
    piece.machine.seconds = kSeconds;
    const std::vector<uint8_t> first = exported(piece);
    ASSERT_GT(first.size(), 1000u);

    MidiSong song;
    std::string error;
    const std::string path = midi_test::write_temp("round_trip_" + std::to_string(GetParam()) + ".mid", first);
    ASSERT_TRUE(make_midi_song(path, {}, song, error)) << error;
    EXPECT_LT(song.import.worst_ms, 0.01);  // the export's tempo is rounded to whole microseconds
    EXPECT_TRUE(song.import.report.empty()) << song.import.report.front();
    const std::vector<uint8_t> second = exported(midi_test::midi_source(song, kSeconds));
    EXPECT_TRUE(first == second) << "the imported export plays differently (" << first.size() << " and "
                                 << second.size() << " bytes)";
}

INSTANTIATE_TEST_SUITE_P(EveryPiece, MidiRoundTrip, testing::Values(1, 9, 15, 22, 29));

}  // namespace
