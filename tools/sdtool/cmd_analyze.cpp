// sdtool analyze: what a piece plays, as a listener would write it down,
// from the register writes of the simulated PC playing it (the same run as
// `sdtool render --song`): each voice's notes, held clashes between voices,
// the level of each part against the loudest, and the loop point.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "tools/render/music_analysis.h"

namespace {

constexpr double kDefaultSeconds = 200.0;  // two loops of the longest piece and more

int usage(FILE* out)
{
    std::fprintf(out,
                 "usage: sdtool analyze --song N [--seconds S] [--beat S] [--summary]\n"
                 "\n"
                 "  --song N     request song N after sounddrv starts (1 is the first piece's conductor)\n"
                 "  --seconds S  how long the simulated PC plays (default 200 s); the analysis covers\n"
                 "               one loop from the first note when the music repeats within it\n"
                 "  --beat S     the beat in seconds (default: the lead's most common note spacing,\n"
                 "               doubled up to at least 0.3 s); clashes are held past an eighth of it\n"
                 "  --summary    leave out the list of notes and hits\n");
    return out == stdout ? 0 : 2;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "sdtool analyze: %s\n", message.c_str());
    return 2;
}

bool parse_seconds(const std::string& text, double low, double high, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && out >= low && out <= high;
}

}  // namespace

int cmd_analyze(const Args& args)
{
    long song = -1;
    double seconds = kDefaultSeconds;
    render::AnalysisOptions options;
    bool summary = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help")
            return usage(stdout);
        if (a == "--summary") {
            summary = true;
            continue;
        }
        if (a == "--song" || a == "--seconds" || a == "--beat") {
            if (i + 1 >= args.size())
                return fail(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--song") {
                char* end = nullptr;
                song = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end || song < 0 || song > 255)
                    return fail("--song needs a song number 0..255, not '" + v + "'");
            } else if (a == "--seconds" ? !parse_seconds(v, 1, 3600, seconds) : !parse_seconds(v, 0.01, 10, options.beat)) {
                return fail(a + (a == "--seconds" ? " needs 1..3600 seconds" : " needs 0.01..10 seconds") + ", not '" +
                            v + "'");
            }
            continue;
        }
        std::fprintf(stderr, "sdtool analyze: unknown argument '%s'\n", a.c_str());
        return usage(stderr);
    }
    if (song < 0)
        return fail("give the song to analyse with --song N");
    render::MusicAnalysis analysis;
    std::string error;
    if (!render::analyze_song(int(song), seconds, options, analysis, error))
        return fail(error);
    const std::string report = render::analysis_report(analysis, !summary);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}
