/*
 * Reads a JSON event list into a midi::MidiFile, checking each event as it is added, then times
 * the events and builds the song from them.
 */
#include "web/engine/page_midi_song.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

bool make_page_midi_song(const std::string& events_path, MidiSong& song, std::string& error)
{
    std::ifstream in(events_path, std::ios::binary);
    // With exceptions off, bad or missing text yields a discarded value; the first at() below then
    // throws inside the try.
    const nlohmann::json json = nlohmann::json::parse(std::istreambuf_iterator<char>(in), {}, nullptr, false);
    midi::MidiFile file;
    try {
        file.format = json.at("format").get<int>();
        file.ppqn = json.at("ppqn").get<int>();
        file.tracks = json.at("tracks").get<int>();
        for (const auto& e : json.at("events")) {
            midi::MidiEvent& event = file.events.emplace_back();
            event.track = e.at(0).get<int>();
            event.pulses = e.at(1).get<int64_t>();
            // Numbers are narrowed without a range check: 300 would become 44.
            event.bytes = e.at(2).get<std::vector<uint8_t>>();
            if (!midi::check_meta_type(event, error))
                return false;
        }
    } catch (const nlohmann::json::exception&) {
        error = "the page's MIDI events are not in the engine's form";
        return false;
    }
    // The song is built only once timing has succeeded.
    return midi::time_midi_events(file, error) && make_midi_song(file, {}, song, error);
}
