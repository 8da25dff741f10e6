/*
 * Collects the roll's colours, drum lanes and opacity limits into one JSON text by calling the
 * functions the drawing code declares, so a change of colour there reaches the JSON without an
 * edit here.
 */
#include "tools/roll/roll_rules.h"

#include <nlohmann/json.hpp>

#include "tools/roll/roll_drawing.h"

namespace roll {

namespace {

// Three plain numbers in braces become a JSON array, not an object.
nlohmann::json json_of(Rgb c) { return {c.r, c.g, c.b}; }

}  // namespace

std::string roll_rules_json()
{
    nlohmann::json channels = nlohmann::json::array(), lines = nlohmann::json::array(),
                   drums = nlohmann::json::array();
    // The position in both arrays is the channel number, so the order must stay.
    for (int c = 0; c < kChannels; ++c) {
        channels.push_back(json_of(channel_colour(c)));
        lines.push_back(json_of(pitch_line_colour(c)));
    }
    // Here each inner pair starts with a string, which makes the library build an object for the
    // lane.
    for (int lane = 0; lane < kDrums; ++lane)
        drums.push_back({{"bit", kDrumBits[lane]}, {"name", kDrumNames[lane]}, {"colour", json_of(drum_colour(lane))}});
    const nlohmann::json rules = {
        {"channels", channels},
        {"pitchLines", lines},
        {"drums", drums},
        {"effects",
         {{"vibrato", json_of(effect_colour(Effect::vibrato))},
          {"slide", json_of(effect_colour(Effect::slide))},
          {"table", json_of(effect_colour(Effect::table))},
          {"pulse", json_of(effect_colour(Effect::pulse))}}},
        {"chrome",
         {{"background", json_of(kBackground)},
          {"shade", json_of(chrome_colour(Chrome::shade))},
          {"grid", json_of(chrome_colour(Chrome::grid))},
          {"gridStrong", json_of(chrome_colour(Chrome::grid_strong))},
          {"text", json_of(chrome_colour(Chrome::text))},
          {"loop", json_of(loop_colour())}}},
        {"opacity", {{"silent", note_opacity(0)}, {"full", note_opacity(1)}}},
    };
    return rules.dump(1) + "\n";
}

}  // namespace roll
