/*
 * Turns a recorded run of the machine into the seconds, semitones and spans a roll is drawn from.
 * build_roll first takes notes, drum hits, pitch lines and the loop point from the captured
 * register writes; then, if there are engine samples, the channel strips and beats; and last the
 * legend, which reads the instrument changes gathered in the strips. Both passes replay the writes
 * through a RegisterFile of their own, which moves forward only, so their events have to come in
 * time order. Notes, hits and pitch lines are chosen by the shown range, while strips, beats and
 * the loop point cover the whole capture.
 */
#include "tools/roll/roll_model.h"

#include <algorithm>
#include <cmath>

#include "chip/opl2_register_map.h"
#include "driver/music/builtin_bank.h"
#include "driver/music/builtin_timbres.h"
#include "tools/asm/bank_listing.h"
#include "tools/asm/operand_rules.h"

namespace roll {
namespace {

constexpr double kMovingPitch = 0.15;  // semitones: a key-on whose pitch moves more gets a pitch line
constexpr double kFullScaleAttenuation = 48.0;  // steps of 0.75 dB: 36 dB down draws faintest
constexpr double kFaintest = 0.2;

double seconds(render::Ticks t) { return double(t) / double(render::kTicksPerSecond); }

uint8_t carrier_register(int voice, uint8_t base) { return opl2::carrier_register(base, uint8_t(voice)); }
uint8_t modulator_register(int voice, uint8_t base) { return opl2::modulator_register(base, uint8_t(voice)); }

// The register field is an attenuation, so a larger value is a fainter note: 12 gives 1 - 12/48 =
// 0.75, while 40 gives 0.17 and is raised to kFaintest.
double level_of(uint8_t carrier_level_register)
{
    const double attenuation = carrier_level_register & opl2::kTotalLevelField;
    return std::clamp(1.0 - attenuation / kFullScaleAttenuation, kFaintest, 1.0);
}

// The chip's registers as the writes of a capture leave them, moved on in
// time order.
class RegisterFile {
public:
    explicit RegisterFile(const render::Capture& capture) : writes_(capture.writes) {}
    // Applies the writes up to and including time t. A t earlier than the last one changes
    // nothing, because next_ does not go back.
    void advance_to(render::Ticks t)
    {
        while (next_ < writes_.size() && writes_[next_].time <= t) {
            regs_[writes_[next_].reg] = writes_[next_].value;
            ++next_;
        }
    }
    uint8_t operator[](uint8_t reg) const { return regs_[reg]; }

private:
    // A reference, not a copy: the capture has to outlive this object.
    const std::vector<render::RegisterWrite>& writes_;
    size_t next_ = 0;
    std::array<uint8_t, 256> regs_{};
};

// The instrument record a voice holds: the registers the instrument sets,
// with the levels as the Channel record keeps them (before volume).
render::InstrumentBytes voice_instrument(const RegisterFile& r, int v, const render::ChannelSample& c)
{
    // The order has to be that of InstrumentBytes, since the result is compared with whole
    // records. The two levels come from the sample because the chip's level registers already
    // include the volume.
    return {r[modulator_register(v, opl2::kCharacter)],   r[carrier_register(v, opl2::kCharacter)],
            r[uint8_t(opl2::kFeedbackConnection + v)],    r[modulator_register(v, opl2::kWaveSelect)],
            r[carrier_register(v, opl2::kWaveSelect)],    c.modulator_level,
            c.carrier_level,                              r[modulator_register(v, opl2::kAttackDecay)],
            r[carrier_register(v, opl2::kAttackDecay)],   r[modulator_register(v, opl2::kSustainRelease)],
            r[carrier_register(v, opl2::kSustainRelease)]};
}

// Takes the state at each sample but acts only on a change; an end of -1 marks a span still open.
// On at 1.0 and 1.1, then off at 1.2, leaves the single span 1.0 to 1.2.
void add_span(std::vector<Span>& spans, bool on, double t)
{
    if (on && (spans.empty() || spans.back().end >= 0))
        spans.push_back({t, -1});
    else if (!on && !spans.empty() && spans.back().end < 0)
        spans.back().end = t;
}

void close_spans(std::vector<Span>& spans, double t)
{
    if (!spans.empty() && spans.back().end < 0)
        spans.back().end = t;
}

void build_channels(const render::MachinePlay& play, RollModel& m)
{
    m.has_channels = true;
    RegisterFile regs(play.capture);
    std::array<int, kChannels> instrument;
    // -1 means that no record has matched yet. It is never used as an index, because
    // play.instruments is read only after n has changed to a slot that was found.
    instrument.fill(-1);
    for (const render::EngineSample& s : play.engine) {
        const double t = seconds(s.time);
        regs.advance_to(s.time);
        for (int c = 0; c < kChannels; ++c) {
            const render::ChannelSample& cs = s.channels[c];
            ChannelStrip& strip = m.strips[c];
            using F = render::ChannelSample;
            add_span(strip.playing, cs.flags & F::playing, t);
            add_span(strip.keyed, cs.flags & F::keyed, t);
            add_span(strip.vibrato, cs.flags & F::vibrato, t);
            add_span(strip.slide, cs.flags & F::slide, t);
            add_span(strip.table, cs.flags & F::table, t);
            add_span(strip.pulse, cs.flags & F::pulse, t);
            if (c >= kVoiceChannels || !(cs.flags & F::playing))
                continue;
            // Registers that match no record (a rhythm voice between its
            // drums' set-ups, a change half written) change nothing.
            const auto found = matching_instruments(play, voice_instrument(regs, c, cs));
            // Several slots may hold equal records; taking the lowest each time keeps the strip
            // from showing a change between them.
            const int n = found.empty() ? instrument[c] : found.front();
            if (n != instrument[c]) {
                instrument[c] = n;
                strip.instruments.push_back({t, n, timbre_name(*play.instruments[n])});
            }
        }
        // Many samples can fall within one beat, so a beat is added only when the count differs
        // from the last one kept.
        if (s.beat_set && (m.beats.empty() || s.beat_count != uint8_t(m.beats.back().bar_number))) {
            // bar_number holds the counter until the beats are numbered below.
            m.beats.push_back({t, false, s.beat_count});
        }
    }
    // A span still open at the last sample would keep its end of -1, so it is closed at the end of
    // the capture.
    const double end = seconds(play.capture.end);
    for (ChannelStrip& strip : m.strips)
        for (auto* spans : {&strip.playing, &strip.keyed, &strip.vibrato, &strip.slide, &strip.table, &strip.pulse})
            close_spans(*spans, end);
    // The first beat sample is the SET_BEAT itself: count 0, a bar.
    for (Beat& b : m.beats) {
        // bar has to be worked out before bar_number is overwritten. Count 5 is no bar start and
        // lies in bar 2; count 8 starts bar 3.
        b.bar = b.bar_number % kBeatsPerBar == 0;
        b.bar_number = b.bar_number / kBeatsPerBar + 1;
    }
}

void build_notes(const render::MachinePlay& play, RollModel& m)
{
    const render::PlayedMusic music = render::read_played_music(play.capture);
    if (const auto period = render::find_loop_period(music))
        m.loop_point = render::first_sound(music) + *period;
    // Levels: the carrier's level register as each note starts.
    RegisterFile regs(play.capture);
    int low = 1000, high = -1;
    for (const render::PlayedNote& n : music.notes) {
        // Adding 0.5 rounds to the nearest tick, so a start that comes out slightly low in
        // floating point still includes the writes made on its own tick.
        regs.advance_to(render::Ticks(n.start * render::kTicksPerSecond + 0.5));
        // A note that reaches into the range from either side is kept with its full times, not
        // clipped.
        if (n.end <= m.from || n.start >= m.to)
            continue;
        m.notes.push_back({n.voice, n.start, n.end, n.midi, level_of(regs[carrier_register(n.voice, opl2::kLevel)])});
        m.voice_used[n.voice] = true;
        low = std::min(low, n.midi);
        high = std::max(high, n.midi);
    }
    for (const render::DrumHit& h : music.hits) {
        if (h.time < m.from || h.time > m.to)
            continue;
        for (int lane = 0; lane < kDrums; ++lane)
            if (h.drums & kDrumBits[lane])
                m.hits.push_back({h.time, lane});
        m.has_drums = true;
    }
    // With no note in the range, high is still -1 and the model's default axis stays.
    if (high >= 0) {
        // One semitone of margin on each side, then widening by two at a time: notes 60 to 64 give
        // 59..65, and nine steps make that 50..74.
        m.low_midi = low - 1;
        m.high_midi = high + 1;
        // At least two octaves, centred on the music.
        while (m.high_midi - m.low_midi < 24) {
            --m.low_midi;
            ++m.high_midi;
        }
    }

    // Pitch lines: the key-ons whose pitch moves.
    for (const render::Keying& k : music.keyings) {
        // Needs at least one pitch in every keying; front() and the extremes below rely on it.
        if (k.end <= m.from || k.pitches.front().first >= m.to)
            continue;
        const auto [lo, hi] = std::minmax_element(k.pitches.begin(), k.pitches.end(),
                                                  [](const auto& p, const auto& q) { return p.second < q.second; });
        if (hi->second - lo->second <= kMovingPitch)
            continue;
        PitchLine line{k.voice, k.pitches};
        // The last pitch is repeated at the key-off, so that the line runs to the end of the
        // keying and not just to the last change.
        line.points.push_back({k.end, k.pitches.back().second});
        m.lines.push_back(std::move(line));
    }
}

}  // namespace

std::string timbre_name(const render::InstrumentBytes& bytes)
{
    for (unsigned i = 0; i < builtin_timbre_count; ++i)
        if (std::equal(bytes.begin(), bytes.end(), builtin_timbres[i].registers))
            return builtin_timbres[i].name;
    return {};
}

std::vector<int> matching_instruments(const render::MachinePlay& play, const render::InstrumentBytes& bytes)
{
    // Slots are tried in ascending order and empty ones skipped, so the front of the result is the
    // lowest matching number.
    std::vector<int> found;
    for (int n = 0; n < render::kInstrumentSlots; ++n)
        if (play.instruments[n] && *play.instruments[n] == bytes)
            found.push_back(n);
    return found;
}

std::string note_text(int midi)
{
    // Note bytes count semitones from Bb: octave nibble, then 0 = Bb .. 11 = A.
    const int k = midi - 10;
    // midi 61 gives k = 51, octave 4 and step 3, so the byte 43h. Sixteen octaves fit the nibble,
    // which limits midi to 10..201.
    if (k < 0 || k >= 16 * 12)
        return {};
    return sdasm::note_name(static_cast<uint8_t>((k / 12) << 4 | k % 12)).value_or("");
}

std::string song_title(int song)
{
    std::string title = "song " + std::to_string(song);
    const sdasm::DataSpace space = sdasm::space_with_image(
        std::vector<uint8_t>(builtin_bank_image, builtin_bank_image + builtin_bank_size), kBankBase);
    int piece = 0;
    for (const sdasm::SongSummary& s : sdasm::summarize_songs(space, kBuiltinSongTablePos)) {
        if (s.role != sdasm::SequenceRole::conductor)
            continue;
        // Pieces are numbered by counting conductor songs in table order. A song that a conductor
        // starts gets that conductor's piece number; one that belongs to none keeps the plain
        // title.
        ++piece;
        if (s.number == song || std::find(s.starts.begin(), s.starts.end(), song) != s.starts.end())
            return title + ", piece " + std::to_string(piece) + " of the bank";
    }
    return title;
}

RollModel build_roll(const render::MachinePlay& play, double from, double to, const std::string& title)
{
    RollModel m;
    m.title = title;
    m.from = from;
    m.to = to;
    build_notes(play, m);
    if (!play.engine.empty())
        build_channels(play, m);
    for (int c = 0; c < kChannels; ++c) {
        std::string text = c == kVoiceChannels ? "9 control" : std::to_string(c);
        std::vector<int> shown;
        for (const InstrumentChange& i : m.strips[c].instruments) {
            // Changes before `from` still count, since an instrument set earlier may be the one
            // sounding; later ones are left out, and a repeated instrument is named once.
            if (i.time > to || std::find(shown.begin(), shown.end(), i.instrument) != shown.end())
                continue;
            text += (shown.empty() ? ": " : ", ") + std::to_string(i.instrument) + (i.timbre.empty() ? "" : " " + i.timbre);
            shown.push_back(i.instrument);
        }
        m.legend[c] = text;
    }
    return m;
}

}  // namespace roll
