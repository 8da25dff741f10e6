// sdtool: the host's workbench for the driver. Traces, runs, renders and
// plays the driver inside a simulated PC; assembles, disassembles and
// lists Sequences; converts music files.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {
struct Subcommand {
    const char* name;
    int (*run)(const Args&);
    const char* summary;
};

const Subcommand kSubcommands[] = {
    {"trace", cmd_trace, "run sequencer steps and print the OPL2 register writes"},
    {"run", cmd_run, "boot the simulated PC and play a game script"},
    {"soak", cmd_soak, "a hostile game's random calls on the simulated PC, checked"},
    {"render", cmd_render, "render music through the simulated PC to WAV/FLAC/DRO/VGM"},
    {"play", cmd_play, "play music live through the sound device"},
    {"asm", cmd_asm, "assemble Sequence text into a data-space image"},
    {"disasm", cmd_disasm, "turn an image or a Sequence back into Sequence text"},
    {"bank", cmd_bank, "list the built-in songs and instruments"},
    {"convert", cmd_convert, "convert a music file as the driver would"},
    {"mkmusic", cmd_mkmusic, "build a music file from a readable description"},
};

int usage(FILE* out)
{
    std::fprintf(out, "usage: sdtool COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& s : kSubcommands)
        std::fprintf(out, "  %-8s %s\n", s.name, s.summary);
    return out == stdout ? 0 : 2;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage(stderr);
    if (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help"))
        return usage(stdout);
    for (const auto& s : kSubcommands) {
        if (std::strcmp(argv[1], s.name) == 0)
            return s.run(Args(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "sdtool: unknown command '%s'\n", argv[1]);
    return usage(stderr);
}
