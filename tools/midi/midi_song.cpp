#include "tools/midi/midi_song.h"

#include "driver/engine/bank_layout.h"
#include "driver/music/builtin_bank.h"
#include "tools/asm/assembler.h"

bool make_midi_song(const midi::MidiFile& file, midi::ImportOptions options, MidiSong& song, std::string& error)
{
    options.base = builtin_bank_end();
    if (!midi::import_midi(file, options, song.import, error))
        return false;
    sdasm::AssembleOptions assemble;
    assemble.base = options.base;
    assemble.limit = kResidentEnd;
    const sdasm::AssembleResult assembled = sdasm::assemble_text("import.sds", song.import.text, assemble);
    if (!assembled.ok()) {
        error = "the imported music does not fit: " + assembled.errors.front().message;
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

