#include "tools/midi/midi_song_file.h"

#include "tools/common/file_io.h"
#include "tools/midi/midi_file.h"

bool make_midi_song(const std::string& path, midi::ImportOptions options, MidiSong& song, std::string& error)
{
    std::vector<uint8_t> bytes;
    midi::MidiFile file;
    if (!tools::read_whole_file(path, bytes, error))
        return false;
    if (!midi::read_midi(bytes, file, error) || !make_midi_song(file, options, song, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void add_midi_file_option(tools::CommandLine& command_line, MidiFileOption& option)
{
    CLI::App& app = command_line.app();
    app.add_option("--midi-file", option.path,
                   "import a Standard MIDI File (as sdtool import-midi), load it behind the bank and request it")
        ->type_name("FILE");
    app.add_option("--midi-map", option.map_path, "the map file of instruments for --midi-file")->type_name("MAP");
}

bool make_midi_song(const MidiFileOption& option, MidiSong& song, std::string& error)
{
    midi::ImportOptions options;
    if (!option.map_path.empty() && !midi::read_instrument_map(option.map_path, options.map, error))
        return false;
    return make_midi_song(option.path, options, song, error);
}

bool add_midi_song_to_source(const MidiFileOption& option, render::RenderSource& source, std::string& error)
{
    if (option.path.empty()) {
        if (!option.map_path.empty())
            error = "--midi-map goes with --midi-file";
        return option.map_path.empty();
    }
    if (source.machine.song >= 0 || !source.machine.music_file.empty()) {
        error = "--midi-file requests its own song; it does not go with --song or --music-file";
        return false;
    }
    MidiSong song;
    if (!make_midi_song(option, song, error))
        return false;
    source.machine.loads = song.loads;
    source.machine.song = midi::kDefaultFirstSong;
    return true;
}
