#include "tools/midi/instrument_map.h"

#include <sstream>

#include "tools/common/file_io.h"
#include "tools/common/number_text.h"

namespace midi {
namespace {

// The bank's register sets by instrument number (driver/music/common.sds).
const char* const kTimbres[15] = {"piano", "bass",  "strings", "brass",  "flute",   "organ",    "bells",  "reed",
                                  "pluck", "choir", "harpsi",  "marimba", "kick", "hat_snare", "tom_cym"};
enum : uint8_t { PIANO, BASS, STRINGS, BRASS, FLUTE, ORGAN, BELLS, REED, PLUCK, CHOIR, HARPSI, MARIMBA };

// General MIDI's 128 programs, eight to a family.
constexpr uint8_t kDefault[128] = {
    // pianos: acoustic grand .. electric piano 2, harpsichord, clavinet
    PIANO, PIANO, PIANO, PIANO, PIANO, PIANO, HARPSI, HARPSI,
    // chromatic percussion: celesta, glockenspiel, music box, vibraphone, marimba, xylophone, tubular bells, dulcimer
    BELLS, BELLS, BELLS, BELLS, MARIMBA, MARIMBA, BELLS, PLUCK,
    // organs; accordion, harmonica, tango accordion
    ORGAN, ORGAN, ORGAN, ORGAN, ORGAN, REED, REED, REED,
    // guitars: nylon, steel, jazz, clean, muted, overdriven, distortion, harmonics
    PLUCK, PLUCK, PLUCK, PLUCK, PLUCK, BRASS, BRASS, BELLS,
    // basses
    BASS, BASS, BASS, BASS, BASS, BASS, BASS, BASS,
    // strings: violin .. contrabass, tremolo, pizzicato, harp, timpani
    STRINGS, STRINGS, STRINGS, STRINGS, STRINGS, PLUCK, PLUCK, BASS,
    // ensembles: strings 1, 2, synth strings 1, 2, choir aahs, voice oohs, synth voice, orchestra hit
    STRINGS, STRINGS, STRINGS, STRINGS, CHOIR, CHOIR, CHOIR, BRASS,
    // brass
    BRASS, BRASS, BRASS, BRASS, BRASS, BRASS, BRASS, BRASS,
    // reeds: saxophones, oboe, english horn, bassoon, clarinet
    REED, REED, REED, REED, REED, REED, REED, REED,
    // pipes: piccolo, flute, recorder, pan flute, blown bottle, shakuhachi, whistle, ocarina
    FLUTE, FLUTE, FLUTE, FLUTE, FLUTE, FLUTE, FLUTE, FLUTE,
    // synth leads: square, sawtooth, calliope, chiff, charang, voice, fifths, bass + lead
    ORGAN, BRASS, FLUTE, FLUTE, PLUCK, CHOIR, BRASS, BASS,
    // synth pads
    STRINGS, STRINGS, CHOIR, CHOIR, STRINGS, STRINGS, STRINGS, STRINGS,
    // synth effects: rain, soundtrack, crystal, atmosphere, brightness, goblins, echoes, sci-fi
    BELLS, STRINGS, BELLS, PLUCK, BELLS, STRINGS, BELLS, STRINGS,
    // ethnic: sitar, banjo, shamisen, koto, kalimba, bagpipe, fiddle, shanai
    PLUCK, PLUCK, PLUCK, PLUCK, MARIMBA, REED, STRINGS, REED,
    // percussive: tinkle bell, agogo, steel drums, woodblock, taiko, melodic tom, synth drum, reverse cymbal
    BELLS, MARIMBA, MARIMBA, MARIMBA, BASS, BASS, BASS, STRINGS,
    // sound effects: fret noise, breath, seashore, bird, telephone, helicopter, applause, gunshot
    PLUCK, FLUTE, STRINGS, FLUTE, BELLS, ORGAN, STRINGS, PIANO,
};

bool program_range(const std::string& text, int& first, int& last)
{
    const size_t dash = text.find('-');
    const auto a = tools::parse_number(text.substr(0, dash), 127);
    const auto b = dash == std::string::npos ? a : tools::parse_number(text.substr(dash + 1), 127);
    if (!a || !b)
        return false;
    first = int(*a);
    last = int(*b);
    return first <= last && last < 128;
}

}  // namespace

InstrumentMap default_instrument_map()
{
    InstrumentMap map;
    for (int p = 0; p < 128; ++p)
        map.instrument[p] = kDefault[p];
    return map;
}

int program_of_instrument(int instrument)
{
    for (int p = 0; p < 128; ++p)
        if (kDefault[p] == instrument)
            return p;
    return 0;
}

const char* timbre_name(int instrument) { return instrument >= 0 && instrument < 15 ? kTimbres[instrument] : ""; }

bool parse_instrument_map(const std::string& text, const std::string& name, InstrumentMap& map, std::string& error)
{
    map = default_instrument_map();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    const auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty())
            continue;
        if (w[0] == "timbre") {
            if (w.size() != 13)
                return fail("expected 'timbre NAME' and 11 register bytes");
            if ([&] {
                    for (int i = 0; i < 15; ++i)
                        if (w[1] == kTimbres[i])
                            return true;
                    for (const auto& t : map.timbres)
                        if (t.name == w[1])
                            return true;
                    return false;
                }())
                return fail("timbre '" + w[1] + "' is already named");
            if (map.timbres.size() == kUserSlots)
                return fail("at most " + std::to_string(kUserSlots) + " register sets");
            UserTimbre t;
            t.name = w[1];
            t.slot = kFirstUserSlot + int(map.timbres.size());
            for (int i = 0; i < 11; ++i) {
                const auto v = tools::parse_number(w[2 + i], 255);
                if (!v)
                    return fail("register byte '" + w[2 + i] + "' is not a number of 0..255");
                t.registers[i] = uint8_t(*v);
            }
            map.timbres.push_back(t);
        } else if (w[0] == "program") {
            if (w.size() != 3)
                return fail("expected 'program P[-Q] INSTRUMENT'");
            int first = 0, last = 0;
            if (!program_range(w[1], first, last))
                return fail("bad program '" + w[1] + "' (0..127, or a range like 0-7)");
            int instrument = -1;
            for (int i = 0; i < 15; ++i)
                if (w[2] == kTimbres[i])
                    instrument = i;
            for (const auto& t : map.timbres)
                if (t.name == w[2])
                    instrument = t.slot;
            if (const auto n = tools::parse_number(w[2], 31); instrument < 0 && n)
                instrument = int(*n);
            if (instrument < 0)
                return fail("unknown instrument '" + w[2] + "' (a timbre name, a register set above or 0..31)");
            for (int p = first; p <= last; ++p)
                map.instrument[p] = instrument;
        } else {
            return fail("unknown statement '" + w[0] + "' (program, timbre)");
        }
    }
    return true;
}

}  // namespace midi

namespace midi {

bool read_instrument_map(const std::string& path, InstrumentMap& map, std::string& error)
{
    std::string text;
    return tools::read_whole_file(path, text, error) && parse_instrument_map(text, path, map, error);
}

}  // namespace midi
