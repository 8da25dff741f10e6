/*
 * Turns a capture's register writes into notes, keyings and drum hits, and searches the notes for
 * a repeat. read_played_music keeps a copy of the chip's registers and a small state for each
 * voice, and closes or opens notes as key bits and pitches change. The notes are sorted by start
 * at the end, and find_loop_period depends on that order for its binary search and its early
 * exits. Times that should match are compared with tolerances, not for equality.
 */
#include "tools/render/played_notes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "chip/opl2_register_map.h"
#include "driver/engine/voice.h"

namespace render {
namespace {

constexpr double kChipHz = double(kTicksPerSecond) / double(kTicksPerSample);
constexpr double kSameTime = 0.003;  // seconds: events this close count as one moment
// A channel ticks on 255 steps of 256, so a note's start and length in one
// loop may differ from the next by one sequencer step (13.7 ms).
constexpr double kSameInLoop = 0.018;
constexpr double kShortest = 0.002;  // seconds: shorter keyings are the passing states of a retune

double seconds(Ticks t) { return double(t) / double(kTicksPerSecond); }

// The last pitch and key bytes written to a voice, with what is open on it. `note` is meaningful
// only while `sounding` is set; a keying is open while its pitch list is not empty.
struct VoiceState {
    uint8_t a0 = 0, b0 = 0;
    bool sounding = false;
    PlayedNote note;
    Keying keying;
};

// The chip register that byte `b` of an Instrument record goes to on
// `voice`, as load_instrument writes it.
uint8_t instrument_register(unsigned b, int voice)
{
    const auto v = static_cast<uint8_t>(voice);
    switch (b) {
    case modulator_character: return opl2::modulator_register(opl2::kCharacter, v);
    case carrier_character: return opl2::carrier_register(opl2::kCharacter, v);
    case feedback_connection: return static_cast<uint8_t>(opl2::kFeedbackConnection + v);
    case modulator_waveform: return opl2::modulator_register(opl2::kWaveSelect, v);
    case carrier_waveform: return opl2::carrier_register(opl2::kWaveSelect, v);
    case modulator_ksl_attenuation: return opl2::modulator_register(opl2::kLevel, v);
    case carrier_ksl_attenuation: return opl2::carrier_register(opl2::kLevel, v);
    case modulator_attack_decay: return opl2::modulator_register(opl2::kAttackDecay, v);
    case carrier_attack_decay: return opl2::carrier_register(opl2::kAttackDecay, v);
    case modulator_sustain_release: return opl2::modulator_register(opl2::kSustainRelease, v);
    default: return opl2::carrier_register(opl2::kSustainRelease, v);
    }
}

// The high bits of the F-number share a register with the block and the key bit. With a0 = 0x44
// and b0 = 0x32 the F-number is 0x244 = 580 and the block is 4.
int fnum_of(const VoiceState& v) { return (v.b0 & opl2::kFNumberHighField) << 8 | v.a0; }
int block_of(const VoiceState& v) { return (v.b0 >> 2) & 7; }

// Start and length are checked separately, each within the tolerance, so a shifted start does not
// use up the allowance for the length.
bool same_note(const PlayedNote& a, const PlayedNote& b, double shift)
{
    return a.voice == b.voice && a.midi == b.midi && std::fabs(b.start - a.start - shift) < kSameInLoop &&
           std::fabs((b.end - b.start) - (a.end - a.start)) < kSameInLoop;
}

}  // namespace

// Block 4 with F-number 580 gives 580 x 49716 / 2^16, about 440 Hz. F-number 0 gives 0 Hz, which
// the callers test for before taking a logarithm.
double opl2_frequency(int block, int fnum) { return fnum * kChipHz / std::pow(2.0, 20 - block); }

std::string pitch_name(int midi)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int octave = midi / 12 - 1;
    // Number 69 gives index 9 and octave 4, so "A4". The second modulo keeps the index inside the
    // table for negative numbers.
    return std::string(names[((midi % 12) + 12) % 12]) + std::to_string(octave);
}

std::string interval_name(int semitones)
{
    static const char* const names[12] = {"unison",  "minor second", "major second", "minor third",
                                          "major third", "fourth",   "tritone",      "fifth",
                                          "minor sixth", "major sixth", "minor seventh", "major seventh"};
    // The direction is dropped, so -7 and 7 are both a fifth. 13 has a name of its own; other
    // intervals from 12 up are split, 18 into "tritone + 1 octave" and 12 into "unison + 1
    // octave".
    const int d = std::abs(semitones);
    if (d == 13)
        return "minor ninth";
    std::string name = names[d % 12];
    if (d >= 12)
        name += " + " + std::to_string(d / 12) + (d / 12 == 1 ? " octave" : " octaves");
    return name;
}

std::string drum_names(uint8_t drums)
{
    static const char* const names[5] = {"hihat", "cymbal", "tom", "snare", "kick"};
    std::string text;
    // Goes from the highest bit down, so 0x11 reads "kick+hihat". No bits give an empty string.
    for (int b = 4; b >= 0; --b)
        if (drums & (1 << b))
            text += (text.empty() ? "" : "+") + std::string(names[b]);
    return text;
}

PlayedMusic read_played_music(const Capture& capture)
{
    PlayedMusic music;
    std::array<VoiceState, kVoices> voices{};
    uint8_t bd = 0;
    std::array<uint8_t, 256> chip{};
    // Moves the keying out and puts a new one in its place, so the next key-on starts with an
    // empty pitch list. Without a recorded pitch there is nothing to close.
    const auto end_keying = [&](VoiceState& v, double t) {
        if (v.keying.pitches.empty())
            return;
        v.keying.end = t;
        music.keyings.push_back(std::move(v.keying));
        v.keying = Keying{};
    };
    // Closes the open note, if there is one. The voice stops sounding even when the note is too
    // short to be kept.
    const auto finish = [&](VoiceState& v, double t) {
        if (!v.sounding)
            return;
        v.note.end = t;
        if (v.note.end - v.note.start >= kShortest)
            music.notes.push_back(v.note);
        v.sounding = false;
    };
    const auto begin = [&](VoiceState& v, int voice, double t) {
        const double hz = opl2_frequency(block_of(v), fnum_of(v));
        // A voice keyed on at F-number 0 has no pitch to name. It stays not sounding, so a later
        // pitch write with the key still on begins the note.
        if (hz <= 0)
            return;
        // 450 Hz gives 69.389: the note is 69, and it lies 38.9 cents above it.
        const double exact = 69.0 + 12.0 * std::log2(hz / 440.0);
        v.note = PlayedNote{voice, t, t, int(std::lround(exact)), 0, hz};
        v.note.cents = (exact - v.note.midi) * 100.0;
        // Copies the registers as they stand at this moment; changes made while the note is held
        // do not show in it.
        for (unsigned i = 0; i < kInstrumentSize; ++i)
            v.note.registers[i] = chip[instrument_register(i, voice)];
        v.sounding = true;
    };
    for (const RegisterWrite& w : capture.writes) {
        const double t = seconds(w.time);
        // Done for every write, ahead of the branches below, so begin finds the instrument bytes
        // that were written before the key-on.
        chip[w.reg] = w.value;
        if (w.reg == opl2::kRhythmRegister) {
            const bool rhythm = w.value & opl2::kRhythmMode;
            // Only bits that were clear before count as strikes: 0x30 followed by 0x31 strikes the
            // hi-hat, and writing 0x31 again strikes nothing.
            const uint8_t rising = static_cast<uint8_t>(w.value & ~bd & opl2::kDrumKeys);
            // Once rhythm mode is on, key writes to these voices are skipped below, so what they
            // still hold has to be closed here.
            if (rhythm && !(bd & opl2::kRhythmMode))
                for (int v = 6; v < kVoices; ++v) {
                    finish(voices[v], t);
                    end_keying(voices[v], t);
                }
            if (rhythm && rising) {
                // The hit keeps the time of its first drum, and the 3 ms are measured from that.
                if (!music.hits.empty() && t - music.hits.back().time < kSameTime)
                    music.hits.back().drums |= rising;
                else
                    music.hits.push_back({t, rising});
            }
            // Stored last, because the tests above compare the new value with the previous one.
            bd = w.value;
            continue;
        }
        const bool a_reg = w.reg >= opl2::kFNumberLow && w.reg < opl2::kFNumberLow + kVoices;
        const bool b_reg = w.reg >= opl2::kKeyBlock && w.reg < opl2::kKeyBlock + kVoices;
        if (!a_reg && !b_reg)
            continue;
        const int voice = w.reg & 0x0F;
        VoiceState& v = voices[voice];
        if (a_reg)
            v.a0 = w.value;
        else
            v.b0 = w.value;
        // The check comes after a0 and b0 are stored, so the voice's pitch is up to date when
        // rhythm mode ends.
        if (voice >= 6 && (bd & opl2::kRhythmMode))
            continue;
        const bool key = v.b0 & opl2::kKeyOn;
        const double hz = opl2_frequency(block_of(v), fnum_of(v));
        if (key && hz > 0) {
            auto& pitches = v.keying.pitches;
            const double pitch = 69.0 + 12.0 * std::log2(hz / 440.0);
            // The keying records every pitch write while the key is on, even those too small to
            // start a new note.
            v.keying.voice = voice;
            // A pitch held for less than kShortest is the passing state
            // of a retune (F-number written, block not yet).
            if (!pitches.empty() && t - pitches.back().first < kShortest)
                pitches.back().second = pitch;
            else
                pitches.push_back({t, pitch});
        }
        if (!key) {
            finish(v, t);
            end_keying(v, t);
        } else if (!v.sounding) {
            begin(v, voice, t);
        } else {
            // Retuned while held: a new note once it reaches another semitone.
            if (hz > 0 && std::lround(69.0 + 12.0 * std::log2(hz / 440.0)) != v.note.midi) {
                finish(v, t);
                begin(v, voice, t);
            }
        }
    }
    music.end = seconds(capture.end);
    // Notes and keyings still held when the capture ends are closed at its end.
    for (auto& v : voices) {
        finish(v, music.end);
        end_keying(v, music.end);
    }
    // Notes were added when they ended, so a long one stands after shorter ones that began later.
    std::stable_sort(music.notes.begin(), music.notes.end(),
                     [](const PlayedNote& a, const PlayedNote& b) { return a.start < b.start; });
    return music;
}

double first_sound(const PlayedMusic& music)
{
    double first = music.notes.empty() ? 0.0 : music.notes.front().start;
    if (!music.hits.empty())
        first = std::min(first, music.hits.front().time);
    return first;
}

std::optional<double> find_loop_period(const PlayedMusic& music)
{
    if (music.notes.empty())
        return std::nullopt;
    const PlayedNote& first = music.notes.front();
    const double t0 = first.start;
    // The first note that starts at `t` or at most one tolerance before it. The search needs the
    // notes sorted by start.
    const auto notes_from = [&](double t) {
        return std::lower_bound(music.notes.begin(), music.notes.end(), t - kSameInLoop,
                                [](const PlayedNote& n, double x) { return n.start < x; });
    };
    // A loop must bring the first note back, so only later notes of its voice and pitch, at least
    // a second on, are tried as the start of the second round.
    for (const PlayedNote& candidate : music.notes) {
        const double period = candidate.start - t0;
        if (period < 1.0 || candidate.voice != first.voice || candidate.midi != first.midi)
            continue;
        // Later candidates have longer periods still, so the search can end. With a first note at
        // 0.5 s and an end at 20 s, periods above about 9.76 s are out.
        if (t0 + 2 * period > music.end + kSameInLoop)
            break;
        bool repeats = true;
        size_t count = 0;
        // Notes whose repeat would start at or beyond the end of the capture cannot be checked and
        // are left out.
        for (auto n = music.notes.begin(); repeats && n != music.notes.end() && n->start + period < music.end - kSameInLoop;
             ++n) {
            // Counts the notes of the first period for the comparison below.
            count += n->start < t0 + period - kSameInLoop;
            bool found = false;
            for (auto m = notes_from(n->start + period); !found && m != music.notes.end() &&
                                                         m->start < n->start + period + kSameInLoop;
                 ++m)
                found = same_note(*n, *m, period) || (m->voice == n->voice && m->midi == n->midi &&
                                                       m->end >= music.end - kSameInLoop);
            repeats = found;
        }
        // As many notes in the second period as in the first.
        if (repeats) {
            // The search above finds a partner for each earlier note but would not notice extra
            // notes in the second period. Where that period ends at the end of the capture, the
            // counts may differ and are not held against it.
            const size_t second = size_t(notes_from(t0 + 2 * period) - notes_from(t0 + period));
            repeats = second == count || t0 + 2 * period > music.end - kSameInLoop;
        }
        // Hits must return with the same set of drums. Those before the first note are skipped,
        // and the loop ends at the first whose repeat would fall past the end.
        for (const DrumHit& h : music.hits) {
            if (!repeats || h.time + period >= music.end - kSameInLoop)
                break;
            if (h.time < t0 - kSameInLoop)
                continue;
            repeats = std::any_of(music.hits.begin(), music.hits.end(), [&](const DrumHit& g) {
                return g.drums == h.drums && std::fabs(g.time - h.time - period) < kSameInLoop;
            });
        }
        // Candidates come in order of start, so the first that holds has the shortest period.
        if (repeats)
            return period;
    }
    return std::nullopt;
}

}  // namespace render
