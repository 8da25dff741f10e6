// sdtool play: the same music as sdtool render, live through the sound
// device, in real time.
#include <cstdio>
#include <string>

#include "commands.h"
#include "tools/midi/midi_song.h"
#include "tools/render/live_audio.h"
#include "tools/render/render_job.h"

// Plays a source in real time: the options and an optional MIDI file fill one RenderSource, which
// is checked before the sound device is opened, and run_source then feeds the device's sink. Bad
// input ends with 2, a device that does not open with 1.
int cmd_play(const Args& args)
{
    render::RenderSource source;
    std::string error;
    tools::CommandLine cl("sdtool play",
                          "Plays what sdtool render would write, live through the sound device (SDL2).");
    render::add_source_options(cl, source);
    MidiFileOption midi_in;
    add_midi_file_option(cl, midi_in);
    if (auto done = cl.parse(args))
        return *done;
    const auto fail = [&cl](const std::string& message, int code) { return cl.fail(message, code); };
    if (!add_midi_song_to_source(midi_in, source, error) || !render::check_source(source, error))
        return fail(error, 2);
    render::LiveAudio audio;
    if (!audio.open(error))
        return fail(error + "; use sdtool render -o FILE.wav instead", 1);
    render::RenderResult result;
    {
        render::ProgressBar bar("play");
        if (!render::run_source(source, audio.sink(), bar.callback(), result, error))
            return fail(error, 2);
    }
    // Reached only after a complete run, and after the inner block has destroyed the progress bar.
    audio.drain();
    return 0;
}
