/*
 * Draws a RollModel as a picture with Cairo and saves it as PNG or SVG. layout_roll() first fixes
 * every position from the model's pitch range and time span. draw_roll() then paints from top to
 * bottom: title and legend, piano roll, drum lanes, time axis and, if the model has channels, one
 * strip for each channel. All parts map time to x through the same RollLayout, so their marks line
 * up. Within a part, what is drawn later covers what came before, so the order of calls decides
 * what stays visible.
 */
#include "tools/roll/roll_drawing.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/common/output_file.h"

namespace roll {
namespace {

constexpr int kWidth = 1600;
constexpr double kPlotLeft = 64, kPlotRightMargin = 24;
constexpr double kTitleHeight = 34, kLegendHeight = 22;
// draw_roll_area() names the white keys between the Cs only in rows at least 9 high, so a smaller
// value here drops those labels.
constexpr double kRowHeight = 9;
constexpr double kLaneHeight = 16;
constexpr double kAxisHeight = 26;
constexpr double kStripHeight = 28;
constexpr double kChannelTitle = 22;
constexpr double kKeyHeight = 22;
constexpr double kFontSize = 11;

// Reached through channel_colour(); a channel's notes, legend swatch and strip share one entry.
const Rgb kChannelColours[kChannels] = {
    {0.84, 0.15, 0.16}, {0.12, 0.47, 0.71}, {0.17, 0.63, 0.17}, {1.00, 0.50, 0.05}, {0.58, 0.40, 0.74},
    {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}, {0.09, 0.75, 0.81}, {0.74, 0.74, 0.13}, {0.30, 0.30, 0.30}};
const Rgb kDrumColours[kDrums] = {
    {0.20, 0.20, 0.20}, {0.45, 0.25, 0.10}, {0.35, 0.35, 0.55}, {0.70, 0.55, 0.00}, {0.40, 0.55, 0.40}};
const Rgb kGrid{0.88, 0.88, 0.88}, kGridStrong{0.70, 0.70, 0.70}, kText{0.15, 0.15, 0.15}, kShade{0.96, 0.96, 0.96};
const Rgb kVibrato{0.45, 0.10, 0.60}, kSlide{0.95, 0.45, 0.00}, kTable{0.00, 0.55, 0.55}, kPulse{0.10, 0.10, 0.10};
const Rgb kLoop{0.85, 0.00, 0.00};

void colour(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void rect(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb c, double alpha = 1)
{
    colour(cr, c, alpha);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb c, double width = 1)
{
    colour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

enum class Align { left, centre, right };

void text(cairo_t* cr, double x, double y, const std::string& s, Align align = Align::left, Rgb c = kText,
          double size = kFontSize, bool bold = false)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // Cairo starts text at its left end, so the start moves back by half the advance to centre and
    // by all of it to align right. An advance of 40 moves it by 20 or 40.
    const double dx = align == Align::left ? 0 : align == Align::centre ? -e.x_advance / 2 : -e.x_advance;
    colour(cr, c);
    cairo_move_to(cr, x + dx, y);
    cairo_show_text(cr, s.c_str());
}

// Measures with the face and size now set in the context, so these must match the ones the string
// is drawn with. text() leaves its own font set, and a label in another size just before would
// change the result.
double text_width(cairo_t* cr, const std::string& s)
{
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

std::string seconds_label(double t)
{
    // %g drops trailing zeros: 0.5 gives "0.5 s" and 30 gives "30 s".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", t);
    return buf;
}

// Seconds between time marks: about one every 60 pixels or more.
double time_step(const RollLayout& l)
{
    // Needs l.to above l.from, which layout_roll() ensures. With a plot 1,512 pixels wide and 60
    // seconds shown, a second takes 25.2 pixels: a step of 2 gives 50.4, too tight, so 5 is taken.
    const double px_per_second = (l.plot_right - l.plot_left) / (l.to - l.from);
    for (double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0, 3600.0})
        if (step * px_per_second >= 60)
            return step;
    return 3600.0;
}

bool is_c(int midi) { return midi % 12 == 0; }
bool is_black_key(int midi)
{
    // Semitones above C, so note 61 gives 1, a black key. The remainder is right only for notes
    // from 0 up.
    const int s = midi % 12;
    return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

void draw_title_and_legend(cairo_t* cr, const RollModel& m, const RollLayout& l)
{
    text(cr, l.plot_left, 22, m.title, Align::left, kText, 15, true);
    char span[64];
    std::snprintf(span, sizeof span, "%g to %g s", m.from, m.to);
    text(cr, l.plot_right, 22, span, Align::right);
    double x = l.plot_left;
    const double y = kTitleHeight + 12;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
    for (int c = 0; c < kVoiceChannels; ++c) {
        // A voice that neither sounds nor has a keyed span gets no entry, and x stays put, so the
        // legend has no gaps.
        if (!m.voice_used[c] && (m.strips[c].keyed.empty()))
            continue;
        rect(cr, x, y - 9, x + 14, y + 1, channel_colour(c));
        const std::string label = m.has_channels ? "channel " + m.legend[c] : "voice " + std::to_string(c);
        text(cr, x + 18, y, label);
        // The first 18 covers the swatch of 14 and a gap of 4; the last 18 separates the entries.
        x += 18 + text_width(cr, label) + 18;
    }
    // Unlike draw_loop(), this does not test the shown span, so the legend gives the loop time
    // even when its line falls outside the picture.
    if (m.loop_point) {
        line(cr, x, y - 10, x, y + 2, kLoop, 2);
        char label[48];
        std::snprintf(label, sizeof label, "loop point at %.2f s", *m.loop_point);
        text(cr, x + 6, y, label);
    }
}

void draw_time_grid(cairo_t* cr, const RollLayout& l, double top, double bottom)
{
    const double step = time_step(l);
    // Starts at the first multiple of the step inside the span: from 3.2 with a step of 0.5 it is
    // 3.5. The 1e-9 keeps a mark that falls on the end when repeated addition lands a hair above
    // it. Rounding and adding 0.5 centres a line one unit wide on a pixel column, so it stays
    // sharp instead of spreading over two.
    for (double t = std::ceil(l.from / step) * step; t <= l.to + 1e-9; t += step)
        line(cr, std::round(l.x_of(t)) + 0.5, top, std::round(l.x_of(t)) + 0.5, bottom, kGrid);
}

void draw_beats(cairo_t* cr, const RollModel& m, const RollLayout& l, double top, double bottom)
{
    for (const Beat& b : m.beats) {
        if (b.time < l.from || b.time > l.to)
            continue;
        const double x = std::round(l.x_of(b.time)) + 0.5;
        if (b.bar) {
            line(cr, x, top, x, bottom, kGridStrong);
            text(cr, x + 2, top + 10, std::to_string(b.bar_number), Align::left, kGridStrong, 9);
        } else {
            // The dash pattern stays in the context until changed, so it is cleared right after
            // the line; otherwise later lines would be dashed too.
            cairo_set_dash(cr, (const double[]){2, 3}, 2, 0);
            line(cr, x, top, x, bottom, kGrid);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
    }
}

// The loop point, under the notes and marks of the area it crosses.
void draw_loop(cairo_t* cr, const RollModel& m, const RollLayout& l, double top, double bottom)
{
    if (!m.loop_point || *m.loop_point < l.from || *m.loop_point > l.to)
        return;
    const double x = std::round(l.x_of(*m.loop_point)) + 0.5;
    line(cr, x, top, x, bottom, kLoop, 2);
}

void draw_roll_area(cairo_t* cr, const RollModel& m, const RollLayout& l)
{
    // Higher notes lie higher up, so the top of the row below the lowest note is the bottom edge
    // of the area.
    const double bottom = l.row_top(l.low_midi - 1);
    for (int midi = l.low_midi; midi <= l.high_midi; ++midi) {
        const double y = l.row_top(midi);
        if (is_black_key(midi))
            rect(cr, l.plot_left, y, l.plot_right, y + l.row_height, kShade);
        if (is_c(midi))
            line(cr, l.plot_left, y + l.row_height + 0.5, l.plot_right, y + l.row_height + 0.5, kGridStrong);
        // Every C by name, and the others while there is room.
        const bool label = is_c(midi) || (l.row_height >= 9 && !is_black_key(midi));
        if (label)
            text(cr, l.plot_left - 6, y + l.row_height - 1, note_text(midi), Align::right,
                 is_c(midi) ? kText : kGridStrong, is_c(midi) ? 10 : 8, is_c(midi));
    }
    // Grid, beats and loop line come after the row shading, which would hide them, and before the
    // notes, which must cover them.
    draw_time_grid(cr, l, l.roll_top, bottom);
    draw_beats(cr, m, l, l.roll_top, bottom);
    draw_loop(cr, m, l, l.roll_top, bottom);

    // The clip cuts off notes and pitch lines that run beyond the shown time or pitch range. The
    // matching restore lifts it and also brings back the line width and join changed below.
    cairo_save(cr);
    cairo_rectangle(cr, l.plot_left, l.roll_top, l.plot_right - l.plot_left, bottom - l.roll_top);
    cairo_clip(cr);
    for (const RollNote& n : m.notes) {
        if (n.midi < l.low_midi || n.midi > l.high_midi)
            continue;
        // A very short note is still one pixel wide.
        const double x0 = l.x_of(n.start), x1 = std::max(l.x_of(n.end), x0 + 1);
        const double y0 = l.row_top(n.midi);
        // Over the background, not the grid: a faint note is a lighter colour.
        rect(cr, x0, y0 + 1, x1, y0 + l.row_height - 1, kBackground);
        rect(cr, x0, y0 + 1, x1, y0 + l.row_height - 1, channel_colour(n.voice), note_opacity(n.level));
    }
    for (const PitchLine& p : m.lines) {
        colour(cr, pitch_line_colour(p.voice));
        cairo_set_line_width(cr, 1.5);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (size_t i = 0; i < p.points.size(); ++i) {
            const double x = l.x_of(p.points[i].first), y = l.pitch_y(p.points[i].second);
            // Steps: a pitch holds until the next write.
            if (i == 0)
                cairo_move_to(cr, x, y);
            else {
                // Runs level at the old pitch up to the new time, then jumps. The last point
                // therefore adds only its jump, with no level run after it.
                cairo_line_to(cr, x, l.pitch_y(p.points[i - 1].second));
                cairo_line_to(cr, x, y);
            }
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    line(cr, l.plot_left, l.roll_top, l.plot_left, bottom, kGridStrong);
}

void draw_lanes(cairo_t* cr, const RollModel& m, const RollLayout& l)
{
    const double bottom = l.lanes_top + kDrums * l.lane_height;
    for (int lane = 0; lane < kDrums; ++lane) {
        const double y = l.lane_top(lane);
        if (lane % 2 == 0)
            rect(cr, l.plot_left, y, l.plot_right, y + l.lane_height, kShade);
        text(cr, l.plot_left - 6, y + l.lane_height - 3, kDrumNames[lane], Align::right, kText, 9);
    }
    draw_time_grid(cr, l, l.lanes_top, bottom);
    draw_loop(cr, m, l, l.lanes_top, bottom);
    for (const RollHit& h : m.hits) {
        // The mark is 4 wide and centred on the time of the hit.
        const double x = l.x_of(h.time), y = l.lane_top(h.lane);
        rect(cr, x - 2, y + 2, x + 2, y + l.lane_height - 2, drum_colour(h.lane));
    }
    line(cr, l.plot_left, l.lanes_top - 0.5, l.plot_right, l.lanes_top - 0.5, kGridStrong);
}

void draw_axis(cairo_t* cr, const RollLayout& l)
{
    const double step = time_step(l);
    line(cr, l.plot_left, l.axis_top + 0.5, l.plot_right, l.axis_top + 0.5, kText);
    // Same start, step and rounding as draw_time_grid(), so each tick meets its grid line.
    for (double t = std::ceil(l.from / step) * step; t <= l.to + 1e-9; t += step) {
        const double x = std::round(l.x_of(t)) + 0.5;
        line(cr, x, l.axis_top, x, l.axis_top + 5, kText);
        text(cr, x, l.axis_top + 17, seconds_label(t), Align::centre);
    }
}

void draw_spans(cairo_t* cr, const RollLayout& l, const std::vector<Span>& spans, double y0, double y1, Rgb c,
                double alpha = 1)
{
    for (const Span& s : spans) {
        // Spans that only touch an edge of the range are kept; the ones that cross it are cut to
        // it below, and a sliver is widened to one pixel.
        if (s.end < l.from || s.start > l.to)
            continue;
        const double x0 = l.x_of(std::max(s.start, l.from)), x1 = l.x_of(std::min(s.end, l.to));
        rect(cr, x0, y0, std::max(x1, x0 + 1), y1, c, alpha);
    }
}

void draw_channel_view(cairo_t* cr, const RollModel& m, const RollLayout& l)
{
    text(cr, l.plot_left, l.channels_top - 8, "channels: when each plays, its instrument changes and its effects",
         Align::left, kText, kFontSize, true);
    for (int c = 0; c < kChannels; ++c) {
        const double y = l.strip_top(c), h = l.strip_height;
        const ChannelStrip& s = m.strips[c];
        const Rgb col = channel_colour(c);
        if (c % 2 == 0)
            rect(cr, l.plot_left, y, l.plot_right, y + h, kShade);
        draw_time_grid(cr, l, y, y + h);
        text(cr, l.plot_left - 6, y + h / 2 + 4, c == kVoiceChannels ? "ctl 9" : "ch " + std::to_string(c),
             Align::right);
        // From the top: instrument names, the pitch effect, the key, the
        // table and pulse effects.
        draw_spans(cr, l, s.playing, y + 1, y + h - 1, col, 0.22);
        draw_spans(cr, l, s.vibrato, l.pitch_effect_top(c), l.pitch_effect_top(c) + 3, kVibrato);
        draw_spans(cr, l, s.slide, l.pitch_effect_top(c), l.pitch_effect_top(c) + 3, kSlide);
        draw_spans(cr, l, s.keyed, y + 14, y + 21, col);
        draw_spans(cr, l, s.table, y + 22, y + 25, kTable);
        draw_spans(cr, l, s.pulse, y + 22, y + 25, kPulse);
        for (const InstrumentChange& i : s.instruments) {
            if (i.time < l.from || i.time > l.to)
                continue;
            const double x = std::round(l.x_of(i.time)) + 0.5;
            line(cr, x, y, x, y + h, kText, 1);
            text(cr, x + 3, y + 8, std::to_string(i.instrument) + (i.timbre.empty() ? "" : " " + i.timbre), Align::left,
                 kText, 8);
        }
    }
    draw_loop(cr, m, l, l.channels_top, l.channels_top + kChannels * l.strip_height);
    // The key.
    double x = l.plot_left;
    const double y = l.channels_top + kChannels * l.strip_height + 16;
    cairo_set_font_size(cr, kFontSize);
    // The same colours and opacities as in the strips above, with channel 0 standing for all
    // channels; a change there must be made here too.
    const struct {
        const char* name;
        Rgb c;
        double alpha;
    } keys[] = {{"sequence running", kChannelColours[0], 0.22}, {"key on", kChannelColours[0], 1},
                {"vibrato", kVibrato, 1},  {"slide", kSlide, 1},
                {"table", kTable, 1},      {"pulse", kPulse, 1}};
    for (const auto& k : keys) {
        rect(cr, x, y - 8, x + 14, y, k.c, k.alpha);
        text(cr, x + 18, y, k.name);
        x += 18 + text_width(cr, k.name) + 16;
    }
    line(cr, x + 0.5, y - 9, x + 0.5, y + 1, kText);
    text(cr, x + 4, y, "N name: instrument N (its timbre) from here on");
}

}  // namespace

// Indexes past the table wrap round. A negative one would stay negative under % and read outside
// the table, so callers must pass 0 or more. The same holds for drum_colour().
Rgb channel_colour(int channel) { return kChannelColours[channel % kChannels]; }
Rgb drum_colour(int lane) { return kDrumColours[lane % kDrums]; }
Rgb loop_colour() { return kLoop; }
// Darkened to 55 percent so that the line shows against note bars of the same voice: {1.00, 0.50,
// 0.05} becomes {0.55, 0.275, 0.0275}.
Rgb pitch_line_colour(int channel)
{
    const Rgb c = channel_colour(channel);
    return {c.r * 0.55, c.g * 0.55, c.b * 0.55};
}
Rgb effect_colour(Effect effect)
{
    switch (effect) {
    case Effect::vibrato: return kVibrato;
    case Effect::slide: return kSlide;
    case Effect::table: return kTable;
    // Leaves the switch for the return below, which also covers any value outside the enum.
    case Effect::pulse: break;
    }
    return kPulse;
}
// Even a silent note keeps 15 percent and stays visible; a level of 0.5 gives 0.575. Levels
// outside 0 to 1 are clamped.
double note_opacity(double level) { return 0.15 + 0.85 * std::clamp(level, 0.0, 1.0); }

RollLayout layout_roll(const RollModel& m)
{
    RollLayout l;
    l.width = kWidth;
    l.plot_left = kPlotLeft;
    l.plot_right = kWidth - kPlotRightMargin;
    l.from = m.from;
    // An empty or reversed span becomes one second long, since time_step() divides by its length.
    l.to = m.to > m.from ? m.to : m.from + 1;
    l.low_midi = m.low_midi;
    l.high_midi = m.high_midi;
    l.row_height = kRowHeight;
    l.roll_top = kTitleHeight + kLegendHeight;
    // Each part starts where the one above ends, so the order of these assignments matters. Notes
    // 48 to 72 make 25 rows: the roll starts at 56, takes 225, and the lanes start 6 below it at
    // 287.
    l.lanes_top = l.roll_top + (l.high_midi - l.low_midi + 1) * l.row_height + 6;
    l.lane_height = kLaneHeight;
    l.axis_top = l.lanes_top + kDrums * l.lane_height;
    l.channels_top = l.axis_top + kAxisHeight + kChannelTitle;
    l.strip_height = kStripHeight;
    // Without channels the picture ends under the axis, although channels_top is still set.
    const double end = m.has_channels ? l.channels_top + kChannels * kStripHeight + kKeyHeight : l.axis_top + kAxisHeight;
    l.height = int(std::ceil(end + 8));
    return l;
}

void draw_roll(cairo_t* cr, const RollModel& m, const RollLayout& l)
{
    rect(cr, 0, 0, l.width, l.height, kBackground);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    draw_title_and_legend(cr, m, l);
    draw_roll_area(cr, m, l);
    draw_lanes(cr, m, l);
    draw_axis(cr, l);
    if (m.has_channels)
        draw_channel_view(cr, m, l);
    // Drawn last, so that neither notes nor pitch lines cover the word.
    if (m.loop_point && *m.loop_point >= l.from && *m.loop_point <= l.to)
        text(cr, std::round(l.x_of(*m.loop_point)) + 4, l.roll_top + 11, "loop", Align::left, kLoop, kFontSize, true);
}

bool is_roll_path(const std::string& path)
{
    const auto ends = [&](const char* e) {
        const std::string s(e);
        // The strict comparison refuses a path that is nothing but the extension. Case counts:
        // ".PNG" does not match.
        return path.size() > s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".png") || ends(".svg");
}

bool write_roll(const RollModel& m, const std::string& path, std::string& error)
{
    const RollLayout l = layout_roll(m);
    tools::OutputFile out;
    if (!out.open(path, error))
        return false;
    // Whatever does not end in .svg is written as PNG; callers can ask is_roll_path() beforehand.
    const bool svg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
    cairo_surface_t* surface = svg ? cairo_svg_surface_create(out.write_path().c_str(), l.width, l.height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_RGB24, l.width, l.height);
    cairo_t* cr = cairo_create(surface);
    draw_roll(cr, m, l);
    // A Cairo context keeps its first error and ignores the drawing calls after it, so one check
    // here covers the whole drawing.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && !svg)
        status = cairo_surface_write_to_png(surface, out.write_path().c_str());
    // Finishing makes Cairo write out the rest of an SVG, so the surface's status is read only
    // afterwards, to catch a failed write before commit().
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // Cairo keeps the fonts it looked up, and fontconfig its configuration,
    // for the life of the process; both are set up again when next needed.
    cairo_debug_reset_static_data();
    // Must follow the reset above: Cairo's cached fonts hold fontconfig objects, which have to be
    // released before fontconfig shuts down. The context and surface are destroyed earlier for the
    // same reason. Other Cairo objects must not be alive in the process at this point.
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        out.discard();
        error = "cannot write '" + path + "': " + cairo_status_to_string(status);
        return false;
    }
    return out.commit(error);
}

}  // namespace roll
