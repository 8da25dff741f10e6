// Standard MIDI Files through libsmf: reading a file into its events in
// time order (the tempo map already applied), and writing events out.
//
// Reading refuses, with a message: a file whose chunks or events are not
// well framed (checked here first, since libsmf ends the process on some
// broken events: truncated files, garbage, empty tracks, data bytes that
// rely on running status across a meta or system exclusive event, which the
// standard ends there), what libsmf cannot parse or only parses in part (it
// reports these as warnings and keeps what it got, which is never taken),
// format 2,
// SMPTE time division, meta events of a type the standard does not define,
// and times past kLongestMidiSeconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace midi {

constexpr double kLongestMidiSeconds = 3600.0;

struct MidiEvent {
    double seconds = 0;
    int64_t pulses = 0;
    int track = 0;
    std::vector<uint8_t> bytes;  // status byte first; meta events as FF type data
    bool is_meta() const { return !bytes.empty() && bytes[0] == 0xFF; }
    // Channel messages: 0x80..0xEF.
    bool is_channel() const { return !bytes.empty() && bytes[0] >= 0x80 && bytes[0] < 0xF0; }
    int channel() const { return bytes[0] & 0x0F; }
    int kind() const { return bytes[0] & 0xF0; }
};

struct MidiFile {
    int format = 0;
    int ppqn = 0;
    int tracks = 0;
    std::vector<MidiEvent> events;  // by time, then by track
    double end_seconds = 0;         // of the last event
};

bool read_midi(const std::vector<uint8_t>& bytes, MidiFile& file, std::string& error);

// A file to write: events at pulse times on tracks.
struct MidiTrackEvent {
    int64_t pulses = 0;
    std::vector<uint8_t> bytes;
};
struct MidiOutput {
    int format = 1;
    int ppqn = 960;
    std::vector<std::vector<MidiTrackEvent>> tracks;
};

// The file's bytes, as libsmf writes them.
bool encode_midi(const MidiOutput& output, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace midi
