/*
 * Turns a MIDI file's time-ordered events into assembler text for an OPL2 sound driver: a
 * conductor Sequence that starts the others, then one Sequence for each voice that has something
 * to do. import_midi collects notes and each channel's level and bend history, picks the driver
 * tempo whose ticks fit the note starts best, rounds times to ticks, applies loop points, hands
 * notes to voices and writes out each voice's sorted actions. The order of these passes matters:
 * voices are given out in order of start tick, and a later note may still shorten an earlier one,
 * so actions are built only once all notes are placed. The level conversions and key tables are
 * shared by these passes and by callers outside.
 */
#include "tools/midi/midi_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "chip/opl2_register_map.h"

namespace midi {
namespace {

constexpr int kDrumChannel = 9;  // MIDI channel 10
// With drums present the pitched notes get voices 0 to 5 only, so this channel is free for the one
// Sequence that carries all drum hits.
constexpr int kDrumTrackChannel = 6;
constexpr int kMaxBend = 31;     // sixteenths of a semitone

std::string seconds_text(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Key 60 gives index 0 and 60 / 12 - 1 = 4, so C4. Keys below 12 come out in octave -1, which
// note_text avoids in the assembler text.
std::string key_name(int key) { return std::string(kNames[key % 12]) + std::to_string(key / 12 - 1); }

// The times on and off are seconds from the file; start and end stay 0 until the tempo is chosen,
// since ticks have no meaning before that. A voice of -1 means none assigned, as for drum notes
// and dropped notes.
struct Note {
    int channel = 0, key = 0, velocity = 0, program = 0;
    double on = 0, off = 0;
    int start = 0, end = 0;  // ticks
    int voice = -1;
    bool dropped = false;
};

struct Change {  // a channel's level or bend from a time on
    double time;
    int value;
};

// Running controller state while the events are read. The histories in levels and bends are kept
// whole because notes are placed and written only after the last event, when the running values no
// longer tell what held at a note's start.
struct ChannelState {
    int program = 0, volume = 100, expression = 127;
    int bend = 0;  // sixteenths of a semitone
    // 127/127 is MIDI's null parameter, so data entry is ignored until the file selects a
    // parameter itself.
    int rpn_msb = 127, rpn_lsb = 127;
    int range_semitones = 2, range_cents = 0;
    bool bend_clamped = false;
    // Attenuation of volume and expression against the default volume 100
    // (so a louder volume is a negative offset).
    std::vector<Change> levels{{0.0, 0}};
    // The entry at time 0 guarantees that value_at finds something, even for a channel that never
    // sends a controller.
    std::vector<Change> bends{{0.0, 0}};
};

// Works in attenuation steps, so the products of volume and expression become sums. Volume 50 with
// full expression gives 22 - 6 + 0 = 16; volume 127 gives 0 - 6 + 0 = -6, louder than the default.
int channel_level(int volume, int expression)
{
    return std::min(63, attenuation_of_level(volume) - attenuation_of_level(100) + attenuation_of_level(expression));
}

// A note's volume offset: its velocity's attenuation and its channel's.
int note_level(int velocity, int channel) { return std::clamp(attenuation_of_level(velocity) + channel, -63, 63); }

// Needs a non-empty list in time order, which holds because changes are appended as the events
// arrive. A change exactly at t already counts, and of several at one time the last one wins.
int value_at(const std::vector<Change>& changes, double t)
{
    int v = changes.front().value;
    for (const Change& c : changes) {
        if (c.time > t)
            break;
        v = c.value;
    }
    return v;
}

// When the channel's ticks fall: tick k at step tick_steps[k] from the
// start, for tempo T. A channel starts with tempo and phase 255, reads its
// first events (SET_TEMPO) in the start step, and adds T every step after.
std::vector<int64_t> tick_steps(int tempo, int64_t last_step)
{
    std::vector<int64_t> steps{0};
    // The phase left by the start step: 255 + 255 = 510, less 256 for the tick at step 0, leaves
    // 254. At tempo 128 the next sums are 382 (tick, 126 left), 254 (no tick), 382 (tick), so
    // ticks fall at steps 0, 1, 3, 5.
    int phase = 0xFE;
    for (int64_t s = 1; s <= last_step; ++s) {
        phase += tempo;
        if (phase >= 256) {
            phase -= 256;
            steps.push_back(s);
        }
    }
    return steps;
}

// Returns a tick index, not a step. The list must not be empty and must ascend for the binary
// search; a time past its end gives the last tick.
int nearest_tick(const std::vector<int64_t>& steps, double seconds)
{
    const double x = seconds * kStepsPerSecond;
    const auto it = std::lower_bound(steps.begin(), steps.end(), x, [](int64_t s, double v) { return double(s) < v; });
    if (it == steps.end())
        return int(steps.size()) - 1;
    // The search finds the first tick at or after x, so only its predecessor can be nearer. A tie
    // goes to the earlier tick.
    if (it != steps.begin() && x - double(*(it - 1)) <= double(*it) - x)
        return int(it - steps.begin()) - 1;
    return int(it - steps.begin());
}

// One line of a Sequence: an event with a length that a following wait
// may fill (a note or REST of length 0), or any other command.
struct Line {
    std::string text;
    int length = -1;  // -1: no length operand
};

// Collects a Sequence's lines and keeps the newest one open, so that a wait can become the length
// of the note or REST just written instead of a line of its own.
class StreamWriter {
public:
    void add(const std::string& text) { lines_.push_back({"    " + text, -1}); }
    void label(const std::string& name) { lines_.push_back({name + ":", -1}); }
    void timed(const std::string& text) { lines_.push_back({"    " + text, 0}); }
    // Splits a wait into lengths of at most 255. After a fresh note, 600 ticks become a length of
    // 255, then HOLD 255 and HOLD 90. If the last line is a command or a label, the whole wait
    // goes into HOLD lines, so the order of commands and time is kept.
    void wait(int ticks)
    {
        if (ticks <= 0)
            return;
        if (!lines_.empty() && lines_.back().length == 0) {
            lines_.back().length = std::min(ticks, 255);
            ticks -= lines_.back().length;
        }
        while (ticks > 0) {
            lines_.push_back({"    HOLD", std::min(ticks, 255)});
            ticks -= lines_.back().length;
        }
    }
    std::string text() const
    {
        std::string out;
        for (const Line& l : lines_)
            out += l.text + (l.length >= 0 ? " " + std::to_string(l.length) : "") + "\n";
        return out;
    }

private:
    std::vector<Line> lines_;
};

std::string note_text(int key)
{
    const int byte = note_byte_of_key(key);
    // Of the playable keys only 10 and 11 get here. Their names would be A#-1 and B-1, with a
    // minus sign, so they are written as bytes 0x00 and 0x01.
    if (key < 12) {
        char text[16];
        std::snprintf(text, sizeof text, "NOTE 0x%02X", byte);
        return text;
    }
    return key_name(key);
}

// What a voice does at a tick, in this order within the tick.
struct Action {
    int tick;
    // The order of these values is the sort order within a tick. A key_off must come first, or the
    // REST of an ending note would silence one struck on the same tick; settings come before the
    // note or hit that needs them.
    enum Kind { key_off, instrument, volume, bend, drum_level, note_on, drum_hit } kind;
    int value;
    int extra = 0;
};

}  // namespace

int note_byte_of_key(int key)
{
    // Leaves 96 keys, eight octaves of twelve, so the octave fits in 0 to 7. Callers use the -1 to
    // test whether a key is playable.
    if (key < 10 || key > 105)
        return -1;
    const int d = key - 10;
    // Octave in the high four bits, semitone in the low four, counted from key 10. Key 60 gives
    // 50, octave 4 and semitone 2, so 0x42.
    return (d / 12) << 4 | (d % 12);
}

// Converts a MIDI level to steps of 0.75 dB on a 40 log10 curve: 127 gives 0, 100 gives 6, 64
// gives 16. Very low levels and 0 end at 63, the largest attenuation; levels above 127 count as
// 127.
int attenuation_of_level(int level)
{
    if (level <= 0)
        return 63;
    return std::min(63, int(std::lround(-40.0 * std::log10(std::min(level, 127) / 127.0) / 0.75)));
}

// Inverse of attenuation_of_level up to rounding: 16 gives 64 again. It never returns 0, which as
// a note-on velocity would mean a release; negative attenuations are held at 127.
int level_of_attenuation(int attenuation)
{
    if (attenuation >= 63)
        return 1;
    return std::clamp(int(std::lround(127.0 * std::pow(10.0, -attenuation * 0.75 / 40.0))), 1, 127);
}

uint8_t drum_of_key(int key)
{
    switch (key) {
    case 35: case 36: return opl2::kBassDrumKey;                     // bass drums
    case 37: case 38: case 39: case 40: return opl2::kSnareKey;      // side stick, snares, clap
    case 41: case 43: case 45: case 47: case 48: case 50:            // toms
    case 60: case 61: case 62: case 63: case 64: case 65: case 66:   // bongos, congas, timbales
    case 76: case 77: case 78: case 79: return opl2::kTomTomKey;     // woodblocks, cuicas
    case 49: case 51: case 52: case 53: case 55: case 57: case 59: return opl2::kCymbalKey;  // cymbals
    default: return opl2::kHiHatKey;                                 // hi-hats and small percussion
    }
}

// Picks one key for each drum such that drum_of_key maps it back to the same drum. A value that is
// none of the four named bits gives 42, a hi-hat key.
int key_of_drum(uint8_t bit)
{
    switch (bit) {
    case opl2::kBassDrumKey: return 36;
    case opl2::kSnareKey: return 38;
    case opl2::kTomTomKey: return 45;
    case opl2::kCymbalKey: return 49;
    default: return 42;
    }
}

// Clears result on entry. On failure it returns false with a message in error; result may then be
// partly filled, but its text stays empty, since that is set last.
bool import_midi(const MidiFile& file, const ImportOptions& options, ImportResult& result, std::string& error)
{
    result = ImportResult{};
    std::vector<std::string>& report = result.report;
    std::vector<Note> notes;
    std::array<ChannelState, 16> channels{};
    // Holds an index rather than a pointer, because notes grows while keys are still down. At most
    // one note per channel and key is open at a time.
    std::map<std::pair<int, int>, size_t> open;  // (channel, key) -> note
    double loop_start = -1, loop_end = -1;
    bool ports = false;
    // Ends the open note of this key, if there is one. The return value lets the note-on case tell
    // a repeated strike from a new one; for a release without a note nothing happens.
    const auto close = [&](int ch, int key, double t) {
        const auto it = open.find({ch, key});
        if (it == open.end())
            return false;
        notes[it->second].off = t;
        open.erase(it);
        return true;
    };
    for (const MidiEvent& e : file.events) {
        const double t = e.seconds;
        if (e.is_meta()) {
            const uint8_t type = e.bytes[1];
            if (type == 0x21)
                ports = true;
            if ((type == 0x01 || type == 0x06) && e.bytes.size() > 2) {
                // The data follows a variable-length count.
                size_t i = 2;
                // Bytes with the top bit set continue the count and the first without it ends it,
                // so the text begins one byte later. In FF 06 09 followed by nine letters, i stays
                // at 2 and the text starts at 3. The min keeps the range valid if the count never
                // ends.
                while (i < e.bytes.size() && (e.bytes[i] & 0x80))
                    ++i;
                std::string text(e.bytes.begin() + std::min(i + 1, e.bytes.size()), e.bytes.end());
                std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
                text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
                if (text == "loopstart")
                    loop_start = t;
                else if (text == "loopend")
                    loop_end = t;
            }
            continue;
        }
        if (!e.is_channel() || e.bytes.size() < 2)
            continue;
        const int ch = e.channel();
        ChannelState& c = channels[ch];
        // Program changes carry a single data byte, so d2 falls back to 0 instead of reading past
        // the end.
        const int d1 = e.bytes[1], d2 = e.bytes.size() > 2 ? e.bytes[2] : 0;
        switch (e.kind()) {
        case 0x90:
            if (d2 > 0) {
                if (close(ch, d1, t))
                    report.push_back("channel " + std::to_string(ch + 1) + " " + key_name(d1) + " at " +
                                     seconds_text(t) + ": struck again while it sounds; the first note ends there");
                // The index must be taken before the push, when the size is still the slot the new
                // note will get.
                open[{ch, d1}] = notes.size();
                // The note keeps the program in force when it is struck, so a later program change
                // leaves it alone.
                notes.push_back({ch, d1, d2, c.program, t, t});
                break;
            }
            [[fallthrough]];
        case 0x80:
            close(ch, d1, t);
            break;
        case 0xB0:
            if (d1 == 7 || d1 == 11) {
                (d1 == 7 ? c.volume : c.expression) = d2;
                c.levels.push_back({t, channel_level(c.volume, c.expression)});
            } else if (d1 == 111) {
                // The controller only fills in a missing loop start, while a loopstart text
                // overwrites whatever was found before it.
                if (loop_start < 0)
                    loop_start = t;
            } else if (d1 == 101) {
                c.rpn_msb = d2;
            } else if (d1 == 100) {
                c.rpn_lsb = d2;
            } else if ((d1 == 6 || d1 == 38) && c.rpn_msb == 0 && c.rpn_lsb == 0) {
                (d1 == 6 ? c.range_semitones : c.range_cents) = d2;
            } else if (d1 == 121) {
                // Resets expression and bend but leaves the volume as it is, so the new level
                // still reflects the last controller 7.
                c.expression = 127;
                c.levels.push_back({t, channel_level(c.volume, c.expression)});
                c.bends.push_back({t, 0});
            } else if (d1 == 120 || d1 == 123) {
                for (int k = 0; k < 128; ++k)
                    close(ch, k, t);
            }
            break;
        case 0xC0:
            c.program = d1 & 0x7F;
            break;
        case 0xE0: {
            // The 14-bit value is centred on 8192. At the default range of 2 semitones a full
            // upward bend is 8191 / 8192 * 2 * 16, which rounds to 32, so even this ordinary case
            // is held at 31 and reported, once per channel.
            const int value = (d2 << 7 | d1) - 8192;
            const double semitones = value / 8192.0 * (c.range_semitones + c.range_cents / 100.0);
            int sixteenths = int(std::lround(semitones * 16));
            if (std::abs(sixteenths) > kMaxBend) {
                if (!c.bend_clamped)
                    report.push_back("channel " + std::to_string(ch + 1) + " at " + seconds_text(t) +
                                     ": pitch bend beyond the driver's 31/16 semitone, held there");
                c.bend_clamped = true;
                sixteenths = std::clamp(sixteenths, -kMaxBend, kMaxBend);
            }
            c.bends.push_back({t, sixteenths});
            break;
        }
        default:
            break;
        }
    }
    for (const auto& [key, index] : open) {
        notes[index].off = file.end_seconds;
        if (key.first == kDrumChannel)
            continue;  // a drum sounds from its hit; its release means nothing
        report.push_back("channel " + std::to_string(key.first + 1) + " " + key_name(key.second) + " at " +
                         seconds_text(notes[index].on) + ": never released; ends at the end of the file");
    }
    if (ports)
        report.push_back("the file names MIDI ports; their channels are merged onto the 16 channels");
    // This must wait until open is finished with, as sorting changes the indexes it holds. The
    // tempo step below relies on the last note having the latest start.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.on < b.on; });
    if (notes.empty()) {
        error = "the file holds no notes";
        return false;
    }

    // Keys the driver cannot play move by octaves.
    for (Note& n : notes) {
        if (n.channel == kDrumChannel || note_byte_of_key(n.key) >= 0)
            continue;
        // Adding 11 before the division rounds up to the fewest whole octaves needed. Key 5 moves
        // up 12 to 17; key 127 gives 33 / 12 = 2 and moves down 24 to 103.
        const int moved = n.key < 10 ? n.key + 12 * ((10 - n.key + 11) / 12) : n.key - 12 * ((n.key - 105 + 11) / 12);
        report.push_back("channel " + std::to_string(n.channel + 1) + " " + key_name(n.key) + " at " +
                         seconds_text(n.on) + ": outside the driver's range, played as " + key_name(moved));
        n.key = moved;
    }

    result.rhythm = std::any_of(notes.begin(), notes.end(), [](const Note& n) { return n.channel == kDrumChannel; });
    // Rhythm mode takes channels 6 to 8 of the OPL2 for its drums, which leaves 6 for pitched
    // notes.
    const int pool = result.rhythm ? 6 : 9;

    // The tempo: the one whose ticks lie nearest the note starts.
    const double end_seconds = std::max(file.end_seconds, notes.back().on);
    // The extra 512 steps leave room for two more ticks even at tempo 1, where ticks lie 256 steps
    // apart. So a note rounded past the end still has a valid tick after its start.
    const int64_t last_step = int64_t(std::ceil(end_seconds * kStepsPerSecond)) + 512;
    double best = -1;
    std::vector<int64_t> steps;
    // Tries every tempo and keeps the smallest sum of squared start errors. Counting down with a
    // small margin lets the faster tempo, with its finer ticks, win a tie.
    for (int tempo = 255; tempo >= 1; --tempo) {
        std::vector<int64_t> candidate = tick_steps(tempo, last_step);
        double sum = 0;
        for (const Note& n : notes) {
            const double err = double(candidate[nearest_tick(candidate, n.on)]) / kStepsPerSecond - n.on;
            sum += err * err;
        }
        if (best < 0 || sum < best - 1e-12) {
            best = sum;
            result.tempo = tempo;
            steps = std::move(candidate);
        }
    }
    const auto tick_of = [&](double s) { return nearest_tick(steps, s); };
    double worst = 0, total = 0;
    for (Note& n : notes) {
        n.start = tick_of(n.on);
        // A note lasts at least one tick, however short it was in the file; otherwise its key_off
        // would sort before its own note_on.
        n.end = std::max(n.start + 1, tick_of(n.off));
        const double err = std::fabs(double(steps[n.start]) / kStepsPerSecond - n.on) * 1000.0;
        worst = std::max(worst, err);
        total += err;
    }
    result.worst_ms = worst;
    result.mean_ms = total / double(notes.size());

    // Loop points.
    int end_tick = tick_of(end_seconds);
    for (const Note& n : notes)
        end_tick = std::max(end_tick, n.end);
    int loop_from = -1;
    if (loop_start >= 0 || loop_end >= 0 || options.loop) {
        // Without a start marker the loop runs from tick 0, and without an end marker to the end
        // of the last note.
        loop_from = loop_start >= 0 ? tick_of(loop_start) : 0;
        if (loop_end >= 0)
            end_tick = tick_of(loop_end);
        // At least one tick must lie between the .loop label and the JUMP, or the Sequence would
        // go round without time passing.
        if (end_tick <= loop_from) {
            error = "the loop ends at " + seconds_text(loop_end) + ", not after its start at " + seconds_text(loop_start);
            return false;
        }
    }
    result.loops = loop_from >= 0;
    std::vector<Note> kept;
    for (Note& n : notes) {
        // Only an end marker can make this or the next test true; otherwise end_tick is already at
        // or past the end of every note.
        if (n.start >= end_tick) {
            report.push_back("channel " + std::to_string(n.channel + 1) + " " + key_name(n.key) + " at " +
                             seconds_text(n.on) + ": after the loop end, never played");
            continue;
        }
        if (n.end > end_tick) {
            if (n.channel != kDrumChannel)
                report.push_back("channel " + std::to_string(n.channel + 1) + " " + key_name(n.key) + " at " +
                                 seconds_text(n.on) + ": shortened to the loop end");
            n.end = end_tick;
        }
        // Splits a note that sounds across the loop start, so that each pass strikes it again
        // after the label. A note from tick 10 to 50 with the loop at 30 becomes 10 to 30 and 30
        // to 50.
        if (loop_from > n.start && loop_from < n.end && n.channel != kDrumChannel) {
            Note second = n;
            second.start = loop_from;
            n.end = loop_from;
            kept.push_back(n);
            kept.push_back(second);
            continue;
        }
        kept.push_back(n);
    }
    notes = std::move(kept);
    // The split notes are out of order here, and voice assignment needs ascending start ticks to
    // judge which voices are free. Channel and key settle ties, which also decides which note of a
    // chord is served first.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.channel != b.channel ? a.channel < b.channel : a.key < b.key;
    });

    // Voices.
    struct VoiceUse {
        int busy_until = 0;
        int last_channel = -1;
        int note = -1;
    };
    std::vector<VoiceUse> voices(pool);
    // Attenuation in dB: the larger, the quieter.
    const auto loudness = [&](const Note& n) {
        // Both terms are in dB: the velocity's attenuation, and the channel's level at the strike
        // with 0.75 dB for each step.
        return -40.0 * std::log10(std::max(n.velocity, 1) / 127.0) + 0.75 * value_at(channels[n.channel].levels, n.on);
    };
    for (size_t i = 0; i < notes.size(); ++i) {
        Note& n = notes[i];
        if (n.channel == kDrumChannel)
            continue;
        // An end on the very tick of the new start counts as free, because the key_off is written
        // before the note_on.
        const auto is_free = [&](int v) { return voices[v].busy_until <= n.start; };
        int chosen = -1;
        // Preference runs from the voice with the channel's own number, to a free voice the
        // channel used last, to the free voice that has been idle longest. This tends to keep an
        // instrument on one voice and saves SET_INSTRUMENT lines.
        if (n.channel < pool && is_free(n.channel))
            chosen = n.channel;
        for (int v = 0; v < pool && chosen < 0; ++v)
            if (is_free(v) && voices[v].last_channel == n.channel)
                chosen = v;
        if (chosen < 0)
            for (int v = 0; v < pool; ++v)
                if (is_free(v) && (chosen < 0 || voices[v].busy_until < voices[chosen].busy_until))
                    chosen = v;
        if (chosen < 0) {
            // Take over a voice: the oldest note of the same channel, else the quietest.
            for (int v = 0; v < pool; ++v) {
                // No voice is free here, so each has been given a note and its index is valid.
                const Note& held = notes[voices[v].note];
                if (held.channel == n.channel && (chosen < 0 || held.start < notes[voices[chosen].note].start))
                    chosen = v;
            }
            for (int v = 0; v < pool && chosen < 0; ++v)
                chosen = v;
            // True only if no voice holds a note of this channel. The search then starts from
            // voice 0 and moves to the quietest note, the older one if two are equally quiet.
            if (notes[voices[chosen].note].channel != n.channel) {
                for (int v = 0; v < pool; ++v) {
                    const Note& held = notes[voices[v].note];
                    const Note& worst_so_far = notes[voices[chosen].note];
                    if (loudness(held) > loudness(worst_so_far) ||
                        (loudness(held) == loudness(worst_so_far) && held.start < worst_so_far.start))
                        chosen = v;
                }
            }
            Note& lost = notes[voices[chosen].note];
            if (lost.start == n.start) {
                // Struck together: the later note of the chord goes.
                n.dropped = true;
                report.push_back("channel " + std::to_string(n.channel + 1) + " " + key_name(n.key) + " at " +
                                 seconds_text(n.on) + ": dropped, no voice left");
                continue;
            }
            // The lost note started on an earlier tick, as equal starts were handled above, so it
            // keeps at least one tick.
            lost.end = n.start;
            report.push_back("channel " + std::to_string(lost.channel + 1) + " " + key_name(lost.key) + " at " +
                             seconds_text(lost.on) + ": shortened to " +
                             seconds_text(double(steps[n.start]) / kStepsPerSecond) + ", its voice taken by channel " +
                             std::to_string(n.channel + 1) + " " + key_name(n.key));
        }
        n.voice = chosen;
        voices[chosen] = {n.end, n.channel, int(i)};
    }

    // Each voice's actions.
    std::vector<std::vector<Action>> actions(pool + (result.rhythm ? 1 : 0));
    const int drum_index = pool;
    for (const Note& n : notes) {
        if (n.dropped)
            continue;
        const ChannelState& c = channels[n.channel];
        if (n.channel == kDrumChannel) {
            const uint8_t bit = drum_of_key(n.key);
            // Pitched notes may have a negative offset, but a drum level stops at 0.
            actions[drum_index].push_back(
                {n.start, Action::drum_level, bit, std::max(0, note_level(n.velocity, value_at(c.levels, n.on)))});
            actions[drum_index].push_back({n.start, Action::drum_hit, bit});
            ++result.hits;
            continue;
        }
        ++result.notes;
        auto& a = actions[n.voice];
        a.push_back({n.start, Action::instrument, options.map.instrument[n.program]});
        a.push_back({n.start, Action::volume, note_level(n.velocity, value_at(c.levels, n.on))});
        a.push_back({n.start, Action::bend, value_at(c.bends, n.on)});
        a.push_back({n.start, Action::note_on, n.key});
        // Adds changes that fall while the note sounds. Changes between notes need no action,
        // because each note looks up its level and bend when it is struck. The tick must lie
        // before n.end, so that nothing follows the key_off.
        for (const Change& l : c.levels)
            if (const int t = tick_of(l.time); l.time > n.on && t > n.start && t < n.end)
                a.push_back({t, Action::volume, note_level(n.velocity, l.value)});
        for (const Change& b : c.bends)
            if (const int t = tick_of(b.time); b.time > n.on && t > n.start && t < n.end)
                a.push_back({t, Action::bend, b.value});
        a.push_back({n.end, Action::key_off, 0});
    }
    if (result.loops)
        report.push_back("loops from " + seconds_text(double(steps[loop_from]) / kStepsPerSecond) + " to " +
                         seconds_text(double(steps[end_tick]) / kStepsPerSecond));

    // The text.
    std::vector<int> sequence_channels;
    std::string sequences;
    const int first_song = options.song;
    for (size_t v = 0; v < actions.size(); ++v) {
        auto& a = actions[v];
        if (a.empty())
            continue;
        std::stable_sort(a.begin(), a.end(), [](const Action& x, const Action& y) {
            return x.tick != y.tick ? x.tick < y.tick : x.kind < y.kind;
        });
        const bool drums = int(v) == drum_index;
        const int channel = drums ? kDrumTrackChannel : int(v);
        // Numbers count only voices with actions, so the songs after the conductor run without
        // gaps even when a voice in between is unused.
        const std::string label = "midi_song" + std::to_string(first_song + 1 + int(sequence_channels.size()));
        sequence_channels.push_back(channel);
        result.labels.push_back(label);
        StreamWriter w;
        w.add("SET_CUT 0");
        if (result.tempo != 255)
            w.add("SET_TEMPO " + std::to_string(result.tempo));
        // The last values written, so that repeated settings can be left out. -1 and -1000 lie
        // outside the real ranges and force the first setting to be written; a bend of 0 is taken
        // as the starting state, so a first bend of 0 writes nothing.
        int instrument = -1, volume = -1000, bend = 0;
        std::array<int, 5> drum_levels;
        drum_levels.fill(-1);
        int tick = 0;
        uint8_t pending_hit = 0;
        // Hits on the same tick are merged into one DRUM_HIT by OR-ing their bits, and written
        // only when time moves on or the Sequence ends.
        const auto flush_hit = [&] {
            if (pending_hit)
                w.add("DRUM_HIT " + std::to_string(pending_hit));
            pending_hit = 0;
        };
        const auto advance = [&](int to) {
            flush_hit();
            if (to > tick) {
                // A DRUM_HIT takes no length: the wait follows it.
                w.wait(to - tick);
                tick = to;
            }
        };
        // Restates the settings after the label, because the JUMP arrives with those from the end
        // of the loop. If the volume is 5 at the loop start and 9 at its end, the text after the
        // label may have left out the unchanged 5, and a second pass would play at 9. Settings not
        // made yet are skipped, as their first use inside the loop writes them.
        const auto label_loop = [&] {
            w.label(".loop");
            if (drums) {
                for (int b = 0; b < 5; ++b)
                    if (drum_levels[b] >= 0)
                        w.add("SET_DRUM_LEVEL " + std::to_string(1 << b) + " " + std::to_string(drum_levels[b]));
                return;
            }
            if (instrument >= 0)
                w.add("SET_INSTRUMENT " + std::to_string(instrument));
            if (volume != -1000)
                w.add("SET_VOLUME " + std::to_string(volume));
            w.add("SET_BEND " + std::to_string(bend));
        };
        bool looped = false;
        for (const Action& x : a) {
            // Places the label before the first action at or after the loop start, once the wait
            // up to that tick is complete. Otherwise part of that wait would be repeated in each
            // pass.
            if (result.loops && !looped && x.tick >= loop_from) {
                advance(loop_from);
                label_loop();
                looped = true;
            }
            if (x.tick != tick)
                advance(x.tick);
            switch (x.kind) {
            case Action::key_off:
                w.timed("REST");
                break;
            case Action::instrument:
                if (x.value != instrument)
                    w.add("SET_INSTRUMENT " + std::to_string(x.value));
                instrument = x.value;
                break;
            case Action::volume:
                if (x.value != volume)
                    w.add("SET_VOLUME " + std::to_string(x.value));
                volume = x.value;
                break;
            case Action::bend:
                if (x.value != bend)
                    w.add("SET_BEND " + std::to_string(x.value));
                bend = x.value;
                break;
            case Action::note_on:
                w.timed(note_text(x.value));
                break;
            case Action::drum_level:
                for (int b = 0; b < 5; ++b)
                    if ((x.value >> b & 1) && drum_levels[b] != x.extra) {
                        w.add("SET_DRUM_LEVEL " + std::to_string(1 << b) + " " + std::to_string(x.extra));
                        drum_levels[b] = x.extra;
                    }
                break;
            case Action::drum_hit:
                pending_hit |= uint8_t(x.value);
                break;
            }
        }
        if (result.loops) {
            // A voice whose actions all lie before the loop still gets a loop of waits.
            if (!looped) {
                advance(loop_from);
                label_loop();
            }
            // Pads to the common end tick, so that every Sequence jumps back on the same tick and
            // the voices stay together.
            advance(end_tick);
            w.add("JUMP .loop");
        } else {
            flush_hit();
            w.add("STOP");
        }
        sequences += "\nsequence channel " + std::to_string(channel) + " priority 4\n" + label + ":\n" + w.text();
    }
    result.voices = int(sequence_channels.size());
    // The conductor takes a song number too: first song 10 with 7 voices uses 10 to 17, and 17
    // must not pass the last entry.
    if (first_song + result.voices > kLastSong) {
        error = "songs " + std::to_string(first_song) + " to " + std::to_string(first_song + result.voices) +
                " pass the song table's last entry " + std::to_string(kLastSong);
        return false;
    }

    std::ostringstream out;
    out << "; Imported from a Standard MIDI File by sdtool import-midi.\n"
        << "; Song " << first_song << " is the conductor; songs " << first_song + 1 << " to "
        << first_song + result.voices << " are its Sequences, in the order below.\n"
        << "; To play it: assemble this text, load the image at its org position, write each\n"
        << "; Sequence's header position (its label - 2) into the SongTable entry of its song,\n";
    if (!options.map.timbres.empty())
        out << "; put each timbre_NAME position into InstrumentTable entry SLOT as listed below,\n";
    out << "; and request song " << first_song << " (sdtool render --midi-file does all of this).\n";
    for (const UserTimbre& t : options.map.timbres)
        out << "; instrument " << t.slot << " = timbre_" << t.name << "\n";
    char org[32];
    std::snprintf(org, sizeof org, "0x%04X", options.base);
    out << "org " << org << "\n\nsequence channel 9 priority 4\nmidi_song" << first_song << ":\n";
    // Channels without a Sequence of their own are silenced by the conductor, so notes left from
    // earlier music do not go on sounding there.
    std::vector<bool> used(9, false);
    for (int c : sequence_channels)
        used[c] = true;
    // Before RHYTHM_SETUP, which sets voices 6 to 8 up again.
    for (int c = 0; c < 9; ++c)
        if (!used[c])
            out << "    SILENCE_CHANNEL " << c << "\n";
    for (int c : sequence_channels)
        out << "    SET_TRIM " << c << " 0\n";
    if (result.rhythm)
        out << "    RHYTHM_SETUP 12 13 14 0x06 0x00 0x0D 0x60 0x07 0x00\n";
    else
        out << "    RHYTHM_OFF\n";
    for (int i = 0; i < result.voices; ++i)
        out << "    START_SEQUENCE " << first_song + 1 + i << "\n";
    out << "    STOP\n" << sequences;
    for (const UserTimbre& t : options.map.timbres) {
        out << "\ntimbre_" << t.name << ":\n    bytes";
        for (uint8_t b : t.registers)
            out << " " << int(b);
        out << "\n";
    }
    // With the conductor's label in front, labels[i] belongs to song first_song + i.
    result.labels.insert(result.labels.begin(), "midi_song" + std::to_string(first_song));
    result.timbres = options.map.timbres;
    result.text = out.str();
    return true;
}

}  // namespace midi
