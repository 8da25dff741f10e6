// The conversion of a whole music file, already in memory, into Sequences:
// for every one of the 32 songs a conductor and, when the song is present,
// one Sequence per voice, back to back from the start of the output area,
// and their positions in SongTable entries 8 to 135.
#pragma once

#include <cstdint>

#include "driver/engine/data_space.h"
#include "driver/music/converter/file_buffer.h"

enum class ConversionStatus : uint8_t {
    converted,        // all 32 songs written
    output_full,      // the output area ran out; the songs before that one are kept
    no_marker,        // nothing written
    no_file,          // the file could not be opened, sized or read: nothing written
    no_memory,        // no DOS block for the buffer: nothing written
    file_too_large,   // 65,536 bytes or more: nothing written
};

// What one conversion did. The driver reports none of it; the host tools
// and the tests read it.
struct ConversionReport {
    ConversionStatus status;
    uint8_t songs_converted;  // present songs written with their voices
    uint8_t songs_missing;    // directory value 0, or the directory entry or
                              // song header outside the file
    uint8_t songs_dropped;    // did not fit into the output area
    uint8_t voices_cut;       // voice streams that ran to the end of the file
    uint16_t events_dropped;  // events outside the converter's tables
    uint8_t channels_stopped; // channels stopped because they read old output
    Position output_start;
    Position output_end;      // first position after the output
};

// Converts the file into the output area that begins at `output_start`
// (the end of the built-in bank) and ends at kResidentEnd.
//
// Without a marker nothing is written, so the Sequences and SongTable
// entries of an earlier conversion stay usable. Otherwise the output area
// is rewritten from its start: the caller first stops every channel that
// still reads it (driver/services/load_music_file.h), so that no channel
// reads rewritten bytes as events. channels_stopped is the caller's to fill.
//
// When the output area runs out, the song being written is dropped as if
// the file had ended before it: its four entries and those of every later
// song are set to 0 (no Sequence), and the songs before it stay complete.
//
// The voice entries of a missing song keep what they held, as long as that
// is a position before the output area (a built-in song, or 0). A position
// inside the output area can only be left from an earlier conversion and
// now points into rewritten bytes, so such an entry is set to 0.
ConversionReport convert_music(const FileBuffer& file, Position output_start);
