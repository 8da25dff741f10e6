// sdtool render: music to a sound file and to capture files, through our
// OPL2 emulator, from the whole simulated PC or from a capture.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "driver/music/builtin_bank.h"
#include "tools/midi/midi_song.h"
#include "tools/midi/midi_export.h"
#include "tools/common/command_line.h"
#include "tools/common/file_io.h"
#include "tools/common/output_file.h"
#include "tools/common/streamed_output.h"
#include "tools/render/dro_format.h"
#include "tools/render/render_job.h"
#include "tools/render/sound_file.h"
#include "tools/render/text_log_format.h"
#include "tools/render/vgm_format.h"

// Runs one source once and feeds all outputs from that run: samples go to the sound file writer,
// register writes to the capture writers and, for --midi, into a list in memory. Options and
// output paths are checked before anything is opened. After the run the sound file is finished
// first, then each capture is finished and committed, and last the MIDI file is made from the kept
// writes. Bad options or a failed run end with 2, trouble with an output file with 1.
int cmd_render(const Args& args)
{
    render::RenderSource source;
    render::SoundFileOptions sound;
    std::string out_path, dro_path, vgm_path, log_path;
    std::string error;
    tools::CommandLine cl("sdtool render",
                          "Renders music through the simulated PC, or a capture, to a sound file and capture files.");
    render::add_source_options(cl, source);
    MidiFileOption midi_in;
    std::string midi_out_path;
    add_midi_file_option(cl, midi_in);
    CLI::App& app = cl.app();
    app.add_option("-o", out_path, "WAV or FLAC, mono 16-bit, the card's DAC output at 49716 Hz")->type_name("OUT");
    CLI::Option* rate = cl.add_number("--rate", sound.rate, 192000, "resample the sound file to HZ (8000..192000)");
    rate->type_name("HZ");
    app.add_flag("--raw", sound.raw, "the chip's exact sum instead: 49716 Hz, no DAC shaping");
    app.add_option("--dro", dro_path, "the register writes as a DRO version 2 capture")->type_name("OUT");
    app.add_option("--vgm", vgm_path, "the register writes as a VGM 1.71 file (YM3812)")->type_name("OUT");
    app.add_option("--log", log_path, "the register writes as a text log")->type_name("OUT");
    app.add_option("--midi", midi_out_path, "what the driver played as a Standard MIDI File")->type_name("OUT");
    if (auto done = cl.parse(args))
        return *done;
    const auto fail = [&cl](const std::string& message, int code) { return cl.fail(message, code); };
    // The option's count tells an explicit --rate 0, which is refused here, from no --rate at all.
    // The upper limit is already enforced by add_number.
    if (rate->count() && sound.rate < 8000)
        return fail("--rate needs a sample rate of 8000..192000 Hz, not '" + rate->as<std::string>() + "'", 2);
    if (!add_midi_song_to_source(midi_in, source, error) || !render::check_source(source, error))
        return fail(error, 2);
    if (out_path.empty() && dro_path.empty() && vgm_path.empty() && log_path.empty() && midi_out_path.empty())
        return fail("nothing to write: give -o, --dro, --vgm, --log or --midi", 2);
    if ((sound.raw || sound.rate) && out_path.empty())
        return fail("--raw and --rate describe the sound file of -o", 2);

    // The capture files are written as the render goes: nothing keeps the
    // register writes, so a long render's memory stays flat.
    using Access = tools::StreamedOutput::Access;
    // One row per capture format. The path is a reference to the option's string, so the strings
    // must outlive the array. The writer is made on the file next to it and is declared after it,
    // so it is destroyed before that file. A null writer marks a format that was not asked for.
    struct CaptureFile {
        const std::string& path;
        Access access;
        std::unique_ptr<render::CaptureWriter> (*make)(tools::ByteStore&);
        tools::StreamedOutput file;
        std::unique_ptr<render::CaptureWriter> writer;
    } captures[] = {{dro_path, Access::rewritable, render::make_capture_writer<render::DroWriter>, {}, {}},
                    {vgm_path, Access::rewritable, render::make_capture_writer<render::VgmWriter>, {}, {}},
                    {log_path, Access::append_only, render::make_capture_writer<render::TextLogWriter>, {}, {}}};
    // All five paths are tested before the first file is opened, so a bad --midi path stops the
    // command before a long render, not after it.
    for (const std::string* path : {&out_path, &dro_path, &vgm_path, &log_path, &midi_out_path}) {
        if (!path->empty() && !tools::check_output(*path, error))
            return fail(error, 1);
    }
    render::SoundFileWriter writer;
    // The exit code hangs on the message's wording: text that begins with "cannot write" gives 1,
    // any other gives 2. Rewording the writer's errors would change the code.
    if (!out_path.empty() && !writer.open(out_path, sound, error))
        return fail(error, error.rfind("cannot write", 0) == 0 ? 1 : 2);
    // The sound file's format may hold less than the longest render allowed. The limit and its
    // reason go into the source, so they must be set before run_source. A rate of 0 stands for the
    // chip's own rate.
    if (!out_path.empty() && writer.longest_seconds() < render::kMaxSeconds) {
        char reason[160];
        std::snprintf(reason, sizeof reason, "a WAV file holds at most %.0f s at %.0f Hz (write .flac instead)",
                      writer.longest_seconds(), sound.rate ? double(sound.rate) : opl2::kSampleRate);
        source.longest_seconds = writer.longest_seconds();
        source.longest_reason = reason;
    }
    for (auto& c : captures) {
        if (c.path.empty())
            continue;
        if (!c.file.open(c.path, c.access, error))
            return fail(error, 1);
        c.writer = c.make(c.file);
    }
    // --midi reads what was played from the writes, so they are kept for it
    // alone.
    render::Capture played;
    // --midi has no row in captures but needs the register writes too. Left out here, a run with
    // --midi alone would get an empty sink and played would stay empty.
    const bool any_capture = !dro_path.empty() || !vgm_path.empty() || !log_path.empty() || !midi_out_path.empty();
    const render::RegisterWriteSink to_captures = [&captures, &played, &midi_out_path](const render::RegisterWrite& w) {
        for (auto& c : captures) {
            if (c.writer)
                c.writer->add(w);
        }
        if (!midi_out_path.empty())
            played.writes.push_back(w);
    };
    render::RenderResult result;
    {
        render::ProgressBar bar("render");
        const render::SampleSink sink = out_path.empty() ? render::SampleSink{} : writer.sink();
        // Without -o the samples go to a function that drops them, so run_source gets a callable
        // sink in either case.
        if (!render::run_source(source, sink ? sink : [](const int16_t*, size_t) {}, bar.callback(), result, error,
                                any_capture ? to_captures : render::RegisterWriteSink{}))
            return fail(error, 2);
    }
    if (!out_path.empty() && !writer.finish(error))
        return fail(error, 1);
    // Files are committed one by one in the order of the array, so a failure leaves those before
    // it already committed.
    for (auto& c : captures) {
        if (!c.writer)
            continue;
        // The end time comes from the run, as the last register write does not tell how long the
        // music goes on after it. It has to be passed before the commit.
        c.writer->finish(result.end);
        if (!c.file.commit(error))
            return fail(error, 1);
    }
    if (!midi_out_path.empty()) {
        played.end = result.end;
        std::vector<uint8_t> bytes;
        // kInstrumentRecordsPos is a data space position, while the image array starts at
        // kBankBase. The difference is the offset into the array: with a base of 0x9000, position
        // 0x9100 would be offset 0x100.
        const midi::MidiOutput exported = midi::export_played_music(
            render::read_played_music(played), builtin_bank_image + (kInstrumentRecordsPos - kBankBase),
            kInstrumentCount);
        if (!midi::encode_midi(exported, bytes, error) || !tools::write_file_atomically(midi_out_path, bytes, error))
            return fail(error, 1);
    }
    // The count is in samples at the chip's rate, whatever --rate asked for: 99,432 samples print
    // as 2.000 s.
    std::printf("rendered %.3f s (%llu samples at 49716 Hz, %llu register writes)\n",
                double(result.samples) / opl2::kSampleRate, static_cast<unsigned long long>(result.samples),
                static_cast<unsigned long long>(result.writes));
    return 0;
}
