#include "driver/music/converter/music_conversion.h"

#include "driver/engine/opcodes.h"
#include "driver/music/converter/converter_state.h"
#include "driver/music/converter/marker_scan.h"
#include "driver/music/converter/music_file.h"
#include "driver/music/converter/output_area.h"
#include "driver/music/converter/song_entries.h"
#include "driver/music/converter/voice_conversion.h"

namespace {

using namespace music_file;

// Header channel 0, priority 0; START_SEQUENCE for the song's three voice
// entries; STOP.
void write_conductor(unsigned song)
{
    const uint8_t entry = conductor_entry(song);
    emit(0);
    emit(0);
    for (uint8_t k = 1; k <= kVoicesPerSong; ++k)
        emit_command(op::START_SEQUENCE, static_cast<uint8_t>(entry + k));
    emit(0x80 | op::STOP);
}

// The song's header offset S, or false when the file has no song i or its
// header does not lie within the file.
bool find_song(const FileBuffer& file, uint16_t marker, unsigned song, uint32_t& header)
{
    uint16_t offset = 0;
    if (!file.read_be16(marker + kDirectoryOffset + kDirectoryStride * song, offset) || offset == 0)
        return false;
    header = uint32_t{marker} + offset;
    return file.holds(header + kTempoOffset, kHeaderSize - kTempoOffset);
}

void clear_stale_voice_entries(unsigned song, Position output_start)
{
    const uint8_t entry = conductor_entry(song);
    for (uint8_t k = 1; k <= kVoicesPerSong; ++k) {
        if (song_entry(static_cast<uint8_t>(entry + k)) >= output_start)
            set_song_entry(static_cast<uint8_t>(entry + k), 0);
    }
}

void clear_song_entries(unsigned song)
{
    const uint8_t entry = conductor_entry(song);
    for (uint8_t k = 0; k < kEntriesPerSong; ++k)
        set_song_entry(static_cast<uint8_t>(entry + k), 0);
}

// Writes song i; false when the output area ran out on the way.
bool convert_song(const FileBuffer& file, uint16_t marker, unsigned song, ConversionReport& report)
{
    const Position conductor = converter.output_pos;
    write_conductor(song);
    if (output_full())
        return false;
    set_song_entry(conductor_entry(song), conductor);

    uint32_t header = 0;
    if (!find_song(file, marker, song, header)) {
        ++report.songs_missing;
        clear_stale_voice_entries(song, report.output_start);
        return true;
    }
    uint16_t tempo = 0;
    file.read_be16(header + kTempoOffset, tempo);
    VoiceTally tally = {0};
    for (uint8_t k = 1; k <= kVoicesPerSong; ++k) {
        uint16_t stream = 0;
        file.read_be16(header + kFirstStreamOffset + 2u * (k - 1), stream);
        set_song_entry(static_cast<uint8_t>(conductor_entry(song) + k), converter.output_pos);
        const VoiceEnd end = convert_voice(file, header, header + stream, k, static_cast<uint8_t>(tempo), tally);
        if (end == VoiceEnd::output_full)
            return false;
        if (end == VoiceEnd::file_end)
            ++report.voices_cut;
    }
    report.events_dropped = static_cast<uint16_t>(report.events_dropped + tally.events_dropped);
    ++report.songs_converted;
    return true;
}

}  // namespace

ConversionReport convert_music(const FileBuffer& file, Position output_start)
{
    ConversionReport report = {};
    report.status = ConversionStatus::no_marker;
    report.output_start = output_start;
    report.output_end = output_start;
    uint16_t marker = 0;
    if (!find_marker(file, marker))
        return report;

    output_begin(output_start);
    report.status = ConversionStatus::converted;
    for (unsigned song = 0; song < kSongCount; ++song) {
        if (!convert_song(file, marker, song, report)) {
            report.status = ConversionStatus::output_full;
            report.songs_dropped = static_cast<uint8_t>(kSongCount - song);
            for (unsigned rest = song; rest < kSongCount; ++rest)
                clear_song_entries(rest);
            break;
        }
    }
    report.output_end = converter.output_pos;
    return report;
}
