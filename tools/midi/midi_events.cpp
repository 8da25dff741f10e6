/*
 * Gives events their times in seconds and refuses meta events of undefined types. time_midi_events
 * passes over the events once, adding to a list of tempo pieces as it meets tempo and time
 * signature events, and times each event from the pieces found so far. The events must therefore
 * already be in pulse order. A piece stores the seconds at its start, so one piece is enough to
 * work out a time.
 */
#include "tools/midi/midi_events.h"

#include <algorithm>
#include <cstdio>

namespace midi {

namespace {

struct Tempo {
    int64_t pulses = 0;
    double seconds = 0;
    double microseconds_per_quarter = 500000;
};

bool known_meta(uint8_t type)
{
    return type <= 0x09 || type == 0x20 || type == 0x21 || type == 0x2F || type == 0x51 || type == 0x54 ||
           type == 0x58 || type == 0x59 || type == 0x7F;
}

}  // namespace

bool check_meta_type(const MidiEvent& event, std::string& error)
{
    // An event that is only its FF byte fails too, and is reported as type 0x00.
    if (!event.is_meta() || (event.bytes.size() >= 2 && known_meta(event.bytes[1])))
        return true;
    char type[8];
    std::snprintf(type, sizeof type, "0x%02X", event.bytes.size() < 2 ? 0u : unsigned(event.bytes[1]));
    error = std::string("unknown meta event ") + type + " in track " + std::to_string(event.track + 1) + " at pulse " +
            std::to_string(event.pulses) +
            " (data bytes after a meta event without a status byte? running status ends at a meta event)";
    return false;
}

bool time_midi_events(MidiFile& file, std::string& error)
{
    if (file.format == 2) {
        error = "MIDI format 2 (independent patterns) is not supported; export as format 0 or 1";
        return false;
    }
    if (file.ppqn <= 0) {
        error = "SMPTE time division is not supported; export with pulses per quarter note";
        return false;
    }
    // A time goes through the last tempo before it (the first one at pulse
    // 0), which is where the tempo map stood when the event came.
    std::vector<Tempo> tempos(1);
    const auto seconds_at = [&](int64_t pulses) {
        const Tempo* tempo = &tempos.front();
        if (pulses > 0)
            for (const Tempo& t : tempos)
                if (t.pulses < pulses)
                    tempo = &t;
        // At 480 pulses a quarter, a piece starting at pulse 480 and 0.5 s with 250000
        // microseconds puts pulse 960 at 0.5 + 480 * 250000 / 480000000 = 0.75 s.
        return tempo->seconds + double(pulses - tempo->pulses) *
                                    (tempo->microseconds_per_quarter / (double(file.ppqn) * 1000000.0));
    };
    file.end_seconds = 0;
    for (MidiEvent& e : file.events) {
        e.seconds = seconds_at(e.pulses);
        if (e.seconds > kLongestMidiSeconds) {
            char text[160];
            std::snprintf(text, sizeof text, "an event at %.0f s in track %d: the music may last at most %.0f s",
                          e.seconds, e.track + 1, kLongestMidiSeconds);
            error = text;
            return false;
        }
        file.end_seconds = std::max(file.end_seconds, e.seconds);
        // Tempo and time signature events both start a piece of the map,
        // as in libsmf, whose sums these are.
        const bool tempo = e.is_meta() && e.bytes.size() >= 6 && e.bytes[1] == 0x51;
        const bool signature = e.is_meta() && e.bytes.size() >= 7 && e.bytes[1] == 0x58;
        if (!tempo && !signature)
            continue;
        // Events at one pulse share a piece, so a tempo at pulse 0 replaces the default in the
        // first one. A time signature alone starts a piece that carries on the tempo before it.
        if (tempos.back().pulses != e.pulses)
            tempos.push_back({e.pulses, e.seconds, tempos.back().microseconds_per_quarter});
        if (tempo)
            tempos.back().microseconds_per_quarter = double(e.bytes[3] << 16 | e.bytes[4] << 8 | e.bytes[5]);
    }
    return true;
}

}  // namespace midi
