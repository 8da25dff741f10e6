// Odd and broken MIDI files, as small byte fixtures: each is refused with a
// message that names the fault, or imported the documented way with the
// change reported.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/midi/midi_file.h"
#include "tools/midi/midi_import.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds small Standard MIDI files byte by byte and feeds each to the reader and then the
// importer. The helpers wrap raw event bytes in chunks with correct lengths, so a fault sits in
// the events or is patched in afterwards. A table pairs the bytes with the text expected in the
// error or in the report, and one test walks that table.
Bytes header(int format, int tracks, int division)
{
    // Numbers are big-endian. Format and track count get one byte each, so both must stay below
    // 256; a division of 96 becomes 0x00 0x60.
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(tracks), uint8_t(division >> 8),
            uint8_t(division)};
}

Bytes track(const Bytes& events)
{
    const size_t n = events.size();
    // The chunk length covers the events alone, not these eight bytes: a note with its end event
    // is 12 bytes, written 0, 0, 0, 12.
    Bytes t{'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    t.insert(t.end(), events.begin(), events.end());
    return t;
}

Bytes file(int format, const std::vector<Bytes>& tracks)
{
    // At 96 pulses a quarter, a delta time of 0x60 in the fixtures lasts one quarter note.
    Bytes f = header(format, int(tracks.size()), 96);
    for (const Bytes& t : tracks) {
        const Bytes chunk = track(t);
        f.insert(f.end(), chunk.begin(), chunk.end());
    }
    return f;
}

const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};

// Takes its argument by value, so the shared kNote stays without an end event for the case that
// needs it so.
Bytes with_end(Bytes events)
{
    events.insert(events.end(), kEnd.begin(), kEnd.end());
    return events;
}

// Middle C for a quarter note on channel 1.
const Bytes kNote{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};

struct Case {
    const char* name;
    Bytes bytes;
    // When set, the import must fail, and the reported field is not looked at.
    const char* refusal;  // nullptr: imported
    const char* reported;  // with this in the report (nullptr: anything)
};

std::vector<Case> cases()
{
    Bytes truncated = file(0, {with_end(kNote)});
    // Drops the four-byte end event and the last two bytes of the note-off; the chunk still claims
    // 12 bytes but holds 6.
    truncated.resize(truncated.size() - 6);
    Bytes zero_length = file(1, {with_end(kNote), {}});
    // The SMPTE case patches bytes 12 and 13, the division, whose top bit selects frame-based
    // time. The huge delta FF FF FF 7F is 268435455 pulses, about 16 days at 96 pulses a quarter
    // and the default tempo.
    return {
        {"garbage", {'h', 'e', 'l', 'l', 'o', ' ', 'm', 'i', 'd', 'i', ' ', 'f', 'i', 'l', 'e'}, "no MThd header", nullptr},
        {"empty", {}, "no MThd header", nullptr},
        {"truncated", truncated, "passes the end of the file", nullptr},
        {"format 2", file(2, {with_end(kNote)}), "format 2", nullptr},
        {"SMPTE division", [] { Bytes f = file(0, {with_end(kNote)}); f[12] = 0xE7; f[13] = 40; return f; }(),
         "SMPTE", nullptr},
        {"zero-length track", zero_length, "track 2 is empty", nullptr},
        {"a track without its end", file(0, {kNote}), "does not end with an end-of-track event", nullptr},
        {"running status across a meta event",
         file(0, {with_end({0x00, 0x90, 60, 100, 0x30, 0xFF, 0x01, 0x01, 'x', 0x30, 60, 0})}), "running status",
         nullptr},
        {"a status byte no file holds", file(0, {with_end({0x00, 0x90, 60, 100, 0x30, 0xF4, 0x30, 0x80, 60, 0})}),
         "status byte 0xF4", nullptr},
        {"a delta time of five bytes", file(0, {with_end({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100})}),
         "longer than four bytes", nullptr},
        {"a system exclusive escape event",
         file(0, {with_end({0x00, 0xF7, 0x03, 0x00, 0xC0, 0x30, 0x00, 0x90, 60, 100, 0x30, 0x80, 60, 0})}),
         "(F7) event", nullptr},
        {"an unknown meta event", file(0, {with_end({0x00, 0xFF, 0x3C, 0x00, 0x00, 0x90, 60, 100, 0x30, 0x80, 60, 0})}),
         "unknown meta event 0x3C", nullptr},
        {"huge delta time", file(0, {with_end({0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0})}),
         "may last at most", nullptr},
        {"no notes", file(0, {kEnd}), "no notes", nullptr},
        {"a note never released", file(0, {with_end({0x00, 0x90, 60, 100, 0x60, 0x90, 64, 100, 0x60, 0x80, 64, 0})}),
         nullptr, "C4 at 0.000 s: never released"},
        {"the same key struck twice",
         file(0, {with_end({0x00, 0x90, 60, 100, 0x30, 0x90, 60, 100, 0x30, 0x80, 60, 0, 0x30, 0x80, 60, 0})}), nullptr,
         "struck again"},
        {"more than 16 channels (two ports)",
         file(1, {with_end({0x00, 0xFF, 0x21, 0x01, 0x00, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}),
                  with_end({0x00, 0xFF, 0x21, 0x01, 0x01, 0x00, 0x90, 64, 100, 0x60, 0x80, 64, 0})}),
         nullptr, "ports"},
        {"a key below the driver's range", file(0, {with_end({0x00, 0x90, 5, 100, 0x60, 0x80, 5, 0})}), nullptr,
         "played as F0"},
    };
}

TEST(MidiBadInput, EveryCaseIsRefusedOrImportedAsDocumented)
{
    for (const Case& c : cases()) {
        midi::MidiFile f;
        midi::ImportResult result;
        std::string error;
        // Import runs only if reading succeeded, so the error text comes from the stage that
        // refused the file.
        const bool ok = midi::read_midi(c.bytes, f, error) && midi::import_midi(f, {}, result, error);
        if (c.refusal) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
            // A refused file has no result to check.
            continue;
        }
        // A failure here ends the whole test, so later cases do not run, while the EXPECT checks
        // let the loop go on.
        ASSERT_TRUE(ok) << c.name << ": " << error;
        EXPECT_FALSE(result.text.empty()) << c.name;
        if (c.reported) {
            bool found = false;
            // One matching line is enough; other lines in the report do not fail the case.
            for (const std::string& line : result.report)
                found |= line.find(c.reported) != std::string::npos;
            EXPECT_TRUE(found) << c.name << ": '" << c.reported << "' not in the report";
        }
    }
}

}  // namespace
