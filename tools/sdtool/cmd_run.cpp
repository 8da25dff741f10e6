// sdtool run SCRIPT [--trace] [--machine]: boots the simulated PC and lets a game
// script play the game (format: tools/script/game_script.h).
#include <cstdio>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "tools/common/command_line.h"
#include "tools/common/file_io.h"
#include "tools/script/game_run.h"
#include "tools/script/game_script.h"

// Reads a game script whole, parses it and runs it on the simulated PC, with the run's output
// going to std::cout. A script that cannot be read or parsed ends with 2 before the PC is started;
// once the run has returned, the exit code is 0.
int cmd_run(const Args& args)
{
    std::string path;
    bool trace = false, machine = false;
    tools::CommandLine cl("sdtool run", "Boots the simulated PC and lets a game script play the game.");
    cl.app().add_option("SCRIPT", path, "the game script")->type_name("FILE")->required();
    cl.app().add_flag("--trace", trace, "print every register write with its time as well");
    cl.app().add_flag("--machine", machine, "show the vectors, PIT divisors and counts per second as they change");
    if (auto done = cl.parse(args))
        return *done;
    std::string text, read_error;
    if (!tools::read_whole_file(path, text, read_error)) {
        std::fprintf(stderr, "sdtool run: %s\n", read_error.c_str());
        return 2;
    }
    std::istringstream in(text);
    const size_t slash = path.rfind('/');
    // The script's directory, handed to the parser along with the text: "a/b.txt" gives "a",
    // "b.txt" gives an empty string, and "/b.txt" keeps the slash and gives "/".
    const std::string base = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
    host::GameScript script;
    host::ScriptError error;
    if (!host::parse_game_script(in, base, script, error)) {
        std::fprintf(stderr, "%s:%d:%d: %s\n", path.c_str(), error.line, error.column, error.message.c_str());
        return 2;
    }
    host::GameRunOptions options;
    options.trace = trace;
    options.machine = machine;
    host::run_game_script(script, options, std::cout);
    std::cout.flush();
    return 0;
}
