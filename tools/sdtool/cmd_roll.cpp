// sdtool roll: a picture of the music, from the simulated PC playing it (as
// `sdtool render` runs it) or from a capture: a piano roll of the voices,
// the drums in lanes of their own, the loop point, and a channel view of
// the engine's Channel records.
#include <algorithm>
#include <cstdio>
#include <string>

#include "commands.h"
#include "tools/common/command_line.h"
#include "tools/common/number_text.h"
#include "tools/common/output_file.h"
#include "tools/midi/midi_song.h"
#include "tools/render/capture_input.h"
#include "tools/render/machine_play.h"
#include "tools/roll/roll_drawing.h"

namespace {

constexpr double kDefaultSeconds = 30.0;
// The simulated PC plays at least this long, so that the loop of every
// piece of the bank is found (two loops after the first note).
constexpr double kLoopSearchSeconds = 200.0;

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A source the simulated PC plays: sets the run's options from the
// option's value, and names the picture.
using MachineSource = bool (*)(const std::string& value, render::MachineRenderOptions& options, std::string& title,
                               std::string& error);

bool song_source(const std::string& value, render::MachineRenderOptions& options, std::string& title,
                 std::string& error)
{
    const auto song = tools::parse_number(value, 0xFFFF);
    if (!song) {
        error = "--song: '" + value + "' is not a number of 0..65535";
        return false;
    }
    options.song = int(*song);
    title = roll::song_title(options.song);
    return true;
}

bool script_source(const std::string& value, render::MachineRenderOptions& options, std::string& title, std::string&)
{
    options.script_path = value;
    title = "script " + name_of(value);
    return true;
}

bool midi_source(const std::string& value, render::MachineRenderOptions& options, std::string& title,
                 std::string& error)
{
    MidiSong song;
    if (!make_midi_song(MidiFileOption{value, ""}, song, error))
        return false;
    options.loads = song.loads;
    options.song = midi::kDefaultFirstSong;
    title = "MIDI file " + name_of(value);
    return true;
}

struct SourceKind {
    const char* option;
    const char* value_name;
    const char* help;
    MachineSource machine;  // nullptr: a capture
};

// Each source is one row.
const SourceKind kSources[] = {
    {"--song", "N", "the simulated PC with sounddrv playing song N (1, 9, 15, 22, 29: the bank's pieces)", song_source},
    {"--script", "FILE", "the simulated PC running a game script (as for sdtool run)", script_source},
    {"--midi-file", "FILE", "the simulated PC playing a Standard MIDI File, imported as sdtool import-midi does",
     midi_source},
    {"--from", "CAPTURE", "a capture: DRO, VGM or a text log (no channel view: it holds no Channel records)", nullptr},
};
constexpr size_t kSourceCount = std::size(kSources);

// The music played up to `until` seconds (a capture: all of it) and the
// picture's title.
bool load_source(const SourceKind& kind, const std::string& value, double until, render::MachinePlay& play,
                 std::string& title, std::string& error)
{
    if (!kind.machine) {
        render::CaptureFormat format;
        title = "capture " + name_of(value);
        return render::read_capture_file(value, play.capture, format, error);
    }
    render::MachineRenderOptions options;
    options.seconds = std::max(until, kLoopSearchSeconds);
    return kind.machine(value, options, title, error) && render::play_on_machine(options, play, error);
}

}  // namespace

int cmd_roll(const Args& args)
{
    std::string values[kSourceCount];
    std::string out_path;
    double seconds = 0, from = 0;
    tools::CommandLine cl("sdtool roll", "A picture of the music: a piano roll, the drums, the loop point and the "
                                         "channel view, drawn from what the simulated PC plays.");
    CLI::App& app = cl.app();
    for (size_t i = 0; i < kSourceCount; ++i)
        app.add_option(kSources[i].option, values[i], kSources[i].help)->type_name(kSources[i].value_name);
    cl.add_seconds("--seconds", seconds, 0.1, 3600, "how much the picture shows (default 30 s; a capture: to its end)");
    cl.add_seconds("--from-second", from, 0, 86400, "where the picture starts (default 0)");
    app.add_option("-o", out_path, "the picture: .png or .svg")->type_name("OUT")->required();
    if (auto done = cl.parse(args))
        return *done;
    const size_t given = size_t(std::count_if(std::begin(values), std::end(values), [](auto& v) { return !v.empty(); }));
    if (given != 1) {
        std::string sources;
        for (size_t i = 0; i < kSourceCount; ++i)
            sources += std::string(i == 0 ? "" : i + 1 == kSourceCount ? " or " : ", ") + kSources[i].option + " " +
                       kSources[i].value_name;
        return cl.fail("say what to draw, once: " + sources);
    }
    if (!roll::is_roll_path(out_path))
        return cl.fail("-o: '" + out_path + "' is neither .png nor .svg");
    std::string error;
    if (!tools::check_output(out_path, error))
        return cl.fail(error, 1);

    const size_t k = size_t(std::find_if(std::begin(values), std::end(values), [](auto& v) { return !v.empty(); }) -
                            std::begin(values));
    const bool capture = !kSources[k].machine;
    render::MachinePlay play;
    std::string title;
    if (!load_source(kSources[k], values[k], from + (seconds > 0 ? seconds : kDefaultSeconds), play, title, error))
        return cl.fail(error);
    const double end = double(play.capture.end) / double(render::kTicksPerSecond);
    const double to = seconds > 0 ? from + seconds : capture ? end : from + kDefaultSeconds;
    if (capture && from >= end) {
        char text[120];
        std::snprintf(text, sizeof text, "--from-second %g lies past the capture's end (%.3f s)", from, end);
        return cl.fail(text);
    }
    const roll::RollModel model = roll::build_roll(play, from, to, title);
    if (!roll::write_roll(model, out_path, error))
        return cl.fail(error, 1);
    std::printf("drew %g to %g s: %zu notes, %zu drum hits\n", from, to, model.notes.size(), model.hits.size());
    return 0;
}
