// The rules the piano roll is drawn by (roll_drawing.h, roll_model.h) as
// JSON, for the studio page, which draws its roll by the same ones: the
// build writes them with roll_rules (roll_rules_main.cpp) and bundles them
// into the page.
#pragma once

#include <string>

namespace roll {

// {"channels": [[r, g, b] x10], "pitchLines": [[r, g, b] x10],
//  "drums": [{"bit", "name", "colour"}] lane 0 (lowest) first,
//  "effects": {"vibrato", "slide", "table", "pulse"}, "chrome":
//  {"background", "shade", "grid", "gridStrong", "text", "loop"},
//  "opacity": {"silent", "full"}}: colours as 0..1 components; a note's
//  opacity runs in a straight line from silent (level 0) to full.
std::string roll_rules_json();

}  // namespace roll
