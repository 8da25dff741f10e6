/*
 * Takes a music source from the command line to a stream of samples. The options fill a
 * RenderSource, check_source rejects combinations that do not make one source, and run_source
 * renders either a capture file or the simulated PC into the sink. Both paths know their length
 * and have it accepted before the first sample is made. Register writes pass through one counting
 * wrapper on either path. ProgressBar supplies a callback that run_source can take as `progress`.
 */
#include "tools/render/render_job.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include <unistd.h>

#include "tools/render/capture_input.h"

namespace render {
// The options store into `source` while the command line is parsed, so it has to outlive the
// parsing.
void add_source_options(tools::CommandLine& command_line, RenderSource& source)
{
    CLI::App& app = command_line.app();
    command_line.add_number("--song", source.machine.song, 0xFFFF,
                            "request song N after sounddrv starts (1 is the first piece)");
    app.add_option("--music-file", source.machine.music_file,
                   "load a music file first (LoadMusicFile); its song i is 8 + 4 x i")
        ->type_name("FILE");
    app.add_option("--script", source.machine.script_path, "a game script for the simulated PC (as for sdtool run)")
        ->type_name("FILE");
    app.add_option("--from", source.from,
                   "render a capture instead: DRO, VGM or a text log "
                   "('<sample index at 49716 Hz> <reg hex> <value hex>' a line)")
        ->type_name("FILE");
    app.add_option_function<std::string>(
           "--seconds",
           [&source](const std::string& text) {
               char* end = nullptr;
               const double s = std::strtod(text.c_str(), &end);
               // Text after the number is refused, as in "12x". Writing the test as !(s > 0) also
               // refuses NaN, and the upper limit refuses infinity.
               if (text.empty() || *end != '\0' || !(s > 0) || s > kMaxSeconds)
                   throw CLI::ValidationError(
                       "--seconds", "needs a length in seconds above 0 (at most a day), not '" + text + "'");
               // Set in both places because a capture reads source.seconds and the simulated PC
               // reads machine.seconds.
               source.seconds = source.machine.seconds = s;
           },
           "length (default: 60 s; a DRO or VGM file's own length; a text log's last write and 1 s more)")
        ->type_name("S");
}

bool check_source(const RenderSource& source, std::string& error)
{
    // Song 0 counts as given; only a negative number means none. --seconds is not looked at, since
    // a length alone names no source.
    const bool machine = source.machine.song >= 0 || !source.machine.script_path.empty() ||
                         !source.machine.music_file.empty() || !source.machine.loads.empty();
    if (!source.from.empty() && machine) {
        error = "--from renders a capture; it does not go with --song, --script, --music-file or --midi-file";
        return false;
    }
    if (source.from.empty() && !machine) {
        error = "say where the music comes from: --song N, --script FILE, --midi-file FILE or --from FILE";
        return false;
    }
    return true;
}

namespace {

// A length exactly at a limit is accepted. longest_seconds of 0 means that the output sets no
// limit of its own.
bool length_accepted(const RenderSource& source, double seconds, std::string& error)
{
    char text[200];
    if (seconds > kMaxSeconds)
        std::snprintf(text, sizeof text, "the render would last %.3f s, more than a day (%.0f s)", seconds, kMaxSeconds);
    else if (source.longest_seconds > 0 && seconds > source.longest_seconds)
        std::snprintf(text, sizeof text, "the render would last %.3f s; %s", seconds, source.longest_reason.c_str());
    else
        return true;
    error = text;
    return false;
}

}  // namespace

bool run_source(const RenderSource& source, const SampleSink& sink, const std::function<void(double)>& progress,
                RenderResult& result, std::string& error, const RegisterWriteSink& writes)
{
    result = RenderResult{};
    // Counts each write even when the caller passed no sink for them.
    const RegisterWriteSink counted = [&](const RegisterWrite& w) {
        ++result.writes;
        if (writes)
            writes(w);
    };
    if (!source.from.empty()) {
        Capture capture;
        CaptureFormat format;
        if (!read_capture_file(source.from, capture, format, error))
            return false;
        // A given length is rounded to whole microseconds and then scaled to ticks, so 1.5 s goes
        // in as 1500000. It replaces the capture's own end and can shorten or lengthen it.
        if (source.seconds > 0)
            capture.end = scale_rounded(uint64_t(source.seconds * 1e6 + 0.5), kTicksPerSecond, 1000000);
        else if (format == CaptureFormat::text_log)
            capture.end += uint64_t(kTextLogTailSeconds * kTicksPerSecond);
        if (!length_accepted(source, double(capture.end) / kTicksPerSecond, error))
            return false;
        // Writes after the end are not heard.
        while (!capture.writes.empty() && capture.writes.back().time > capture.end)
            capture.writes.pop_back();
        // For a capture, all the writes are handed over before the first sample is made, so the
        // caller must not expect the two to alternate.
        for (const auto& w : capture.writes)
            counted(w);
        uint64_t made = 0;
        const uint64_t total = sample_index(capture.end);
        render_capture(capture, [&](const int16_t* s, size_t n) {
            sink(s, n);
            made += n;
            // A capture too short for a single sample has a total of 0, and the fraction would
            // divide by it.
            if (progress && total)
                progress(double(made) / double(total));
        });
        result.samples = made;
        result.end = capture.end;
        return true;
    }
    host::GameScript script;
    // The script has to be built first, since its end is the length being checked.
    if (!build_render_script(source.machine, script, error) ||
        !length_accepted(source, host::to_seconds(script.end), error))
        return false;
    EmulatedCard card(sink);
    // A script that ends at 0 reports itself done, which avoids dividing by zero.
    if (progress)
        card.set_progress([&](host::SimTime t) { progress(script.end ? double(t) / double(script.end) : 1.0); });
    render_machine(script, card, counted);
    result.samples = card.samples();
    result.end = script.end;
    return true;
}

// Keeps the pointer and not a copy, so the label must outlive the bar.
ProgressBar::ProgressBar(const char* label) : label_(label), active_(isatty(STDERR_FILENO)) {}

ProgressBar::~ProgressBar()
{
    // Ends the line the bar was drawn on; if nothing was drawn, shown_ is still -1 and no empty
    // line appears.
    if (active_ && shown_ >= 0)
        std::fputc('\n', stderr);
}

void ProgressBar::show(double fraction)
{
    if (!active_)
        return;
    // Clamped and cut down, so 0.999 shows 99% and only a finished render shows 100%.
    const int percent = int(std::min(1.0, std::max(0.0, fraction)) * 100.0);
    // Redraws only when the whole percent changes, however often the callback runs.
    if (percent == shown_)
        return;
    shown_ = percent;
    constexpr int kWidth = 40;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < percent * kWidth / 100 ? '#' : '-';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_, bar, percent);
    std::fflush(stderr);
}

std::function<void(double)> ProgressBar::callback()
{
    // An empty function tells run_source to skip its progress work altogether.
    if (!active_)
        return {};
    // The callback holds a pointer to this bar, so the bar must stay alive and in place while the
    // callback is in use.
    return [this](double f) { show(f); };
}

}  // namespace render
