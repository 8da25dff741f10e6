// Render tools: the capture files against their published layouts, the
// sound file read back, and the placement of register writes in time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <sndfile.h>
#include <sys/stat.h>

#include "opl2/opl2_dac.h"
#include "tools/common/file_io.h"
#include "tools/common/streamed_output.h"
#include "tools/render/chip_timeline.h"
#include "tools/render/dro_format.h"
#include "tools/render/machine_render.h"
#include "tools/render/sound_file.h"
#include "tools/render/text_log_format.h"
#include "tools/render/vgm_format.h"

using namespace render;

namespace {

Ticks ms(uint64_t n) { return scale_rounded(n, kTicksPerSecond, 1000); }

std::filesystem::path temp_dir()
{
    auto dir = std::filesystem::temp_directory_path() / ("sd_render_tests_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A tone on voice 0's carrier that starts at 10 ms and stops at 200 ms.
Capture tone_capture()
{
    Capture c;
    c.writes = {{0, 0x01, 0x20}, {0, 0x23, 0x21}, {0, 0x43, 0x00}, {0, 0x63, 0xF0}, {0, 0x83, 0x0F},
                {0, 0xC0, 0x01}, {ms(10), 0xA0, 0x57}, {ms(10), 0xB0, 0x31}, {ms(200), 0xB0, 0x11}};
    c.end = ms(300);
    return c;
}

std::vector<int16_t> render_all(const Capture& c)
{
    std::vector<int16_t> out;
    render_capture(c, [&](const int16_t* s, size_t n) { out.insert(out.end(), s, s + n); });
    return out;
}

}  // namespace

TEST(Dro, HeaderCodeMapAndDelays)
{
    Capture c;
    c.writes = {{0, 0x20, 0x01}, {ms(10), 0xA0, 0x44}, {ms(10), 0xB0, 0x32}, {ms(10), 0x06, 0x99}, {ms(1000), 0xB0, 0x12}};
    c.end = ms(1500);
    const auto f = write_dro(c);
    ASSERT_GE(f.size(), 26u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 8), "DBRAWOPL");
    EXPECT_EQ(get_u16(f, 0x08), 2);
    EXPECT_EQ(get_u16(f, 0x0A), 0);
    EXPECT_EQ(get_u32(f, 0x10), 1500u);
    EXPECT_EQ(f[0x14], 0);  // OPL2
    EXPECT_EQ(f[0x15], 0);
    EXPECT_EQ(f[0x16], 0);
    // Register 0x06 does not exist on the chip: left out of map and data.
    ASSERT_EQ(f[0x19], 3);
    EXPECT_EQ(f[0x17], 3);  // short delay: after the map's codes
    EXPECT_EQ(f[0x18], 4);  // long delay
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 26, f.begin() + 29), (std::vector<uint8_t>{0x20, 0xA0, 0xB0}));
    const std::vector<uint8_t> data(f.begin() + 29, f.end());
    const std::vector<uint8_t> expected = {
        0, 0x01,             // 0x20 = 0x01 at 0 ms
        3, 9,                // 10 ms
        1, 0x44, 2, 0x32,    // 0xA0, 0xB0
        4, 2, 3, 221,        // 990 ms: 3 x 256 + 222
        2, 0x12,             // 0xB0 = 0x12 at 1000 ms
        4, 0, 3, 243,        // 500 ms to the end: 256 + 244
    };
    EXPECT_EQ(data, expected);
    EXPECT_EQ(get_u32(f, 0x0C), expected.size() / 2);

    Capture back;
    std::string error;
    ASSERT_TRUE(read_dro(f, back, error)) << error;
    const std::vector<RegisterWrite> heard = {{0, 0x20, 0x01}, {ms(10), 0xA0, 0x44}, {ms(10), 0xB0, 0x32}, {ms(1000), 0xB0, 0x12}};
    EXPECT_EQ(back.writes, heard);
    EXPECT_EQ(back.end, ms(1500));
}

TEST(Dro, BadFilesAreRefused)
{
    Capture c = tone_capture();
    const auto good = write_dro(c);
    std::string error;
    Capture back;
    auto v1 = good;
    put_u16(v1, 0x08, 1);
    EXPECT_FALSE(read_dro(v1, back, error));
    EXPECT_NE(error.find("version"), std::string::npos);
    auto cut = good;
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(read_dro(cut, back, error));
    auto bad_code = good;
    bad_code[26 + good[0x19]] = 0x60;  // the first pair's code: beyond the map
    EXPECT_FALSE(read_dro(bad_code, back, error));
    EXPECT_FALSE(read_dro(std::vector<uint8_t>{'D', 'B'}, back, error));
}

TEST(Vgm, HeaderCommandsAndWaits)
{
    Capture c;
    c.writes = {{0, 0x01, 0x20}, {kTicksPerSecond, 0xA0, 0x44}, {kTicksPerSecond + kTicksPerSecond / 60, 0xB0, 0x32}};
    c.end = kTicksPerSecond + kTicksPerSecond / 60 + scale_rounded(5, kTicksPerSecond, 44100);
    const auto f = write_vgm(c);
    ASSERT_GE(f.size(), 0x100u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "Vgm ");
    EXPECT_EQ(get_u32(f, 0x04), f.size() - 4);
    EXPECT_EQ(get_u32(f, 0x08), 0x171u);
    EXPECT_EQ(get_u32(f, 0x18), 44100u + 735u + 5u);
    EXPECT_EQ(get_u32(f, 0x1C), 0u);
    EXPECT_EQ(get_u32(f, 0x34), 0xCCu);
    EXPECT_EQ(get_u32(f, 0x50), 3579545u);
    const std::vector<uint8_t> data(f.begin() + 0x100, f.end());
    const std::vector<uint8_t> expected = {0x5A, 0x01, 0x20, 0x61, 0x44, 0xAC, 0x5A, 0xA0, 0x44,
                                           0x62, 0x5A, 0xB0, 0x32, 0x74, 0x66};
    EXPECT_EQ(data, expected);
    Capture back;
    std::string error;
    ASSERT_TRUE(read_vgm(f, back, error)) << error;
    ASSERT_EQ(back.writes.size(), 3u);
    EXPECT_EQ(back.writes[1].time, kTicksPerSecond);
    EXPECT_EQ(back.writes[2].reg, 0xB0);
}

// Writes one chip sample apart: every wait is 0 or 1 VGM sample, and the
// position after the waits is the write's time rounded, never the sum of
// rounded gaps.
TEST(Vgm, WaitsKeepTheRunningErrorBelowOneSample)
{
    Capture c;
    for (uint64_t k = 0; k < 5000; ++k)
        c.writes.push_back({k * 72 * 7, 0x40, uint8_t(k)});
    c.end = c.writes.back().time;
    const auto f = write_vgm(c);
    size_t at = 0x100;
    uint64_t position = 0;
    size_t write = 0;
    while (f[at] != 0x66) {
        const uint8_t cmd = f[at];
        if (cmd == 0x5A) {
            const double exact = double(c.writes[write].time) * 44100.0 / 3579545.0;
            ASSERT_LT(std::abs(double(position) - exact), 0.5 + 1e-9) << write;
            ++write;
            at += 3;
        } else if (cmd >= 0x70 && cmd <= 0x7F) {
            position += cmd - 0x6F;
            at += 1;
        } else if (cmd == 0x61) {
            position += get_u16(f, at + 1);
            at += 3;
        } else {
            FAIL() << "unexpected command " << int(cmd);
        }
    }
    EXPECT_EQ(write, c.writes.size());
}

TEST(TextLog, WritesIndexRegisterValueAndReadsBack)
{
    Capture c;
    c.writes = {{0, 0x01, 0x20}, {1, 0xA0, 0x44}, {72, 0xB0, 0x32}, {73, 0xBD, 0x0F}};
    const auto text = write_text_log(c);
    EXPECT_EQ(std::string(text.begin(), text.end()), "0 01 20\n1 A0 44\n1 B0 32\n2 BD 0F\n");
    Capture back;
    std::string error;
    ASSERT_TRUE(read_text_log(text, back, error)) << error;
    ASSERT_EQ(back.writes.size(), 4u);
    EXPECT_EQ(back.writes[3].time, 2 * kTicksPerSample);

    const struct {
        const char* text;
        const char* message;
    } bad[] = {{"0 01 20\n5 A0\n", "line 2"}, {"5 01 20\n4 A0 44\n", "goes back"}, {"x 01 20\n", "line 1"},
               {"0 1FF 20\n", "line 1"}, {"0 01 20 7\n", "line 1"}};
    for (const auto& b : bad) {
        const std::string s = b.text;
        EXPECT_FALSE(read_text_log(std::vector<uint8_t>(s.begin(), s.end()), back, error)) << b.text;
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
    const std::string comments = "# a comment\n\n3 20 01\n";
    ASSERT_TRUE(read_text_log(std::vector<uint8_t>(comments.begin(), comments.end()), back, error));
    EXPECT_EQ(back.writes.size(), 1u);
    const std::string cr_only = "0 01 20\r1 A0 44\r\n2 BD 0F\r";  // lines ending with CR, CR LF
    ASSERT_TRUE(read_text_log(std::vector<uint8_t>(cr_only.begin(), cr_only.end()), back, error)) << error;
    EXPECT_EQ(back.writes.size(), 3u);
}

// A write of index N lands just before sample N: the tone keyed at index
// 1000 is silent up to sample 1000 and sounds from the next one on (the

// The capture files as sdtool render writes them, while the render goes on:
// to a file, and to a FIFO (made whole in a temporary file first when the
// header is finished at the end), byte for byte what the same writer makes
// in memory. The capture is longer than the output's buffers and its last
// new register comes at the end, so the DRO file's pairs move behind a code
// map that grew late, with their delay codes put in.
TEST(CaptureFiles, StreamedToAFileOrAFifoAsInMemory)
{
    Capture c;
    for (uint32_t i = 0; i < 60000; ++i)
        c.writes.push_back({Ticks(i) * 400 + (i % 7) * 90, uint8_t(0x40 + i % 6), uint8_t(i)});
    c.writes.push_back({Ticks(60000) * 400, 0xBD, 0x20});
    c.end = Ticks(60000) * 400 + kTicksPerSecond;
    using Access = tools::StreamedOutput::Access;
    const struct {
        const char* name;
        Access access;
        std::vector<uint8_t> (*whole)(const Capture&);
        std::unique_ptr<CaptureWriter> (*make)(tools::ByteStore&);
    } formats[] = {{"dro", Access::rewritable, write_dro, make_capture_writer<DroWriter>},
                   {"vgm", Access::rewritable, write_vgm, make_capture_writer<VgmWriter>},
                   {"log", Access::append_only, write_text_log, make_capture_writer<TextLogWriter>}};
    const auto dir = temp_dir();
    for (const auto& f : formats) {
        const std::vector<uint8_t> expected = f.whole(c);
        ASSERT_GT(expected.size(), 100000u) << f.name;
        for (bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (fifo ? " to a FIFO" : " to a file"));
            const std::string path = (dir / (std::string(fifo ? "fifo." : "file.") + f.name)).string();
            std::vector<uint8_t> got;
            std::thread reader;
            if (fifo) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                reader = std::thread([&] {
                    std::FILE* in = std::fopen(path.c_str(), "rb");
                    for (int ch; in && (ch = std::fgetc(in)) != EOF;)
                        got.push_back(uint8_t(ch));
                    if (in)
                        std::fclose(in);
                });
            }
            std::string error;
            tools::StreamedOutput out;
            ASSERT_TRUE(out.open(path, f.access, error)) << error;
            const auto writer = f.make(out);
            for (const auto& w : c.writes)
                writer->add(w);
            writer->finish(c.end);
            ASSERT_TRUE(out.commit(error)) << error;
            if (fifo)
                reader.join();
            else
                ASSERT_TRUE(tools::read_whole_file(path, got, error)) << error;
            EXPECT_TRUE(got == expected) << got.size() << " bytes, not " << expected.size();
        }
    }
    std::filesystem::remove_all(dir);
}

// key-on sample still shows the silent envelope).
TEST(ChipTimeline, WritesLandBeforeTheirSample)
{
    Capture c = tone_capture();
    c.writes[6].time = 1000 * kTicksPerSample;
    c.writes[7].time = 1000 * kTicksPerSample - 71;  // index 1000 too
    const auto out = render_all(c);
    ASSERT_EQ(out.size(), sample_index(c.end));
    for (size_t i = 0; i <= 1000; ++i)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_NE(out[1001] | out[1002], 0);
}

TEST(SoundFile, WavReadsBackAsTheChipsOutput)
{
    const auto dir = temp_dir();
    const Capture c = tone_capture();
    const auto chip = render_all(c);
    for (bool raw : {true, false}) {
        const auto path = (dir / (raw ? "raw.wav" : "dac.wav")).string();
        SoundFileWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path, SoundFileOptions{raw, 0}, error)) << error;
        render_capture(c, w.sink());
        ASSERT_TRUE(w.finish(error)) << error;
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(info.samplerate, 49716);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        std::vector<int16_t> back(size_t(info.frames));
        sf_read_short(f, back.data(), info.frames);
        sf_close(f);
        ASSERT_EQ(back.size(), chip.size());
        for (size_t i = 0; i < chip.size(); ++i)
            ASSERT_EQ(back[i], raw ? chip[i] : opl2::dac_shape(chip[i])) << i;
    }
    std::filesystem::remove_all(dir);
}

TEST(SoundFile, ResampledFlacHasTheChosenRateAndLength)
{
    const auto dir = temp_dir();
    const auto path = (dir / "tone.flac").string();
    SoundFileWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, SoundFileOptions{false, 44100}, error)) << error;
    render_capture(tone_capture(), w.sink());
    ASSERT_TRUE(w.finish(error)) << error;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    sf_close(f);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    EXPECT_NEAR(double(info.frames), 0.3 * 44100, 50);
    std::filesystem::remove_all(dir);
}

TEST(SoundFile, NoHalfWrittenFile)
{
    const auto dir = temp_dir();
    const auto path = (dir / "left.wav").string();
    {
        SoundFileWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path, SoundFileOptions{}, error));
        render_capture(tone_capture(), w.sink());
        // Destroyed without finish(): nothing stays behind.
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    SoundFileWriter w;
    std::string error;
    EXPECT_FALSE(w.open((dir / "x.mp3").string(), SoundFileOptions{}, error));
    EXPECT_FALSE(w.open((dir / "x.wav").string(), SoundFileOptions{true, 44100}, error));
    EXPECT_FALSE(tools::write_file_atomically((dir / "no" / "such.dro").string(), std::vector<uint8_t>{1, 2}, error));
    std::filesystem::remove_all(dir);
}

// Piece 1 through the simulated PC: the driver finds the card (the timer
// test passes, so music follows), and the capture of the run, rendered
// again from its text log, gives the very same samples.
TEST(MachineRender, PieceOneThroughTheSimulatedPc)
{
    MachineRenderOptions options;
    options.song = 1;
    options.seconds = 3;
    host::GameScript script;
    std::string error;
    ASSERT_TRUE(build_render_script(options, script, error)) << error;
    std::vector<int16_t> out;
    EmulatedCard card([&](const int16_t* s, size_t n) { out.insert(out.end(), s, s + n); });
    Capture capture;
    capture.end = host::from_seconds(3);
    render_machine(script, card, [&](const RegisterWrite& w) { capture.writes.push_back(w); });
    EXPECT_EQ(out.size(), sample_index(capture.end));
    const auto& writes = capture.writes;
    ASSERT_GT(writes.size(), 100u);
    // The detection sequence comes first.
    EXPECT_EQ(writes[0].reg, 0x04);
    EXPECT_EQ(writes[0].value, 0x60);
    int loud = 0;
    for (int16_t s : out)
        loud = std::max(loud, std::abs(int(s)));
    EXPECT_GT(loud, 2000);

    Capture again;
    ASSERT_TRUE(read_text_log(write_text_log(capture), again, error)) << error;
    again.end = capture.end;
    EXPECT_EQ(render_all(again), out);
}

TEST(MachineRender, ScriptOptionsAreChecked)
{
    MachineRenderOptions options;
    options.script_path = "/nonexistent/script.txt";
    host::GameScript script;
    std::string error;
    EXPECT_FALSE(build_render_script(options, script, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    options = MachineRenderOptions{};
    options.song = 1;
    options.music_file = "/tmp/a_name_too_long_for_dos.mus";
    EXPECT_FALSE(build_render_script(options, script, error));
}

// The digitized-sound trick through the whole simulated PC: sounddrv's
// sample player freezes voice 0's phase and writes one total level per
// sample byte; the card's output then holds one constant per byte value,
// 0.75 dB per level step: bytes 0x80, 0xC0, 0x00 and 0x7F give levels 0, 8,
// 16 and 31 (0, 6, 12 and 23.25 dB down).
TEST(MachineRender, SamplePlaybackLevelsFollowTheBytes)
{
    const auto dir = temp_dir();
    std::vector<uint8_t> bytes;
    for (uint8_t b : {0x80, 0xC0, 0x00, 0x7F})
        bytes.insert(bytes.end(), 400, b);
    std::string error;
    ASSERT_TRUE(tools::write_file_atomically((dir / "SAMP.RAW").string(), bytes, error)) << error;
    const std::string script = "at 0 exec sounddrv\nat 0.1 int33 C004 data=SAMP.RAW dx=170\nuntil 0.4\n";
    ASSERT_TRUE(tools::write_file_atomically((dir / "play.txt").string(), std::vector<uint8_t>(script.begin(), script.end()), error));

    MachineRenderOptions options;
    options.script_path = (dir / "play.txt").string();
    host::GameScript run;
    ASSERT_TRUE(build_render_script(options, run, error)) << error;
    std::vector<int16_t> out;
    EmulatedCard card([&](const int16_t* s, size_t n) { out.insert(out.end(), s, s + n); });
    render_machine(run, card);

    // The plateaus: runs of one value longer than 2,000 samples (400 bytes
    // at 7,018.7 Hz are 2,833 samples).
    std::vector<int> plateaus;
    size_t start = 0;
    for (size_t i = 1; i <= out.size(); ++i) {
        if (i == out.size() || out[i] != out[start]) {
            if (i - start > 2000 && out[start] != 0)
                plateaus.push_back(out[start]);
            start = i;
        }
    }
    ASSERT_EQ(plateaus.size(), 4u);
    const double loudest = plateaus[0];
    EXPECT_GT(loudest, 3800);
    const double expected_db[] = {0, 6.0, 12.0, 23.25};
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(-20 * std::log10(plateaus[k] / loudest), expected_db[k], 0.3) << k;
    std::filesystem::remove_all(dir);
}
