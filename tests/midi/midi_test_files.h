// MIDI files the tests write for themselves, through libsmf's writer, and
// the simulated PC playing an imported one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/midi/midi_file.h"
#include "tools/midi/midi_song.h"
#include "tools/render/played_notes.h"
#include "tools/render/render_job.h"

namespace midi_test {

// A format 1 file: track 0 the tempo map, one track per channel used.
struct Composer {
    midi::MidiOutput out;
    explicit Composer(int ppqn = 480)
    {
        out.ppqn = ppqn;
        // Index 0 holds tempos and markers, and channel c writes to index 1 + c, so channels must
        // be 0..15: event() does no range check.
        out.tracks.resize(17);
    }
    void tempo(int64_t pulse, uint32_t us_per_quarter)
    {
        // A tempo meta event carries three bytes, high byte first: 500,000 us (120 bpm) is
        // 0x07A120 and goes out as 07 A1 20. Bits above the 24th are dropped.
        out.tracks[0].push_back({pulse, {0xFF, 0x51, 0x03, uint8_t(us_per_quarter >> 16), uint8_t(us_per_quarter >> 8),
                                         uint8_t(us_per_quarter)}});
    }
    void marker(int64_t pulse, const std::string& text)
    {
        // The length takes one byte here, and MIDI lengths use bit 7 as a continuation flag, so
        // text must stay within 127 bytes.
        std::vector<uint8_t> bytes{0xFF, 0x06, uint8_t(text.size())};
        bytes.insert(bytes.end(), text.begin(), text.end());
        out.tracks[0].push_back({pulse, bytes});
    }
    void event(int channel, int64_t pulse, std::vector<uint8_t> bytes)
    {
        out.tracks[1 + channel].push_back({pulse, std::move(bytes)});
    }
    void note(int channel, int key, int64_t on, int64_t off, int velocity = 100)
    {
        event(channel, on, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
        event(channel, off, {uint8_t(0x80 | channel), uint8_t(key), 0});
    }
    void program(int channel, int64_t pulse, int program) { event(channel, pulse, {uint8_t(0xC0 | channel), uint8_t(program)}); }
    // The file, its empty tracks left out, each track's events by time.
    std::vector<uint8_t> bytes() const
    {
        midi::MidiOutput file = out;
        std::erase_if(file.tracks, [](const auto& t) { return t.empty(); });
        // note() appends its off event straight after its on event, so overlapping notes are out
        // of time order until here. The sort must be stable: a program change added before a note
        // at the same pulse has to stay ahead of it.
        for (auto& t : file.tracks)
            std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.pulses < b.pulses; });
        std::vector<uint8_t> b;
        std::string error;
        EXPECT_TRUE(midi::encode_midi(file, b, error)) << error;
        return b;
    }
};

inline std::string write_temp(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller gets its path. A file of the same name is overwritten.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

struct Played {
    render::PlayedMusic music;
    double power = 0;  // mean square of the samples
};

// The simulated PC with the file imported and requested, or song `song`.
inline Played play(const render::RenderSource& source)
{
    Played p;
    render::RenderResult result;
    render::Capture capture;
    std::string error;
    double sum = 0;
    uint64_t count = 0;
    EXPECT_TRUE(render::run_source(
        source,
        [&](const int16_t* s, size_t n) {
            for (size_t i = 0; i < n; ++i)
                sum += double(s[i]) * s[i];
            count += n;
        },
        {}, result, error, [&capture](const render::RegisterWrite& w) { capture.writes.push_back(w); }))
        << error;
    // The end is known only once the run returns, and must be in the capture before the notes are
    // read from it.
    capture.end = result.end;
    p.music = render::read_played_music(capture);
    // Samples 3 and -3 give 9; a run that delivers no samples gives 0 instead of dividing by zero.
    p.power = count ? sum / double(count) : 0;
    return p;
}

inline render::RenderSource midi_source(const MidiSong& song, double seconds)
{
    render::RenderSource source;
    source.machine.loads = song.loads;
    // The request is this fixed number, whatever number `song` was imported under.
    source.machine.song = midi::kDefaultFirstSong;
    source.machine.seconds = seconds;
    return source;
}

}  // namespace midi_test
