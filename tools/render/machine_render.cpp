/*
 * Turns render options into one game script and runs that script on the simulated PC.
 * build_render_script parses the user's script, writes the option requests as script text (pokes
 * are built directly), parses that too, and splices the results together, so both kinds of request
 * go through the same parser. It also settles the end time and rejects what cannot play.
 * render_machine then needs only the finished script, and brings the card up to the script's end
 * after the run.
 */
#include "tools/render/machine_render.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <fstream>
#include <sstream>

#include "platform/host/register_write_watch.h"
#include "tools/script/game_run.h"
#include "driver/music/converter/music_file.h"
#include "tools/common/file_io.h"

namespace render {
namespace {

// Errors read "what:line:column: message"; build_render_script relies on that shape when it cuts
// the prefix off again.
bool parse_text(const std::string& text, const std::string& base, const std::string& what, host::GameScript& out,
                std::string& error)
{
    std::istringstream in(text);
    host::ScriptError e;
    if (!host::parse_game_script(in, base, out, e)) {
        error = what + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message;
        return false;
    }
    return true;
}

// "songs/a.txt" gives "songs", "a.txt" gives ".", and "/a.txt" gives "/", where cutting at the
// slash would leave an empty string.
std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string name_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks for a line whose first word is `until`, since the choice of end time depends on whether
// the script set one, not just on the parsed value.
bool has_until(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (words >> first && first == "until")
            return true;
    }
    return false;
}

// What the driver's LoadMusicFile needs of the file, checked here, since
// the driver answers a file it cannot use with silence: readable, at most
// 65,535 bytes, the marker in it.
bool music_file_usable(const std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!tools::read_whole_file(path, bytes, error)) {
        error = "--music-file: " + error;
        return false;
    }
    // 65,535 bytes pass and 65,536 do not.
    if (bytes.size() > 0xFFFF) {
        error = "--music-file: '" + path + "' has " + std::to_string(bytes.size()) +
                " bytes; the driver loads files of at most 65,535 bytes";
        return false;
    }
    const auto& marker = music_file::kMarker;
    if (std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) == bytes.end()) {
        error = "--music-file: '" + path + "' has no marker (13 49 01 57); the driver converts nothing";
        return false;
    }
    return true;
}

}  // namespace

bool build_render_script(const MachineRenderOptions& options, host::GameScript& script, std::string& error)
{
    host::GameScript user;
    bool user_until = false;
    if (!options.script_path.empty()) {
        std::string text;
        if (!tools::read_whole_file(options.script_path, text, error))
            return false;
        user_until = has_until(text);
        if (!parse_text(text, directory_of(options.script_path), options.script_path, user, error))
            return false;
    }

    // The requests the options add, at the time sounddrv starts.
    const auto exec = std::find_if(user.commands.begin(), user.commands.end(),
                                   [](const host::GameCommand& c) { return c.kind == host::GameCommand::Kind::exec; });
    // `exec` points into `user.commands`, so that vector must stay unchanged until the splice
    // below is done.
    std::ostringstream added;
    added.precision(9);
    const double start = exec == user.commands.end() ? 0.0 : host::to_seconds(exec->at);
    if (exec == user.commands.end())
        added << "at 0 exec sounddrv\n";
    // Only the file's name goes into the request; its directory is passed to the parser as the
    // base.
    if (!options.music_file.empty())
        added << "at " << std::fixed << start << " int33 C00B file=" << name_of(options.music_file) << "\n";
    host::GameScript extra;
    // Checked before parsing, so an unreadable or unsuitable file is reported as such and not as a
    // script error.
    if (!options.music_file.empty() && !music_file_usable(options.music_file, error))
        return false;
    if (!parse_text(added.str(), directory_of(options.music_file), "--music-file", extra, error)) {
        // Keeps only the parser's message: in "--music-file:1:4: text" the first ": " is the one
        // after the column, so "text" remains.
        error = "--music-file: " + error.substr(error.find(": ") + 2) +
                " (the driver loads it through DOS: up to 8 characters, a dot and 3)";
        return false;
    }
    // These pokes are appended after any music-file request and before the song request, so the
    // song finds its bytes in place.
    for (const auto& [position, bytes] : options.loads) {
        host::GameCommand load;
        load.kind = host::GameCommand::Kind::poke;
        load.at = host::from_seconds(start);
        load.line = 0;
        load.position = position;
        load.data = bytes;
        extra.commands.push_back(std::move(load));
    }
    if (options.song >= 0) {
        std::ostringstream line;
        line.precision(9);
        line << "at " << std::fixed << start << " int33 C002 cx=" << options.song << "\n";
        host::GameScript request;
        if (!parse_text(line.str(), ".", "song request", request, error))
            return false;
        // Must stay the last addition: the song is requested once the file and the loaded bytes
        // are there.
        extra.commands.insert(extra.commands.end(), request.commands.begin(), request.commands.end());
    }

    // The added commands go right after the script's first exec (or first).
    script = host::GameScript{};
    if (exec == user.commands.end()) {
        script.commands = extra.commands;
        script.commands.insert(script.commands.end(), user.commands.begin(), user.commands.end());
    } else {
        script.commands.assign(user.commands.begin(), exec + 1);
        for (auto c : extra.commands) {
            // `start` went through a double and nine printed decimals, which may round. Copying
            // the exec's own time keeps the added commands at exactly that moment.
            c.at = exec->at;
            script.commands.push_back(c);
        }
        script.commands.insert(script.commands.end(), exec + 1, user.commands.end());
    }
    // A positive `seconds` wins over the script's own end: with 10 given and "until 30" in the
    // script, the run ends at 10.
    if (options.seconds > 0)
        script.end = host::from_seconds(options.seconds);
    else if (user_until)
        script.end = user.end;
    else
        script.end = host::from_seconds(kDefaultSeconds);
    for (const auto& c : script.commands) {
        // A command exactly at the end is accepted; a later one would never run, so it is an
        // error.
        if (c.at > script.end) {
            error = "the render ends before the script's command of line " + std::to_string(c.line);
            return false;
        }
    }
    return true;
}

void render_machine(const host::GameScript& script, EmulatedCard& card, const RegisterWriteSink& writes)
{
    // Returning the character tells the stream that it was taken; an end-of-file value would put
    // the stream in a failed state.
    struct NullBuffer : std::streambuf {
        int overflow(int c) override { return c; }
    } null_buffer;
    std::ostream discard(&null_buffer);
    host::GameRunOptions options;
    options.card = &card;
    host::watch_register_writes(writes);  // the run ends the watch
    host::run_game_script(script, options, discard);
    // The chip is advanced by port accesses, so the sound after the last one is produced only by
    // this call.
    card.finish(script.end);
}

}  // namespace render
