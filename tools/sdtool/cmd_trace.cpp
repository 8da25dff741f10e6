// sdtool trace: run sequencer steps on the driver as installed and print
// every OPL2 register data write.
//
//   sdtool trace [--load POS=FILE]... [--song-table POS] [--request STEP:SONG]...
//                [--midi-file FILE [--midi-map MAP]] --steps N [--state] [--dump-space FILE]
//
// Start state: the simulated PC with sounddrv installed by its own program
// entry (built-in bank in place, reset_engine done, bank 0 selected, queue
// empty, every global at its load value), the timer held back so that the
// steps of the trace are the only ones; writes made before step 0 are not
// printed. Then the --load files are copied in, in order, and
// --song-table sets song_table. --midi-file imports a MIDI file, loads it
// behind the bank (after the --load files) and requests its conductor
// just before step 0. Each --request is queued just before its
// step (steps count from 0), several per step in command-line order.
// Output: "STEP RR VV" per data write (STEP decimal, RR register and VV value
// as two lowercase hex digits); with --state one line of JSON after the
// last step. --dump-space writes the 65,536-byte data space as it stands
// before step 0. Numbers are decimal, or hex with 0x.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "driver/engine/data_space.h"
#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/music/builtin_bank.h"
#include "engine_json.h"
#include "platform/host/register_write_watch.h"
#include "tools/common/command_line.h"
#include "tools/common/file_io.h"
#include "tools/common/number_text.h"
#include "tools/midi/midi_song.h"
#include "tools/script/installed_driver.h"

namespace {

struct Load {
    Position pos;
    std::string path;
    std::vector<uint8_t> bytes;
};

struct Request {
    uint32_t step;
    uint16_t song;
};

struct TraceOptions {
    std::vector<Load> loads;
    Position song_table = 0;
    const CLI::Option* song_table_given = nullptr;
    std::vector<Request> requests;
    uint32_t steps = 0;
    bool state = false;
    std::string dump_path;
};

// Declares the options into `cl`, stored into `o` as they are parsed.
void declare(tools::CommandLine& cl, TraceOptions& o)
{
    CLI::App& app = cl.app();
    app.add_option_function<std::vector<std::string>>(
           "--load",
           [&o](const std::vector<std::string>& values) {
               for (const std::string& v : values) {
                   const size_t eq = v.find('=');
                   const auto pos =
                       eq == std::string::npos ? std::nullopt : tools::parse_number(v.substr(0, eq), 0xFFFF);
                   if (!pos || eq + 1 >= v.size())
                       throw CLI::ValidationError("--load", "wants POS=FILE, not '" + v + "'");
                   o.loads.push_back({static_cast<Position>(*pos), v.substr(eq + 1), {}});
               }
           },
           "copy FILE into the data space at POS (in order, after installation)")
        ->type_name("POS=FILE")
        ->allow_extra_args(false);
    o.song_table_given = cl.add_number("--song-table", o.song_table, 0xFFFF, "set song_table to POS")->type_name("POS");
    app.add_option_function<std::vector<std::string>>(
           "--request",
           [&o](const std::vector<std::string>& values) {
               for (const std::string& v : values) {
                   const size_t colon = v.find(':');
                   const auto step =
                       colon == std::string::npos ? std::nullopt : tools::parse_number(v.substr(0, colon), 0xFFFFFFFF);
                   const auto song =
                       colon == std::string::npos ? std::nullopt : tools::parse_number(v.substr(colon + 1), 0xFFFF);
                   if (!step || !song)
                       throw CLI::ValidationError("--request", "wants STEP:SONG, not '" + v + "'");
                   o.requests.push_back({*step, static_cast<uint16_t>(*song)});
               }
           },
           "queue SONG just before step STEP (steps count from 0)")
        ->type_name("STEP:SONG")
        ->allow_extra_args(false);
    cl.add_number("--steps", o.steps, 0xFFFFFFFF, "run N sequencer steps")->required();
    app.add_flag("--state", o.state, "add one line of JSON with the engine's whole state after the last step");
    app.add_option("--dump-space", o.dump_path, "write the data space as it stands before step 0 to FILE")
        ->type_name("FILE");
}

// Collects "STEP RR VV" lines; flushed in large pieces.
struct LinePrinter {
    uint32_t step = 0;
    std::string buffer;
    void write(uint8_t reg, uint8_t value)
    {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%u %02x %02x\n", step, reg, value);
        buffer.append(line, static_cast<size_t>(n));
        if (buffer.size() > (1u << 16))
            flush();
    }
    void flush()
    {
        std::fwrite(buffer.data(), 1, buffer.size(), stdout);
        buffer.clear();
    }
};

}  // namespace

int cmd_trace(const Args& args)
{
    TraceOptions o;
    tools::CommandLine cl("sdtool trace", "Runs sequencer steps on the driver as installed and prints every OPL2 "
                                          "register data write.");
    declare(cl, o);
    MidiFileOption midi_in;
    add_midi_file_option(cl, midi_in);
    if (auto done = cl.parse(args))
        return *done;
    if (!midi_in.path.empty() || !midi_in.map_path.empty()) {
        MidiSong song;
        std::string error;
        if (midi_in.path.empty())
            return cl.fail("--midi-map goes with --midi-file");
        if (!make_midi_song(midi_in, song, error))
            return cl.fail(error);
        for (auto& [position, bytes] : song.loads)
            o.loads.push_back({position, midi_in.path, bytes});
        o.requests.insert(o.requests.begin(), {0, uint16_t(midi::kDefaultFirstSong)});
    }
    for (auto& load : o.loads) {
        std::string error;
        if (load.bytes.empty() && !tools::read_whole_file(load.path, load.bytes, error))
            return cl.fail(error);
        if (load.pos + load.bytes.size() > sizeof data_space)
            return cl.fail("'" + load.path + "' does not fit into the data space at " + std::to_string(load.pos));
    }

    // The driver as after installation: the simulated PC boots and the
    // real sounddrv entry installs itself; the timer is held back, so the
    // steps below are the only ones.
    if (!host::boot_with_driver_installed())
        return cl.fail("sounddrv did not install on the simulated PC");
    for (const auto& load : o.loads)
        std::copy(load.bytes.begin(), load.bytes.end(), data_space + load.pos);
    if (o.song_table_given->count())
        engine.song_table = o.song_table;
    if (!o.dump_path.empty()) {
        std::string message;
        const std::string space(reinterpret_cast<const char*>(data_space), sizeof data_space);
        if (!tools::write_file_atomically(o.dump_path, space, message))
            return cl.fail(message, 1);
    }

    LinePrinter printer;
    host::watch_register_writes([&printer](const opl2::TimedRegisterWrite& w) { printer.write(w.reg, w.value); });
    for (uint32_t step = 0; step < o.steps; ++step) {
        printer.step = step;
        for (const auto& r : o.requests)
            if (r.step == step)
                enqueue_request(r.song);
        sequencer_step();
    }
    host::watch_register_writes({});
    printer.flush();
    if (o.state)
        std::printf("%s\n", engine_state_json().c_str());
    return 0;
}
