// sdtool run SCRIPT [--trace]: boots the simulated PC and lets a game
// script play the game (format: tools/script/game_script.h).
#include <cstdio>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "tools/script/game_run.h"
#include "tools/script/game_script.h"
#include "tools/common/file_io.h"

namespace {
int usage()
{
    std::fprintf(stderr, "usage: sdtool run SCRIPT [--trace]\n");
    return 2;
}
}  // namespace

int cmd_run(const Args& args)
{
    std::string path;
    bool trace = false;
    for (const auto& a : args) {
        if (a == "--trace")
            trace = true;
        else if (a == "-h" || a == "--help")
            return usage();
        else if (!a.empty() && a[0] == '-')
            return std::fprintf(stderr, "sdtool run: unknown option '%s'\n", a.c_str()), usage();
        else if (path.empty())
            path = a;
        else
            return usage();
    }
    if (path.empty())
        return usage();
    std::string text, read_error;
    if (!tools::read_whole_file(path, text, read_error)) {
        std::fprintf(stderr, "sdtool run: %s\n", read_error.c_str());
        return 2;
    }
    std::istringstream in(text);
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
    host::GameScript script;
    host::ScriptError error;
    if (!host::parse_game_script(in, base, script, error)) {
        std::fprintf(stderr, "%s:%d:%d: %s\n", path.c_str(), error.line, error.column, error.message.c_str());
        return 2;
    }
    host::GameRunOptions options;
    options.trace = trace;
    host::run_game_script(script, options, std::cout);
    std::cout.flush();
    return 0;
}
