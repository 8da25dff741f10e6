// Note names sound as written: every name the driver can play, assembled
// into a Sequence and played by the sequencer, writes an F-number and block
// within 15 cents of the named pitch (A4 = 440 Hz, equal temperament), and
// the chip, fed those writes, sounds that pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "driver/engine/data_space.h"
#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/register_recorder.h"
#include "driver/music/builtin_bank.h"
#include "opl2/opl2_chip.h"
#include "tools/asm/assembler.h"
#include "tools/asm/disassembler.h"

namespace {

constexpr double kChipHz = 3579545.0 / 72.0;
constexpr Position kSequencePos = 0xD000;
constexpr int kFreeSong = 37;  // a SongTable entry the bank leaves free

struct Name {
    std::string text;
    int midi;  // the pitch the name means: C4 = 60, A4 = 69
};

// Every spelling with one accidental or none, octaves 0..7, from the name
// alone: letter, accidental and octave digit.
std::vector<Name> all_names()
{
    const char letters[] = "CDEFGAB";
    const int letter_semitone[] = {0, 2, 4, 5, 7, 9, 11};
    std::vector<Name> names;
    for (int octave = 0; octave <= 7; ++octave)
        for (int l = 0; l < 7; ++l)
            for (int accidental : {-1, 0, 1}) {
                std::string text(1, letters[l]);
                if (accidental)
                    text += accidental > 0 ? '#' : 'b';
                text += static_cast<char>('0' + octave);
                names.push_back({text, 12 * (octave + 1) + letter_semitone[l] + accidental});
            }
    return names;
}

double named_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }
double cents(double hz, double reference) { return 1200.0 * std::log2(hz / reference); }

// The driver plays A#-1 (note byte 0x00) to A7 (0x7B); Cb0 (B-1) is the
// lowest name.
bool playable(const Name& n) { return n.midi >= 10 && n.midi <= 105; }

// The frequency of voice 0 as block and F-number registers give it.
double voice_hz(uint8_t a0, uint8_t b0)
{
    const int fnum = (b0 & 0x03) << 8 | a0;
    const int block = (b0 >> 2) & 7;
    return fnum * kChipHz / std::pow(2.0, 20 - block);
}

struct KeyOn {
    uint8_t a0, b0;
};

// Plays `source` (a Sequence for channel 0 at kSequencePos) to its STOP and
// returns voice 0's frequency registers at each key-on; every register
// write also reaches `chip` when given, with `per_step` samples after each
// sequencer step.
std::vector<KeyOn> play(const std::string& source, opl2::Chip* chip = nullptr, size_t per_step = 0,
                        std::vector<int16_t>* out = nullptr)
{
    sdasm::AssembleOptions options;
    options.base = kSequencePos;
    const auto r = sdasm::assemble_text("notes.sds", source, options);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.errors[0].text());
    restore_load_state();
    RegisterRecorder recorder;
    opl_port = &recorder;
    place_builtin_bank();
    reset_engine();
    select_bank(0);
    std::copy(r.image.bytes.begin(), r.image.bytes.end(), data_space + kSequencePos);
    space_write16(static_cast<Position>(kBuiltinSongTablePos + 2 * kFreeSong), kSequencePos);

    struct Watch {
        opl2::Chip* chip;
        uint8_t a0 = 0, b0 = 0;
        bool tuned = false;  // a note's frequency was written since the last key-on
        std::vector<KeyOn> keys{};
    } watch{chip};
    recorder.set_sink(
        [](void* context, uint8_t reg, uint8_t value) {
            auto& w = *static_cast<Watch*>(context);
            if (w.chip)
                w.chip->write(reg, value);
            if (reg == 0xA0) {
                w.a0 = value;
                w.tuned = true;
            }
            if (reg == 0xB0) {
                if ((value & 0x20) && !(w.b0 & 0x20) && w.tuned) {
                    w.keys.push_back({w.a0, value});
                    w.tuned = false;
                }
                w.b0 = value;
            }
        },
        &watch);
    enqueue_request(kFreeSong);
    for (int step = 0; step < 20000; ++step) {
        sequencer_step();
        recorder.clear();
        if (chip) {
            std::vector<int16_t> samples(per_step);
            chip->generate(samples.data(), samples.size());
            if (out)
                out->insert(out->end(), samples.begin(), samples.end());
        }
        if (step > 0 && channel_table[0].ticks_left == 0)
            break;
    }
    opl_port = nullptr;
    return watch.keys;
}

TEST(NotePitch, EveryNameTheDriverPlaysIsWithinFifteenCents)
{
    std::string source = "sequence channel 0 priority 4\nSET_CUT 1\n";
    std::vector<Name> played;
    for (const Name& n : all_names()) {
        if (!playable(n))
            continue;
        source += n.text + " 2\n";
        played.push_back(n);
    }
    source += "STOP\n";
    const auto keys = play(source);
    ASSERT_EQ(keys.size(), played.size());
    double worst = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        const double c = cents(voice_hz(keys[i].a0, keys[i].b0), named_hz(played[i].midi));
        EXPECT_LT(std::fabs(c), 15.0) << played[i].text << " sounds " << c << " cents off";
        worst = std::max(worst, std::fabs(c));
    }
    EXPECT_EQ(played.size(), 8u * 21 - 4);  // all but A#7, Bb7, B7 and B#7
    RecordProperty("worst_cents", std::to_string(worst));
}

// The pitch a name means, read from the name alone ("F#3" -> 54).
int midi_of(const std::string& name)
{
    const int letter_semitone[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    int m = letter_semitone[name[0] - 'A'] + 12 * (name.back() - '0' + 1);
    if (name[1] == '#')
        ++m;
    if (name[1] == 'b')
        --m;
    return m;
}

// Every note byte the driver plays, disassembled: the name printed is the
// pitch it sounds, and the two bytes below C0 print as raw note bytes.
TEST(NotePitch, TheDisassemblerPrintsTheNameThatSounds)
{
    std::string source = "sequence channel 0 priority 4\nSET_CUT 1\n";
    for (int octave = 0; octave < 8; ++octave)
        for (int semitone = 0; semitone < 12; ++semitone)
            source += "NOTE " + std::to_string(octave * 16 + semitone) + " 2\n";
    source += "STOP\n";
    const auto keys = play(source);
    ASSERT_EQ(keys.size(), 96u);

    sdasm::AssembleOptions options;
    options.base = kSequencePos;
    const auto image = sdasm::assemble_text("notes.sds", source, options).image;
    sdasm::DisassembleOptions plain;
    plain.positions = false;
    const auto text = sdasm::disassemble_sequence(image.bytes, image.base, image.base, plain);
    ASSERT_TRUE(text.has_value());
    std::istringstream lines(*text);
    std::string line;
    size_t k = 0, raw = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "NOTE") {
            ++raw;
            ++k;
        } else if (first.size() >= 2 && first[0] >= 'A' && first[0] <= 'G') {
            ASSERT_LT(k, keys.size());
            const double c = cents(voice_hz(keys[k].a0, keys[k].b0), named_hz(midi_of(first)));
            EXPECT_LT(std::fabs(c), 15.0) << "byte " << k << " printed " << first << " sounds " << c << " cents off";
            ++k;
        }
    }
    EXPECT_EQ(k, 96u);
    EXPECT_EQ(raw, 2u);  // 0x00 (A#-1) and 0x01 (B-1)
}

TEST(NotePitch, NamesOutsideTheDriversRangeAreRefused)
{
    for (const Name& n : all_names()) {
        if (playable(n))
            continue;
        const auto r = sdasm::assemble_text("notes.sds", n.text + " 1\n", sdasm::AssembleOptions{});
        ASSERT_FALSE(r.ok()) << n.text;
        EXPECT_NE(r.errors[0].text().find("outside the notes the driver plays"), std::string::npos) << n.text;
    }
}

// A pure sine on voice 0 (modulator silent, carrier multiple 1, no vibrato),
// held for a second: the pitch counted from its rising zero crossings.
TEST(NotePitch, TheChipSoundsTheNamedPitch)
{
    const char* sine =
        "sequence channel 0 priority 4\nSET_CUT 1\n"
        "WRITE_REGISTER 0x20 0x21 WRITE_REGISTER 0x23 0x21 WRITE_REGISTER 0x40 0x3F WRITE_REGISTER 0x43 0x00\n"
        "WRITE_REGISTER 0x60 0xF0 WRITE_REGISTER 0x63 0xF0 WRITE_REGISTER 0x80 0x00 WRITE_REGISTER 0x83 0x00\n"
        "WRITE_REGISTER 0xC0 0x00 WRITE_REGISTER 0xE0 0x00 WRITE_REGISTER 0xE3 0x00\n";
    const struct {
        const char* name;
        int midi;
    } notes[] = {{"A2", 45}, {"C4", 60}, {"A4", 69}, {"F#5", 78}, {"C7", 96}};
    for (const auto& n : notes) {
        opl2::Chip chip;
        chip.reset();
        std::vector<int16_t> out;
        play(std::string(sine) + n.name + " 80\nSTOP\n", &chip, 683, &out);  // 683 samples a step
        // Rising crossings between samples i-1 and i, placed by interpolation.
        std::vector<double> rising;
        for (size_t i = out.size() / 8; i + 1 < out.size() * 7 / 8; ++i)
            if (out[i - 1] < 0 && out[i] >= 0)
                rising.push_back(double(i - 1) + double(-out[i - 1]) / double(out[i] - out[i - 1]));
        ASSERT_GE(rising.size(), 20u) << n.name;
        const double hz = (rising.size() - 1) * kChipHz / (rising.back() - rising.front());
        EXPECT_LT(std::fabs(cents(hz, named_hz(n.midi))), 15.0) << n.name << " sounds at " << hz << " Hz";
    }
}

}  // namespace
