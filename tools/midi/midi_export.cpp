/*
 * Turns played notes and drum hits into MIDI messages. Each channel gathers its messages as the
 * music lists them; they are then sorted by pulse and kind and become a track, behind a first
 * track that holds only the tempo. The bank records are used to recognise the instrument behind a
 * note's registers, which decides its program and velocity.
 */
#include "tools/midi/midi_export.h"

#include <algorithm>
#include <cmath>

#include "tools/midi/instrument_map.h"
#include "tools/midi/midi_import.h"

namespace midi {
namespace {

constexpr int kDrumChannel = 9;
// The registers that make an instrument's sound, whatever its levels.
constexpr int kTimbreBytes[] = {modulator_character,     carrier_character,     feedback_connection,
                                modulator_waveform,      carrier_waveform,      modulator_attack_decay,
                                carrier_attack_decay,    modulator_sustain_release, carrier_sustain_release};

// Compares only the kTimbreBytes registers, so a note played at another level still matches its
// instrument. The first equal record wins; -1 when there is none.
int matching_instrument(const render::PlayedNote& n, const uint8_t* instruments, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = instruments + kInstrumentSize * i;
        if (std::all_of(std::begin(kTimbreBytes), std::end(kTimbreBytes), [&](int b) { return r[b] == n.registers[b]; }))
            return i;
    }
    return -1;
}

struct Timed {
    int64_t pulse;
    int order;  // note-offs first at a pulse, then program changes, then note-ons
    std::vector<uint8_t> bytes;
};

}  // namespace

MidiOutput export_played_music(const render::PlayedMusic& music, const uint8_t* instruments, int instrument_count)
{
    double origin = music.end;
    // Only the front of each list is looked at, so notes and hits must each be in time order.
    if (!music.notes.empty())
        origin = std::min(origin, music.notes.front().start);
    if (!music.hits.empty())
        origin = std::min(origin, music.hits.front().time);
    const auto step_of = [&](double t) { return int64_t(std::llround((t - origin) * kStepsPerSecond)); };

    std::vector<std::vector<Timed>> channels(16);
    std::vector<int> programs(16, -1);
    for (const render::PlayedNote& n : music.notes) {
        const uint8_t ch = uint8_t(n.voice);
        const int64_t on = step_of(n.start);
        // A note whose start and end both round to step 40 ends at 41; at 40 its note-off would
        // sort before its own note-on.
        const int64_t off = std::max(on + 1, step_of(n.end));
        const int instrument = matching_instrument(n, instruments, instrument_count);
        // Used when no instrument matches; the channel then also keeps its last program.
        int velocity = 100;
        if (instrument >= 0) {
            const uint8_t* r = instruments + kInstrumentSize * instrument;
            // A higher total level is quieter: 20 against the instrument's 12 gives an offset of
            // 8. A note louder than its instrument counts as 0.
            const int offset = (n.registers[carrier_ksl_attenuation] & opl2::kTotalLevelField) -
                               (r[carrier_ksl_attenuation] & opl2::kTotalLevelField);
            velocity = level_of_attenuation(std::max(0, offset));
            const int program = program_of_instrument(instrument);
            if (program != programs[ch])
                channels[ch].push_back({on, 1, {uint8_t(0xC0 | ch), uint8_t(program)}});
            programs[ch] = program;
        }
        const uint8_t key = uint8_t(std::clamp(n.midi, 0, 127));
        channels[ch].push_back({on, 2, {uint8_t(0x90 | ch), key, uint8_t(velocity)}});
        channels[ch].push_back({off, 0, {uint8_t(0x80 | ch), key, 0}});
    }
    for (const render::DrumHit& h : music.hits) {
        const int64_t at = step_of(h.time);
        for (int b = 0; b < 5; ++b) {
            if (!(h.drums >> b & 1))
                continue;
            const uint8_t key = uint8_t(key_of_drum(uint8_t(1 << b)));
            channels[kDrumChannel].push_back({at, 2, {0x99, key, 100}});
            channels[kDrumChannel].push_back({at + 1, 0, {0x89, key, 0}});
        }
    }

    MidiOutput out;
    out.format = 1;
    out.ppqn = kExportPulsesPerQuarter;
    const uint32_t tempo = uint32_t(std::lround(kExportPulsesPerQuarter * 1e6 / kStepsPerSecond));
    out.tracks.push_back({{0, {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)}}});
    for (auto& events : channels) {
        if (events.empty())
            continue;
        // Note-offs come first at a pulse, so a key struck again the moment it ends is not
        // silenced by the old note's end.
        std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
            return a.pulse != b.pulse ? a.pulse < b.pulse : a.order < b.order;
        });
        std::vector<MidiTrackEvent> track;
        for (const Timed& t : events)
            track.push_back({t.pulse, t.bytes});
        out.tracks.push_back(std::move(track));
    }
    return out;
}

}  // namespace midi
