// What sdtool render and sdtool play share: where the music comes from,
// given by their options, and running it into a sink.
//
// Sources:
//   --song N, --script FILE, --music-file FILE   the simulated PC with
//                                                sounddrv (machine_render.h)
//   --from FILE                                  a capture (DRO, VGM or text
//                                                log) through our emulator
//   --seconds S                                  the length: for the PC as in
//                                                machine_render.h; for a
//                                                capture its own length by
//                                                default (a text log: its last
//                                                write and one second more)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/render/capture.h"
#include "tools/render/chip_timeline.h"
#include "tools/render/machine_render.h"

namespace render {

struct RenderSource {
    MachineRenderOptions machine;
    std::string from;
    double seconds = 0;
    // What the output holds at most, and the reason, for the refusal.
    double longest_seconds = 0;
    std::string longest_reason;
};

constexpr double kTextLogTailSeconds = 1.0;

// The longest render: a day, for --seconds and for every length an input
// names (a capture's, a script's end).
constexpr double kMaxSeconds = host::to_seconds(host::kLongestScript);

// Declares the source options (--song, --music-file, --script, --from,
// --seconds), stored into `source` as they are parsed.
void add_source_options(tools::CommandLine& command_line, RenderSource& source);

// Checks the combination: exactly one of a capture or the PC.
bool check_source(const RenderSource& source, std::string& error);

struct RenderResult {
    uint64_t writes = 0;  // the register writes of the render
    uint64_t samples = 0;
    Ticks end = 0;        // its length
};

// Runs the source into `sink`, and its register writes into `writes` as
// they are made (may be empty: then nothing keeps them); refuses, before it
// starts, a render longer than kMaxSeconds or than source.longest_seconds
// (when set); `progress` (may be empty) receives the fraction done now and
// then.
bool run_source(const RenderSource& source, const SampleSink& sink, const std::function<void(double)>& progress,
                RenderResult& result, std::string& error, const RegisterWriteSink& writes = {});

// A progress bar on stderr when it is a terminal; nothing otherwise.
class ProgressBar {
public:
    explicit ProgressBar(const char* label);
    ~ProgressBar();
    void show(double fraction);
    std::function<void(double)> callback();

private:
    const char* label_;
    bool active_;
    int shown_ = -1;
};

}  // namespace render
