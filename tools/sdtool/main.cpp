// sdtool: the host's workbench for the driver. Traces, runs, renders and
// plays the driver inside a simulated PC; assembles, disassembles and
// lists Sequences; converts music files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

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
    {"analyze", cmd_analyze, "list a piece's notes, held clashes, part levels and loop point"},
    {"roll", cmd_roll, "draw a piece as a piano roll and a channel view (PNG or SVG)"},
    {"convert", cmd_convert, "convert a music file as the driver would"},
    {"mkmusic", cmd_mkmusic, "build a music file from a readable description"},
    {"sdk", cmd_sdk, "write or check the game programmer's header and include file"},
    {"import-midi", cmd_import_midi, "turn a Standard MIDI File into Sequence text"},
};

// Runs a subcommand and makes sure that what it printed reached stdout.
int run_checked(const Subcommand& command, const Args& args)
{
    int code;
    try {
        code = command.run(args);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "sdtool %s: out of memory\n", command.name);
        return 2;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "sdtool %s: cannot write to standard output: %s\n", command.name, std::strerror(errno));
        return code == 0 ? 1 : code;
    }
    return code;
}

int help()
{
    std::printf("usage: sdtool COMMAND [ARGS...]   (sdtool COMMAND --help for its options)\n\ncommands:\n");
    for (const auto& s : kSubcommands)
        std::printf("  %-11s %s\n", s.name, s.summary);
    return 0;
}

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "sdtool: %s; usage: sdtool COMMAND [ARGS...] (see sdtool --help)\n", message.c_str());
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage_error("no command given");
    if (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help"))
        return help();
    for (const auto& s : kSubcommands) {
        if (std::strcmp(argv[1], s.name) == 0)
            return run_checked(s, Args(argv + 2, argv + argc));
    }
    return usage_error(std::string("unknown command '") + argv[1] + "'");
}
