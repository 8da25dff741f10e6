// sdtool roll's picture, read back: a Sequence with known notes (assembled
// and played by the simulated PC from a game script) draws each note at its
// time and pitch in its channel's colour, each drum hit in its lane, the
// loop mark at the loop's time, and vibrato and slide as lines and in the
// channel view.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>
#include <fstream>

#include "tools/asm/assembler.h"
#include "tools/common/file_io.h"
#include "tools/roll/roll_drawing.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLoopTicks = 252;

struct Picture {
    cairo_surface_t* surface = nullptr;
    ~Picture() { cairo_surface_destroy(surface); }
    roll::Rgb at(double x, double y) const
    {
        const int stride = cairo_image_surface_get_stride(surface);
        const uint8_t* row = cairo_image_surface_get_data(surface) + int(y) * stride;
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[int(x)];
        return {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0};
    }
};

bool same(roll::Rgb a, roll::Rgb b)
{
    return std::fabs(a.r - b.r) < 0.01 && std::fabs(a.g - b.g) < 0.01 && std::fabs(a.b - b.b) < 0.01;
}

// A colour between a and b: the edge of a line over a fill.
bool between(roll::Rgb c, roll::Rgb a, roll::Rgb b)
{
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        if (same(c, {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)}))
            return true;
    }
    return false;
}

std::string describe(roll::Rgb c)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f %.2f %.2f)", c.r, c.g, c.b);
    return text;
}

class RollDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new fs::path(fs::temp_directory_path() / ("roll_test_" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        const fs::path fixtures = fs::path(SOURCE_DIR) / "fixtures";
        auto result = sdasm::assemble_file((fixtures / "known_notes.sds").string(), {});
        ASSERT_TRUE(result.ok()) << result.errors.front().text();
        // The script's poke names the two headers.
        ASSERT_EQ(result.image.base, 0xE000);
        ASSERT_EQ(result.image.labels.at("drums"), 0xE027);
        ASSERT_EQ(result.image.labels.at("glide"), 0xE042);
        std::ofstream((*dir_ / "known_notes.bin").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(result.image.bytes.data()), std::streamsize(result.image.bytes.size()));
        fs::copy_file(fixtures / "known_notes.txt", *dir_ / "known_notes.txt", fs::copy_options::overwrite_existing);

        render::MachineRenderOptions options;
        options.script_path = (*dir_ / "known_notes.txt").string();
        std::string error;
        play_ = new render::MachinePlay;
        ASSERT_TRUE(render::play_on_machine(options, *play_, error)) << error;
        model_ = new roll::RollModel(roll::build_roll(*play_, 0, 12, "known notes"));
        layout_ = new roll::RollLayout(roll::layout_roll(*model_));
        const std::string png = (*dir_ / "known.png").string();
        ASSERT_TRUE(roll::write_roll(*model_, png, error)) << error;
        picture_ = new Picture{cairo_image_surface_create_from_png(png.c_str())};
        ASSERT_EQ(cairo_surface_status(picture_->surface), CAIRO_STATUS_SUCCESS);
    }
    static void TearDownTestSuite()
    {
        delete picture_;
        delete layout_;
        delete model_;
        delete play_;
        fs::remove_all(*dir_);
        delete dir_;
    }

    // Times from the Sequence's ticks, timed by the chip's record: voice 0
    // keys C4 (B0 = 31) at the start of each loop (and E4, at the same
    // block, after it). The first loop is a step shorter: the song's first
    // events are read in the step that starts it.
    static double tick_time(int ticks)
    {
        std::vector<double> c4;
        for (const render::RegisterWrite& w : play_->capture.writes)
            if (w.reg == 0xB0 && w.value == 0x31)
                c4.push_back(double(w.time) / double(render::kTicksPerSecond));
        EXPECT_GE(c4.size(), 5u);
        const double per_tick = (c4[4] - c4[2]) / kLoopTicks;
        return ticks < kLoopTicks ? c4[0] + ticks * per_tick : c4[2] + (ticks - kLoopTicks) * per_tick;
    }

    static inline fs::path* dir_;
    static inline render::MachinePlay* play_;
    static inline roll::RollModel* model_;
    static inline roll::RollLayout* layout_;
    static inline Picture* picture_;
};

TEST_F(RollDrawing, EachNoteIsARectangleAtItsTimeAndPitchInItsChannelsColour)
{
    const struct {
        const char* name;
        int midi, start, length;
        bool quiet;
    } notes[] = {{"C4", 60, 0, 36, false}, {"E4", 64, 36, 36, true}, {"G4", 67, 72, 72, false}, {"A4", 69, 144, 72, false}};
    const roll::RollLayout& l = *layout_;
    const roll::Rgb red = roll::channel_colour(0);
    for (int loop = 0; loop < 3; ++loop) {
        for (const auto& n : notes) {
            SCOPED_TRACE(std::string(n.name) + " of loop " + std::to_string(loop));
            EXPECT_EQ(roll::note_text(n.midi), n.name);
            const double x0 = l.x_of(tick_time(loop * kLoopTicks + n.start));
            const double x1 = l.x_of(tick_time(loop * kLoopTicks + n.start + n.length));
            // Below the middle, clear of the vibrato's pitch line (it goes
            // up from the note); the key goes off a step or two before the
            // next note (the gate).
            const double y = l.row_top(n.midi) + l.row_height - 1.5;
            for (double x : {x0 + 4, (x0 + x1) / 2, x1 - 7}) {
                // The vibrato's line crosses the A4 up and down.
                const roll::Rgb c = picture_->at(x, y);
                if (n.quiet)  // fainter: between the background and the colour
                    EXPECT_TRUE(between(c, roll::kBackground, red) && !same(c, red) && !same(c, roll::kBackground))
                        << "at x " << x << ": " << describe(c);
                else
                    EXPECT_TRUE(same(c, red) || (n.midi == 69 && between(c, red, roll::pitch_line_colour(0))))
                        << "at x " << x << ": " << describe(c);
            }
            // Nothing of it before its start or in the rows beside it.
            for (auto [x, y2] : {std::pair{x0 - 4, y}, {(x0 + x1) / 2, y - l.row_height}, {(x0 + x1) / 2, y + l.row_height}}) {
                const roll::Rgb c = picture_->at(x, y2);
                EXPECT_FALSE(between(c, roll::kBackground, red) && !same(c, roll::kBackground)) << describe(c);
            }        }
    }
    // The axis names the rows as the Sequence text does.
    EXPECT_EQ(roll::note_text(70), "A#4");
    EXPECT_EQ(roll::note_text(48), "C3");
}

TEST_F(RollDrawing, EachDrumHitIsAMarkInItsLane)
{
    const struct {
        int lane, tick;
    } hits[] = {{0, 0}, {1, 72}, {4, 144}, {0, kLoopTicks}, {1, kLoopTicks + 72}, {4, kLoopTicks + 144}};
    const roll::RollLayout& l = *layout_;
    for (const auto& h : hits) {
        SCOPED_TRACE(std::string(roll::kDrumNames[h.lane]) + " at tick " + std::to_string(h.tick));
        const double x = l.x_of(tick_time(h.tick));
        for (int lane = 0; lane < roll::kDrums; ++lane) {
            const roll::Rgb c = picture_->at(x, l.lane_top(lane) + l.lane_height / 2);
            EXPECT_EQ(same(c, roll::drum_colour(lane)), lane == h.lane) << "lane " << lane << ": " << describe(c);
        }
    }
}

TEST_F(RollDrawing, TheLoopMarkStandsAtTheLoopsTime)
{
    ASSERT_TRUE(model_->loop_point);
    EXPECT_NEAR(*model_->loop_point, tick_time(kLoopTicks), 0.02);
    const roll::RollLayout& l = *layout_;
    const double x = std::round(l.x_of(*model_->loop_point));
    // In a row no note uses, and in the channel view.
    for (double y : {l.row_top(l.low_midi) + 3, l.strip_top(5) + 3})
        EXPECT_TRUE(same(picture_->at(x, y), roll::loop_colour())) << describe(picture_->at(x, y));
    EXPECT_FALSE(same(picture_->at(x - 6, l.row_top(l.low_midi) + 3), roll::loop_colour()));
}

TEST_F(RollDrawing, VibratoAndSlideArePitchLinesAndStripsAndTheChannelShowsItsInstrument)
{
    // One pitch line for each A4 and each slide, none for the steady notes.
    int a4_lines = 0, slides = 0;
    for (const roll::PitchLine& p : model_->lines) {
        if (p.voice == 0) {
            EXPECT_NEAR(p.points.front().second, 69, 0.3);
            ++a4_lines;
        } else {
            EXPECT_EQ(p.voice, 1);
            EXPECT_NEAR(p.points.front().second, 48, 0.3);  // C3, upwards
            EXPECT_GT(p.points.back().second, 50);
            ++slides;
        }
    }
    EXPECT_EQ(a4_lines, 3);
    EXPECT_EQ(slides, 4);  // one more loop starts before 12 s
    const roll::RollLayout& l = *layout_;
    const double strip = l.pitch_effect_top(0) + 1.5;
    const double during_a4 = l.x_of(tick_time(144 + 50)), during_c4 = l.x_of(tick_time(18));
    EXPECT_TRUE(same(picture_->at(during_a4, strip), roll::effect_colour(roll::Effect::vibrato)))
        << describe(picture_->at(during_a4, strip));
    EXPECT_FALSE(same(picture_->at(during_c4, strip), roll::effect_colour(roll::Effect::vibrato)));
    const double sliding = l.x_of(tick_time(54));
    EXPECT_TRUE(same(picture_->at(sliding, l.pitch_effect_top(1) + 1.5), roll::effect_colour(roll::Effect::slide)));
    // The slide's line crosses the rows between C3 and its end.
    bool line_seen = false;
    for (double y = l.row_top(50); y < l.row_top(48); ++y)
        for (double x = l.x_of(tick_time(20)); x < l.x_of(tick_time(100)); ++x)
            line_seen = line_seen || same(picture_->at(x, y), roll::pitch_line_colour(1));
    EXPECT_TRUE(line_seen);
    ASSERT_FALSE(model_->strips[0].instruments.empty());
    EXPECT_EQ(model_->strips[0].instruments.front().instrument, 0);
    EXPECT_EQ(model_->strips[0].instruments.front().timbre, "piano");
    EXPECT_EQ(model_->legend[0], "0: 0 piano");
    // The beat counter's bars: a beat of 72 steps (about 72 ticks), a bar
    // every four.
    ASSERT_GE(model_->beats.size(), 8u);
    EXPECT_TRUE(model_->beats[0].bar);
    EXPECT_TRUE(model_->beats[4].bar);
    EXPECT_NEAR(model_->beats[4].time - model_->beats[0].time, tick_time(4 * 72) - tick_time(0), 0.08);
}

TEST_F(RollDrawing, TheSameDrawingMakesAnSvg)
{
    const std::string svg = (*dir_ / "known.svg").string();
    std::string error, text;
    ASSERT_TRUE(roll::write_roll(*model_, svg, error)) << error;
    ASSERT_TRUE(tools::read_whole_file(svg, text, error));
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("width=\"" + std::to_string(layout_->width) + "pt\""), std::string::npos);
}

}  // namespace
