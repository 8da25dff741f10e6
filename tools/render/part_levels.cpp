/*
 * Rates parts by loudness from a capture of register writes. For each part, measure_part_levels
 * marks the time blocks in which its notes or drum hits fall, then part_power_db replays the
 * capture with the other parts' key bits cleared. The samples pass through a new A-weighting
 * filter into one power sum per block, and the marked blocks are averaged. Each part costs a full
 * replay from the first write, so the chip's state at `from` is the one the capture built up. The
 * list is sorted before the relative levels are taken from its head.
 */
#include "tools/render/part_levels.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "chip/opl2_register_map.h"
#include "tools/render/chip_timeline.h"

namespace render {
namespace {

constexpr double kChipHz = double(kTicksPerSecond) / double(kTicksPerSample);
constexpr double kPi = 3.14159265358979323846;

// Whether a key bit of voice v reaches the chip when `part` plays alone.
bool keys_reach(int part, int voice, bool rhythm)
{
    if (part == kWholeMix)
        return true;
    // In rhythm mode voices 6 to 8 belong to the drum part, so part 7 then gets no key bits at
    // all, while part 9 gets those of all three.
    const bool drum_voice = rhythm && voice >= 6;
    return part == kDrumPart ? drum_voice : voice == part && !drum_voice;
}

}  // namespace

AWeighting::AWeighting()
{
    // s^4 / ((s + w1)^2 (s + w2) (s + w3) (s + w4)^2): four high-pass and two
    // low-pass first-order sections, each by the bilinear transform with its
    // corner prewarped.
    const double k = 2 * kChipHz;
    // The high-pass coefficients b0 and b1 cancel, so a constant input gives zero; the low-pass
    // ones give it a gain of exactly 1.
    const auto section = [&](double corner_hz, bool high_pass) {
        const double w = k * std::tan(kPi * corner_hz / kChipHz);
        const double d = k + w;
        Section s{high_pass ? k / d : w / d, high_pass ? -k / d : w / d, (w - k) / d};
        sections_.push_back(s);
    };
    for (double hz : {20.598997, 20.598997, 107.65265, 737.86223})
        section(hz, true);
    for (int i = 0; i < 2; ++i)
        section(12194.217, false);
    // scale_ is still 1 here, so gain_db returns the bare gain of the sections. This has to follow
    // the last push_back, or the 0 dB point would be wrong.
    scale_ = std::pow(10.0, -gain_db(1000.0) / 20.0);
}

double AWeighting::gain_db(double hz) const
{
    // Evaluates the transfer function directly and leaves x1 and y1 alone, so it does not disturb
    // a running filter.
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * hz / kChipHz);  // z^-1
    std::complex<double> h = scale_;
    for (const Section& s : sections_)
        h *= (s.b0 + s.b1 * z1) / (1.0 + s.a1 * z1);
    return 20.0 * std::log10(std::abs(h));
}

double AWeighting::filter(double x)
{
    double v = x * scale_;
    for (Section& s : sections_) {
        // The output of one section is the input of the next, and each keeps its last input and
        // output. Samples must therefore arrive in order, without gaps.
        const double y = s.b0 * v + s.b1 * s.x1 - s.a1 * s.y1;
        s.x1 = v;
        s.y1 = y;
        v = y;
    }
    return v;
}

double part_power_db(const Capture& capture, int part, double from, const std::vector<bool>& sounds)
{
    // Truncated to whole samples: 0.05 s at about 49716 Hz is 2485.
    const size_t block_samples = size_t(kLevelBlockSeconds * kChipHz);
    const size_t blocks = sounds.size();
    const uint64_t first_sample = uint64_t(from * kChipHz);
    AWeighting weighting;
    std::vector<double> power(blocks, 0.0);
    uint64_t sample = 0;
    ChipTimeline chip([&](const int16_t* samples, size_t n) {
        for (size_t i = 0; i < n; ++i, ++sample) {
            // Samples before `from` are filtered too and only then dropped, so the filter has
            // settled when the first block begins.
            const double y = weighting.filter(samples[i]);
            if (sample < first_sample)
                continue;
            const size_t k = size_t((sample - first_sample) / block_samples);
            if (k < blocks)
                power[k] += y * y;
        }
    });
    bool rhythm = false;
    const Ticks end = Ticks((from + double(blocks) * kLevelBlockSeconds) * double(kTicksPerSecond));
    for (const RegisterWrite& w : capture.writes) {
        // Stopping here relies on the writes being in time order. advance_to below then produces
        // the samples up to the end.
        if (w.time > end)
            break;
        uint8_t value = w.value;
        if (w.reg == opl2::kRhythmRegister) {
            // Taken from the captured value before any masking, because the key writes that follow
            // are judged by the mode the music set.
            rhythm = value & opl2::kRhythmMode;
            if (part != kDrumPart && part != kWholeMix)
                value &= static_cast<uint8_t>(~opl2::kDrumKeys);
        } else if (w.reg >= opl2::kKeyBlock && w.reg < opl2::kKeyBlock + kVoices &&
                   !keys_reach(part, w.reg - opl2::kKeyBlock, rhythm)) {
            // Only the key bit goes; the pitch bits in the same register, and writes to other
            // registers, still reach the chip.
            value &= static_cast<uint8_t>(~opl2::kKeyOn);
        }
        chip.write(w.time, w.reg, value);
    }
    chip.advance_to(end);

    double sum = 0;
    size_t counted = 0;
    for (size_t k = 0; k < blocks; ++k)
        if (sounds[k]) {
            sum += power[k] / double(block_samples);
            ++counted;
        }
    // A full-scale sine has mean power 32768^2 / 2.
    const double mean = counted ? sum / double(counted) : 0.0;
    // The floor keeps the logarithm finite: silence, or no marked block, gives about -207 dB.
    return 10.0 * std::log10(std::max(mean, 1e-12) / (32768.0 * 32768.0 / 2));
}

std::vector<PartLevel> measure_part_levels(const Capture& capture, const PlayedMusic& music, double from, double to)
{
    // A partial block at the end is left out: 1.12 s gives 22 blocks. An empty or reversed range
    // gives none, and so an empty result.
    const size_t blocks = to > from ? size_t((to - from) / kLevelBlockSeconds) : 0;
    std::vector<PartLevel> levels;
    for (int part = 0; part <= kDrumPart; ++part) {
        // The blocks in which the part sounds.
        std::vector<bool> sounds(blocks, false);
        const auto mark = [&](double start, double end) {
            const double a = std::max(start, from), b = std::min(end, to);
            // Steps of half a block cannot jump over a block between one step and the next.
            for (double t = a; t < b; t += kLevelBlockSeconds / 2) {
                const size_t k = size_t((t - from) / kLevelBlockSeconds);
                if (k < blocks)
                    sounds[k] = true;
            }
        };
        for (const PlayedNote& n : music.notes)
            if (n.voice == part)
                mark(n.start, n.end);
        if (part == kDrumPart)
            for (const DrumHit& h : music.hits)
                mark(h.time, h.time + kDrumSoundSeconds);
        // A part without a marked block is left out of the list, which also saves its replay.
        if (std::find(sounds.begin(), sounds.end(), true) == sounds.end())
            continue;
        levels.push_back({part, part_power_db(capture, part, from, sounds), 0});
    }
    std::sort(levels.begin(), levels.end(), [](const PartLevel& a, const PartLevel& b) { return a.dbfs > b.dbfs; });
    // After the sort the front is the loudest, so it gets 0 and the others 0 or less. With no
    // levels the body does not run and front() is not touched.
    for (PartLevel& l : levels)
        l.relative = l.dbfs - levels.front().dbfs;
    return levels;
}

}  // namespace render
