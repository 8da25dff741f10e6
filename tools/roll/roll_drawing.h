// Draws a piano roll (roll_model.h) with cairo: the same drawing code for
// PNG and SVG. From the top: the title and the legend of channels; the
// roll (time to the right, pitch upwards, note names on the axis); the
// rhythm section's lanes; the time axis; the channel view.
#pragma once

#include <string>

#include "tools/roll/roll_model.h"

typedef struct _cairo cairo_t;

namespace roll {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// Each voice channel's colour (and the control channel's); the drum lanes'.
Rgb channel_colour(int channel);
Rgb drum_colour(int lane);
Rgb loop_colour();
// The pitch line of a slide or vibrato: the channel's colour, darker.
Rgb pitch_line_colour(int channel);
enum class Effect { vibrato, slide, table, pulse };
Rgb effect_colour(Effect effect);
constexpr Rgb kBackground{1, 1, 1};
// A note's opacity at a level (0..1): full at full level.
double note_opacity(double level);

// Where everything goes, in device units (pixels of the PNG).
struct RollLayout {
    int width = 0, height = 0;
    double plot_left = 0, plot_right = 0;
    double roll_top = 0, row_height = 0;
    int low_midi = 0, high_midi = 0;
    double lanes_top = 0, lane_height = 0;
    double axis_top = 0;
    double channels_top = 0, strip_height = 0;
    double from = 0, to = 0;

    double x_of(double t) const { return plot_left + (t - from) / (to - from) * (plot_right - plot_left); }
    double row_top(int midi) const { return roll_top + (high_midi - midi) * row_height; }
    double pitch_y(double midi) const { return roll_top + (high_midi + 0.5 - midi) * row_height; }
    double lane_top(int lane) const { return lanes_top + (kDrums - 1 - lane) * lane_height; }
    double strip_top(int channel) const { return channels_top + channel * strip_height; }
    // The band of a strip that shows vibrato and slide.
    double pitch_effect_top(int channel) const { return strip_top(channel) + 10; }
};

RollLayout layout_roll(const RollModel& model);

void draw_roll(cairo_t* cr, const RollModel& model, const RollLayout& layout);

// Writes the roll to PATH: PNG for .png, SVG for .svg (output_file.h: no
// half-written file). False with a one-line `error` when it cannot be
// written.
bool write_roll(const RollModel& model, const std::string& path, std::string& error);

// Whether a path names a picture write_roll makes.
bool is_roll_path(const std::string& path);

}  // namespace roll
