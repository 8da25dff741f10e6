// libFuzzer harness: any text into the game-script parser. Relative paths
// start in a scratch directory holding one data file (DATA.BIN) and one
// subdirectory; a text that names a path with '/' in it is left out, so
// the harness reads no other file of the host. A script the parser accepts
// has its commands in time order within its end, and a bad one names a
// line of the text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tools/script/game_script.h"

namespace {

const std::string& scratch()
{
    static const std::string dir = [] {
        const std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("fuzz_script." + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "SUB");
        if (FILE* f = std::fopen((d / "DATA.BIN").c_str(), "wb")) {
            std::fputs("\x01\x02\x03\x04 data", f);
            std::fclose(f);
        }
        return d.string();
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('/') != std::string::npos)
        return 0;
    std::istringstream in(text);
    host::GameScript script;
    host::ScriptError error;
    if (!host::parse_game_script(in, scratch(), script, error)) {
        if (error.message.empty() || error.line < 0)
            __builtin_trap();
        return 0;
    }
    host::SimTime last = 0;
    for (const host::GameCommand& c : script.commands) {
        if (c.at < last || (script.end != 0 && c.at > script.end) || c.data.size() > 0xFF00)
            __builtin_trap();
        last = c.at;
    }
    return 0;
}
