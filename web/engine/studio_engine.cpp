// The page's engine: the simulated PC with sounddrv and our emulator as the
// card, driven from JavaScript. One render per module instance: the page
// starts a fresh instance for every play, so the driver's statics hold
// their load values (web_load_image.cpp).
//
// While a render runs, JavaScript hears of it through three imports (see
// studio_imports.js): the chip's samples as they are made (the exact sum
// and the DAC's output), every register write with its sample, and the ten
// Channel records now and then, as JSON.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chip/opl2_register_map.h"
#include "driver/engine/channel.h"
#include "driver/engine/data_space.h"
#include "driver/engine/effects.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/instrument_table.h"
#include "driver/engine/voice.h"
#include "driver/services/timer_service.h"
#include "opl2/opl2_dac.h"
#include "platform/host/pc_machine.h"
#include "tools/asm/assembler.h"
#include "tools/asm/operand_rules.h"
#include "tools/render/dro_format.h"
#include "tools/render/emulated_card.h"
#include "tools/render/machine_render.h"
#include "tools/render/played_notes.h"
#include "tools/render/vgm_format.h"

extern "C" {
// Imports from studio_imports.js.
void studio_samples(const int16_t* raw, const int16_t* shaped, size_t n);
void studio_register(double sample, int reg, int value);
void studio_channels(double sample, const char* json);
}

namespace {

// Channel snapshots, in samples of the chip: 50 a second of music.
constexpr uint64_t kSnapshotSamples = 994;

std::string last_text;
std::vector<uint8_t> last_bytes;
render::Capture last_capture;

// The chip's registers as the card last received them: which Instrument
// each voice holds is read back from them.
uint8_t shadow[256];

int instrument_of(uint8_t voice)
{
    using namespace opl2;
    const uint8_t m[] = {shadow[modulator_register(0x20, voice)], shadow[carrier_register(0x20, voice)],
                         shadow[0xC0 + voice],
                         shadow[modulator_register(0xE0, voice)], shadow[carrier_register(0xE0, voice)],
                         0, 0,
                         shadow[modulator_register(0x60, voice)], shadow[carrier_register(0x60, voice)],
                         shadow[modulator_register(0x80, voice)], shadow[carrier_register(0x80, voice)]};
    for (uint8_t n = 0; n < 32; ++n) {
        const Position at = find_instrument(n);
        if (at == 0)
            continue;
        bool same = true;
        for (unsigned i = 0; i < kInstrumentSize && same; ++i) {
            if (i == modulator_ksl_attenuation || i == carrier_ksl_attenuation)
                continue;
            same = data_space[at + i] == m[i];
        }
        if (same)
            return n;
    }
    return -1;
}

// The sequencer steps run so far: one every kStepInterval interrupts of the
// music timer, which step_divider counts down. The few interrupts the BIOS
// took before the driver started are fewer than a step's.
uint64_t steps_so_far()
{
    const uint64_t into_step = (kStepInterval - timer_service.step_divider) % kStepInterval;
    const uint64_t interrupts = host::timer_interrupts();
    return interrupts < into_step ? 0 : (interrupts - into_step) / kStepInterval;
}

using Json = nlohmann::json;

std::string channels_json()
{
    Json channels = Json::array();
    for (uint8_t i = 0; i < kChannelCount; ++i) {
        const Channel& c = channel_table[i];
        const auto name = sdasm::note_name(c.note);
        const bool voice = i < opl2::kVoiceCount;
        channels.push_back({
            {"stream_pos", c.stream_pos},
            {"note_byte", c.note},
            {"note", c.note && name ? *name : ""},
            {"key", voice && (c.freq_hi & 0x20) != 0},
            {"instrument", voice ? instrument_of(i) : -1},
            {"level", voice ? 63 - (shadow[opl2::carrier_register(0x40, i)] & 0x3F) : 0},
            {"velocity", c.velocity},
            {"vibrato", c.pitch_effect == vibrato_tick},
            {"slide", c.pitch_effect == slide_tick},
            {"table", c.table_effect == table_tick},
            {"fnum", ((c.freq_hi & 3) << 8) | c.freq_lo},
            {"block", (c.freq_hi >> 2) & 7},
        });
    }
    return Json{{"steps", steps_so_far()}, {"pulse", pulse.pulse_mode}, {"channels", channels}}.dump();
}

// Hands the chip's samples to the page, and the Channel records with them
// every kSnapshotSamples.
class SampleFeed {
public:
    void operator()(const int16_t* s, size_t n)
    {
        shaped_.resize(n);
        for (size_t i = 0; i < n; ++i)
            shaped_[i] = opl2::dac_shape(s[i]);
        studio_samples(s, shaped_.data(), n);
        made_ += n;
        while (made_ >= next_snapshot_) {
            studio_channels(double(next_snapshot_), channels_json().c_str());
            next_snapshot_ += kSnapshotSamples;
        }
    }

private:
    uint64_t made_ = 0;
    uint64_t next_snapshot_ = 0;
    std::vector<int16_t> shaped_;
};

// Every register write: into the capture and the shadow, and to the page
// with the sample it lands before.
void take_write(const render::RegisterWrite& w)
{
    last_capture.writes.push_back(w);
    shadow[w.reg] = w.value;
    studio_register(double((w.time + host::kTicksPerOplSample - 1) / host::kTicksPerOplSample), w.reg, w.value);
}

}  // namespace

extern "C" {

// Assembles the bank whose main file is `path` (its includes beside it)
// into an image for kBankBase, written to `image_path` when it assembles.
// Returns JSON: {"errors": [{"file", "line", "column", "message"}],
// "songs": [{"number", "channel"}] in source order}.
EMSCRIPTEN_KEEPALIVE const char* studio_assemble(const char* path, const char* image_path)
{
    sdasm::AssembleOptions options;
    options.base = kBankBase;
    options.max_size = 16384;  // as the build assembles the built-in bank
    const sdasm::AssembleResult result = sdasm::assemble_file(path, options);
    Json errors = Json::array(), songs = Json::array();
    for (const auto& e : result.errors)
        errors.push_back({{"file", e.where.file}, {"line", e.where.line}, {"column", e.where.column}, {"message", e.message}});
    for (const auto& song : result.image.songs)
        songs.push_back({{"number", song.number}, {"channel", song.channel}});
    last_text = Json{{"errors", errors}, {"songs", songs}}.dump();
    if (result.ok()) {
        if (FILE* f = std::fopen(image_path, "wb")) {
            std::fwrite(result.image.bytes.data(), 1, result.image.bytes.size(), f);
            std::fclose(f);
        }
    }
    return last_text.c_str();
}

// Renders `seconds` of a run: sounddrv started, the bank image at
// `bank_image` put over the built-in one (empty: none), the music file
// `music_file` loaded (empty: none), song `song` queued. The same run as
// `sdtool render --song N --seconds S` when neither is given. Returns an
// empty string, or the message of what was wrong.
EMSCRIPTEN_KEEPALIVE const char* studio_render(int song, double seconds, const char* bank_image,
                                               const char* music_file)
{
    last_text.clear();
    render::MachineRenderOptions options;
    options.song = song;
    options.seconds = seconds;
    options.music_file = music_file;
    host::GameScript script;
    std::string error;
    if (!render::build_render_script(options, script, error)) {
        last_text = error;
        return last_text.c_str();
    }
    // The bank goes in right after the start of sounddrv, before a music
    // file's conversion writes its songs into the bank's SongTable.
    if (*bank_image) {
        host::GameCommand load;
        load.kind = host::GameCommand::Kind::poke;
        load.at = 0;
        load.position = kBankBase;
        if (FILE* f = std::fopen(bank_image, "rb")) {
            for (int c; (c = std::fgetc(f)) != EOF;)
                load.data.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
        }
        script.commands.insert(script.commands.begin() + 1, load);
    }
    std::fill(std::begin(shadow), std::end(shadow), 0);
    last_capture = render::Capture{};
    SampleFeed feed;
    render::EmulatedCard card([&feed](const int16_t* samples, size_t n) { feed(samples, n); });
    render::render_machine(script, card, take_write);
    last_capture.end = script.end;
    return last_text.c_str();
}

// Where the last render's music starts over, in seconds: its first note or
// drum hit plus the loop's period; -1 when it does not repeat within the
// render.
EMSCRIPTEN_KEEPALIVE double studio_loop_point()
{
    const render::PlayedMusic music = render::read_played_music(last_capture);
    const auto period = render::find_loop_period(music);
    if (!period)
        return -1;
    double first = music.end;
    if (!music.notes.empty())
        first = music.notes.front().start;
    if (!music.hits.empty())
        first = std::min(first, music.hits.front().time);
    return first + *period;
}

// The last render's register writes as a VGM (kind 0) or DRO (kind 1) file.
EMSCRIPTEN_KEEPALIVE const uint8_t* studio_capture_file(int kind)
{
    last_bytes = kind == 0 ? render::write_vgm(last_capture) : render::write_dro(last_capture);
    return last_bytes.data();
}
EMSCRIPTEN_KEEPALIVE size_t studio_capture_size() { return last_bytes.size(); }

}  // extern "C"
