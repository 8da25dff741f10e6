// sdtool convert: convert a music file on the host exactly as the driver
// does after installation, and show what the game will play.
//
//   sdtool convert FILE [--out IMAGE]
//
// The built-in bank is put in place and bank 0 selected, the file is read
// into a DOS block of the simulated PC and converted into the output area
// behind the bank. Every song of the file is printed as Sequence text: its
// conductor (request 8 + 4 * i to play song i) and its three voices.
// --out writes the 65,536-byte data space as it stands afterwards.
//
// Exit codes: 0 converted (warnings for anything the converter skipped),
// 1 the output area ran out (the songs that fit are kept, printed and
// written), 2 bad usage or a file the driver would not convert.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/register_recorder.h"
#include "driver/music/builtin_bank.h"
#include "driver/music/converter/music_conversion.h"
#include "driver/music/converter/music_file.h"
#include "platform/host/dos_process.h"
#include "platform/host/sim_memory.h"
#include "platform/platform.h"
#include "tools/asm/disassembler.h"
#include "tools/common/command_line.h"
#include "tools/common/file_io.h"

namespace {

Position entry(unsigned n) { return space_read16(static_cast<Position>(kBuiltinSongTablePos + 2 * n)); }

// Converted Sequences lie back to back: each ends where the next one that a
// SongTable entry names begins, the last one at the end of the output.
Position sequence_end(const ConversionReport& report, Position start)
{
    Position end = report.output_end;
    for (unsigned n = 8; n < kSongTableEntries; ++n) {
        const Position p = entry(n);
        if (p > start && p < end)
            end = p;
    }
    return end;
}

std::string listing(const ConversionReport& report, const std::string& name)
{
    const std::vector<uint8_t> space(data_space, data_space + sizeof data_space);
    sdasm::DisassembleOptions options;
    options.as_bank = false;
    char line[200];
    std::snprintf(line, sizeof line, "; %s: %u songs converted, output 0x%04X..0x%04X (%u bytes)\n", name.c_str(),
                  report.songs_converted, report.output_start, report.output_end,
                  unsigned(report.output_end - report.output_start));
    std::string text = line;
    text += "; every converted Sequence ends with the single byte 0x88 (STOP without a parameter)\n";
    const auto in_output = [&](Position p) { return p >= report.output_start && p < report.output_end; };
    for (unsigned i = 0; i < music_file::kSongCount; ++i) {
        const unsigned conductor = 8 + 4 * i;
        if (!in_output(entry(conductor))) {
            std::snprintf(line, sizeof line, "\n; song %u of the file did not fit: songs %u..%u hold no Sequence\n", i,
                          conductor, conductor + 3);
            text += line;
            continue;
        }
        if (!in_output(entry(conductor + 1))) {
            std::snprintf(line, sizeof line,
                          "\n; song %u is not in the file: song %u starts songs %u..%u as they stand "
                          "(0x%04X 0x%04X 0x%04X)\n",
                          i, conductor, conductor + 1, conductor + 3, entry(conductor + 1), entry(conductor + 2),
                          entry(conductor + 3));
            text += line;
            continue;
        }
        std::snprintf(line, sizeof line, "\n; ---- song %u of the file: request song %u ----\n", i, conductor);
        text += line;
        for (unsigned k = 0; k <= music_file::kVoicesPerSong; ++k) {
            std::snprintf(line, sizeof line, "\n; song %u: %s\n", conductor + k,
                          k == 0 ? "conductor" : ("voice " + std::to_string(k)).c_str());
            text += line;
            const Position start = entry(conductor + k);
            const std::vector<uint8_t> view(space.begin() + start, space.begin() + sequence_end(report, start));
            if (auto seq = sdasm::disassemble_sequence(view, start, start, options))
                text += *seq;
        }
    }
    return text;
}

void warn(const char* name, unsigned count, const char* what)
{
    if (count)
        std::fprintf(stderr, "sdtool convert: %s: warning: %u %s\n", name, count, what);
}

}  // namespace

int cmd_convert(const Args& args)
{
    std::string path, out;
    tools::CommandLine cl("sdtool convert", "Converts a music file as the installed driver does and lists its songs.");
    cl.app().add_option("FILE", path, "the music file")->type_name("FILE")->required();
    cl.app().add_option("--out", out, "write the 65,536-byte data space afterwards to IMAGE")->type_name("IMAGE");
    if (auto done = cl.parse(args))
        return *done;
    std::vector<uint8_t> bytes;
    std::string read_error;
    if (!tools::read_whole_file(path, bytes, read_error)) {
        std::fprintf(stderr, "sdtool convert: %s\n", read_error.c_str());
        return 2;
    }
    if (bytes.size() > 0xFFFF) {
        std::fprintf(stderr, "sdtool convert: %s: %zu bytes; the driver converts files of at most 65,535 bytes\n",
                     path.c_str(), bytes.size());
        return 2;
    }

    // The driver as installed: bank in place, bank 0 selected, nothing playing.
    RegisterRecorder chip;
    opl_port = &chip;
    host::reset_dos();
    restore_load_state();
    place_builtin_bank();
    select_bank(0);
    uint16_t segment = 0;
    if (!platform::dos_allocate(static_cast<uint16_t>(bytes.size() / 16 + 1), segment)) {
        std::fprintf(stderr, "sdtool convert: no memory for the file on the simulated PC\n");
        return 1;
    }
    host::copy_to_memory({0, segment}, bytes.data(), bytes.size());
    const ConversionReport report =
        convert_music({{0, segment}, static_cast<uint16_t>(bytes.size())}, builtin_bank_end());
    platform::dos_release(segment);

    if (report.status == ConversionStatus::no_marker) {
        const auto& marker = music_file::kMarker;
        const auto found = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
        if (found == bytes.end())
            std::fprintf(stderr, "sdtool convert: %s: no marker (13 49 01 57); the driver converts nothing\n",
                         path.c_str());
        else
            std::fprintf(stderr,
                         "sdtool convert: %s: the driver's scan misses the marker 13 49 01 57 at offset %td (after "
                         "a partial match it goes on past the byte that differed); the driver converts nothing\n",
                         path.c_str(), found - bytes.begin());
        return 2;
    }
    const std::string text = listing(report, path);
    std::fwrite(text.data(), 1, text.size(), stdout);
    warn(path.c_str(), report.events_dropped, "events outside the converter's tables were left out");
    warn(path.c_str(), report.voices_cut, "voice streams run to the end of the file without an end word");
    if (!out.empty()) {
        std::string message;
        if (!tools::write_file_atomically(out, std::string(data_space, data_space + sizeof data_space), message)) {
            std::fprintf(stderr, "sdtool convert: %s\n", message.c_str());
            return 1;
        }
    }
    if (report.status == ConversionStatus::output_full) {
        std::fprintf(stderr,
                     "sdtool convert: %s: the output area (0x%04X..0x%04X) is full; the last %u songs of the file "
                     "were dropped\n",
                     path.c_str(), report.output_start, unsigned(kResidentEnd), report.songs_dropped);
        return 1;
    }
    return 0;
}
