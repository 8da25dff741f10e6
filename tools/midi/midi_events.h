// A MIDI file's events in time order, as the import takes them: read by
// libsmf on the host (tools/midi/midi_file.h), or handed over by the
// studio page, which parses the file itself.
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

// False with `error` for a meta event of a type the standard does not
// define (often data bytes after a meta event, which ends running status).
bool check_meta_type(const MidiEvent& event, std::string& error);

// Sets every event's seconds and the file's end_seconds from the pulses
// through the file's tempo events (FF 51; 120 beats a minute before the
// first), the events already in time order, then track order. The same
// sums libsmf does, so the times are the same to the last bit. False with
// `error` for a file the import does not take: format 2, no pulses per
// quarter note, or music longer than kLongestMidiSeconds.
bool time_midi_events(MidiFile& file, std::string& error);

}  // namespace midi
