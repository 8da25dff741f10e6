#include "tools/midi/midi_song.h"

#include "driver/engine/bank_layout.h"
#include "driver/music/builtin_bank.h"
#include "tools/asm/assembler.h"
#include "tools/common/file_io.h"

bool make_midi_song(const std::string& path, midi::ImportOptions options, MidiSong& song, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!tools::read_whole_file(path, bytes, error))
        return false;
    midi::MidiFile file;
    if (!midi::read_midi(bytes, file, error) || (options.base = builtin_bank_end(),
                                                 !midi::import_midi(file, options, song.import, error))) {
        error = path + ": " + error;
        return false;
    }
    sdasm::AssembleOptions assemble;
    assemble.base = options.base;
    assemble.limit = kResidentEnd;
    const sdasm::AssembleResult assembled = sdasm::assemble_text("import.sds", song.import.text, assemble);
    if (!assembled.ok()) {
        error = path + ": the imported music does not fit: " + assembled.errors.front().message;
        return false;
    }
    const sdasm::Image& image = assembled.image;
    song.image_bytes = image.bytes.size();
    song.loads.push_back({image.base, image.bytes});
    const auto entry = [&](Position table, int index, uint16_t position) {
        song.loads.push_back({Position(table + 2 * index), {uint8_t(position), uint8_t(position >> 8)}});
    };
    for (size_t i = 0; i < song.import.labels.size(); ++i)
        entry(kBuiltinSongTablePos, options.song + int(i), uint16_t(image.labels.at(song.import.labels[i]) - 2));
    for (const midi::UserTimbre& t : song.import.timbres)
        entry(kInstrumentTablePos, t.slot, image.labels.at("timbre_" + t.name));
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
