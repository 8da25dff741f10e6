// Standard MIDI Files through libsmf: reading a file into its events in
// time order (the tempo map already applied), and writing events out.
//
// Reading refuses, with a message: what libsmf cannot parse or only parses
// in part (a truncated file, garbage, a broken or empty track chunk: libsmf
// reports these as warnings and keeps what it got, which is never taken),
// format 2,
// SMPTE time division, meta events of a type the standard does not define
// (what libsmf makes of data bytes after a meta event that rely on running
// status: the standard ends running status at a meta event), and times
// past kLongestMidiSeconds.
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
