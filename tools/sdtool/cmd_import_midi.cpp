// sdtool import-midi: a Standard MIDI File as Sequence text for the driver
// (tools/midi/midi_import.h), checked to assemble and fit behind the bank.
#include <cstdio>
#include <string>

#include "commands.h"
#include "tools/midi/midi_song_file.h"
#include "tools/common/file_io.h"
#include "tools/common/output_file.h"

// Turns a MIDI file into Sequence text in one straight run: the options are checked first, then
// make_midi_song converts the file, and only a successful result is written to OUT and summed up
// on stdout. Each failing stage leaves through cl.fail, with code 1 where the output file is the
// trouble and the default code for bad options or input.
int cmd_import_midi(const Args& args)
{
    std::string in_path, out_path, map_path;
    midi::ImportOptions options;
    bool report = false;
    tools::CommandLine cl("sdtool import-midi",
                          "Turns a Standard MIDI File (format 0 or 1) into Sequence text for the driver.");
    CLI::App& app = cl.app();
    app.add_option("FILE", in_path, "the MIDI file")->type_name("FILE.mid")->required();
    app.add_option("-o", out_path, "the Sequence text to write")->type_name("OUT.sds")->required();
    app.add_option("--map", map_path, "a map file: GM programs to instruments and register sets")->type_name("MAP");
    cl.add_number("--song", options.song, midi::kLastSong,
                  "the conductor's song number (default 37); its Sequences take the numbers after it");
    app.add_flag("--loop", options.loop, "loop the whole file (markers loopStart/loopEnd and CC 111 loop anyway)");
    app.add_flag("--report", report, "list the timing, the voices and every note dropped, shortened or moved");
    if (auto done = cl.parse(args))
        return *done;
    std::string error;
    // add_number takes only an upper limit, here midi::kLastSong, so the lower bound needs its own
    // test: 7 is refused, 8 passes.
    if (options.song < 8)
        return cl.fail("--song must be 8..135 (songs 0 to 7 belong to the driver's functions)");
    // The map has to be in options before make_midi_song receives them. Without --map, options.map
    // keeps its default.
    if (!map_path.empty() && !midi::read_instrument_map(map_path, options.map, error))
        return cl.fail(error);
    // Tested ahead of the conversion, so an unusable OUT is reported before that work is done.
    if (!tools::check_output(out_path, error))
        return cl.fail(error, 1);
    MidiSong song;
    if (!make_midi_song(in_path, options, song, error))
        return cl.fail(error);
    if (!tools::write_file_atomically(out_path, song.import.text, error))
        return cl.fail(error, 1);
    const midi::ImportResult& r = song.import;
    std::printf("%d notes and %d drum hits on %d Sequences%s, %zu bytes; song %d; tempo %d; note starts within %.1f ms "
                "(mean %.1f ms)%s\n",
                r.notes, r.hits, r.voices, r.rhythm ? " (six voices and the rhythm section)" : "", song.image_bytes,
                options.song, r.tempo, r.worst_ms, r.mean_ms, r.loops ? "; loops" : "");
    if (report) {
        // Tempo counts in 256ths of a tick per sequencer step: at tempo 128 the rate printed is
        // half of kStepsPerSecond.
        std::printf("timing: all voices at tempo %d, %.3f ticks a second; worst %.2f ms, mean %.2f ms\n", r.tempo,
                    midi::kStepsPerSecond * r.tempo / 256.0, r.worst_ms, r.mean_ms);
        for (const std::string& line : r.report)
            std::printf("%s\n", line.c_str());
        if (r.report.empty())
            std::printf("every note kept as it is\n");
    }
    return 0;
}
