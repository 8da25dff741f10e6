// sdtool analyze: what a piece plays, as a listener would write it down,
// from the register writes of the simulated PC playing it (the same run as
// `sdtool render --song`): each voice's notes, held clashes between voices,
// the level of each part against the loudest, and the loop point.
#include <cstdio>
#include <string>

#include "commands.h"
#include "tools/common/command_line.h"
#include "tools/render/music_analysis.h"

namespace {
constexpr double kDefaultSeconds = 200.0;  // two loops of the longest piece and more
}  // namespace

int cmd_analyze(const Args& args)
{
    int song = -1;
    double seconds = kDefaultSeconds;
    render::AnalysisOptions options;
    bool summary = false;
    tools::CommandLine cl("sdtool analyze", "What a piece plays: each voice's notes, held clashes, the parts' levels "
                                            "and the loop point, from the simulated PC playing it.");
    cl.add_number("--song", song, 255, "request song N after sounddrv starts (1 is the first piece's conductor)")
        ->required();
    cl.add_seconds("--seconds", seconds, 1, 3600,
                   "how long the simulated PC plays (default 200 s); the analysis covers one loop from the first "
                   "note when the music repeats within it");
    cl.add_seconds("--beat", options.beat, 0.01, 10,
                   "the beat (default: the lead's most common note spacing, doubled up to at least 0.3 s); clashes "
                   "are held past an eighth of it");
    cl.app().add_flag("--summary", summary, "leave out the list of notes and hits");
    if (auto done = cl.parse(args))
        return *done;
    render::MusicAnalysis analysis;
    std::string error;
    if (!render::analyze_song(song, seconds, options, analysis, error))
        return cl.fail(error);
    const std::string report = render::analysis_report(analysis, !summary);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}
