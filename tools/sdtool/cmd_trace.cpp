// sdtool trace: run sequencer steps on the driver as installed and print
// every OPL2 register data write.
//
//   sdtool trace [--load POS=FILE]... [--song-table POS] [--request STEP:SONG]...
//                --steps N [--state] [--dump-space FILE]
//
// Start state: the simulated PC with sounddrv installed by its own program
// entry (built-in bank in place, reset_engine done, bank 0 selected, queue
// empty, every global at its load value), the timer held back so that the
// steps of the trace are the only ones; writes made before step 0 are not
// printed. Then the --load files are copied in, in order, and
// --song-table sets song_table. Each --request is queued just before its
// step (steps count from 0), several per step in command-line order.
// Output: "STEP RR VV" per data write (STEP decimal, RR register and VV value
// as two lowercase hex digits); with --state one line of JSON after the
// last step. --dump-space writes the 65,536-byte data space as it stands
// before step 0. Numbers are decimal, or hex with 0x.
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
#include "tools/script/installed_driver.h"
#include "tools/common/file_io.h"

namespace {

constexpr const char* kUsage =
    "usage: sdtool trace [--load POS=FILE]... [--song-table POS] [--request STEP:SONG]... --steps N [--state] "
    "[--dump-space FILE]\n";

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
    std::optional<Position> song_table;
    std::vector<Request> requests;
    std::optional<uint32_t> steps;
    bool state = false;
    std::optional<std::string> dump_path;
};

// Decimal, or hex after 0x; nothing else (no sign, no spaces, no octal).
std::optional<uint32_t> parse_number(const std::string& text, uint32_t max)
{
    size_t i = 0;
    unsigned radix = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        i = 2;
    }
    if (i >= text.size())
        return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (radix == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (radix == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * radix + digit;
        if (value > max)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "sdtool trace: %s\n", message.c_str());
    return 2;
}

// Read through stdio: a stream buffer throws when the read itself fails
// (a directory opens, but cannot be read).
// Parses the arguments; an empty string when they are good, else the message.
std::string parse(const Args& args, TraceOptions& o)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takes_value = a == "--load" || a == "--song-table" || a == "--request" || a == "--steps" ||
                                 a == "--dump-space";
        if (a == "--state") {
            o.state = true;
            continue;
        }
        if (!takes_value)
            return "unknown argument '" + a + "'";
        if (i + 1 >= args.size())
            return a + " needs a value";
        const std::string& v = args[++i];
        if (a == "--load") {
            const size_t eq = v.find('=');
            const auto pos = eq == std::string::npos ? std::nullopt : parse_number(v.substr(0, eq), 0xFFFF);
            if (!pos || eq + 1 >= v.size())
                return "--load wants POS=FILE, not '" + v + "'";
            o.loads.push_back({static_cast<Position>(*pos), v.substr(eq + 1), {}});
        } else if (a == "--song-table") {
            const auto pos = parse_number(v, 0xFFFF);
            if (!pos)
                return "bad position '" + v + "' for --song-table";
            if (o.song_table)
                return "--song-table given twice";
            o.song_table = static_cast<Position>(*pos);
        } else if (a == "--request") {
            const size_t colon = v.find(':');
            const auto step = colon == std::string::npos ? std::nullopt : parse_number(v.substr(0, colon), 0xFFFFFFFF);
            const auto song = colon == std::string::npos ? std::nullopt : parse_number(v.substr(colon + 1), 0xFFFF);
            if (!step || !song)
                return "--request wants STEP:SONG, not '" + v + "'";
            o.requests.push_back({*step, static_cast<uint16_t>(*song)});
        } else if (a == "--steps") {
            const auto n = parse_number(v, 0xFFFFFFFF);
            if (!n)
                return "bad step count '" + v + "'";
            if (o.steps)
                return "--steps given twice";
            o.steps = *n;
        } else {
            if (o.dump_path)
                return "--dump-space given twice";
            if (v.empty())
                return "--dump-space needs a file name";
            o.dump_path = v;
        }
    }
    if (!o.steps)
        return "--steps N is required";
    return {};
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
    if (const std::string error = parse(args, o); !error.empty()) {
        std::fputs(kUsage, stderr);
        return fail(error);
    }
    for (auto& load : o.loads) {
        std::string error;
        if (!tools::read_whole_file(load.path, load.bytes, error))
            return fail(error);
        if (load.pos + load.bytes.size() > sizeof data_space)
            return fail("'" + load.path + "' does not fit into the data space at " + std::to_string(load.pos));
    }

    // The driver as after installation: the simulated PC boots and the
    // real sounddrv entry installs itself; the timer is held back, so the
    // steps below are the only ones.
    if (!host::boot_with_driver_installed())
        return fail("sounddrv did not install on the simulated PC");
    for (const auto& load : o.loads)
        std::memcpy(data_space + load.pos, load.bytes.data(), load.bytes.size());
    if (o.song_table)
        engine.song_table = *o.song_table;
    if (o.dump_path) {
        std::string message;
        const std::string space(reinterpret_cast<const char*>(data_space), sizeof data_space);
        if (!tools::write_file_atomically(*o.dump_path, space, message))
            return fail(message);
    }

    LinePrinter printer;
    host::watch_register_writes([&printer](const opl2::TimedRegisterWrite& w) { printer.write(w.reg, w.value); });
    for (uint32_t step = 0; step < *o.steps; ++step) {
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
    std::fflush(stdout);
    if (std::ferror(stdout)) {
        std::fprintf(stderr, "sdtool trace: cannot write the output\n");
        return 1;
    }
    return 0;
}
