// How long `sdtool roll` takes for a 60-second roll of piece 1, in its two
// parts: the simulated PC playing it (with the engine sampled each step),
// and the picture (the roll's model, then drawing it to PNG and to SVG).
//
//   bench_roll [SECONDS]   (default 60)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tools/render/machine_play.h"
#include "tools/roll/roll_drawing.h"

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    render::MachineRenderOptions options;
    options.song = 1;
    options.seconds = std::max(seconds, 200.0);  // as sdtool roll runs it, for the loop
    render::MachinePlay play;
    std::string error;
    double t = now();
    if (!render::play_on_machine(options, play, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("simulated PC, %.0f s of piece 1: %.3f s (%zu register writes, %zu engine samples)\n",
                options.seconds, now() - t, play.capture.writes.size(), play.engine.size());
    const auto dir = std::filesystem::temp_directory_path();
    for (const char* ext : {".png", ".svg"}) {
        const std::string path = (dir / ("bench_roll_" + std::to_string(::getpid()) + ext)).string();
        double best_model = 1e9, best_total = 1e9;
        size_t notes = 0;
        for (int run = 0; run < 5; ++run) {
            t = now();
            const roll::RollModel model = roll::build_roll(play, 0, seconds, "song 1");
            const double model_done = now();
            if (!roll::write_roll(model, path, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            best_model = std::min(best_model, model_done - t);
            best_total = std::min(best_total, now() - t);
            notes = model.notes.size();
        }
        std::printf("%g-second roll to %s: %.3f s (model %.3f s, drawing and writing %.3f s; %zu notes, %ju bytes)\n",
                    seconds, ext, best_total, best_model, best_total - best_model, notes,
                    uintmax_t(std::filesystem::file_size(path)));
        std::filesystem::remove(path);
    }
    return 0;
}
