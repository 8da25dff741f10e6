// How loud each part of a piece is on its own: the capture replayed through
// a fresh chip with only that part's key bits let through, the output
// A-weighted, and its power averaged over the 50 ms blocks in which the part
// sounds (a note of the voice held in the block; for the drums, the quarter
// second after each hit).
#pragma once

#include <vector>

#include "tools/render/capture.h"
#include "tools/render/played_notes.h"

namespace render {

constexpr int kDrumPart = kVoices;  // parts 0..8 are the voices, 9 the drums
constexpr int kWholeMix = kVoices + 1;  // everything together, over every block
constexpr double kLevelBlockSeconds = 0.05;
constexpr double kDrumSoundSeconds = 0.25;

struct PartLevel {
    int part = 0;
    double dbfs = 0;      // A-weighted power, dB relative to a full-scale sine's
    double relative = 0;  // dB relative to the loudest part
};

// The parts that play between `from` and `to` (seconds), loudest first.
std::vector<PartLevel> measure_part_levels(const Capture& capture, const PlayedMusic& music, double from, double to);

// The A-weighted power of one part (or kWholeMix) over the blocks marked in
// `sounds`, 50 ms each from `from`, in dB relative to a full-scale sine's.
double part_power_db(const Capture& capture, int part, double from, const std::vector<bool>& sounds);

// The A-weighting filter (IEC 61672) at the chip's rate, 0 dB at 1 kHz.
class AWeighting {
public:
    AWeighting();
    double filter(double x);
    // Its gain in dB at `hz` (for checks).
    double gain_db(double hz) const;

private:
    struct Section {
        double b0, b1, a1, x1 = 0, y1 = 0;
    };
    std::vector<Section> sections_;
    double scale_ = 1;
};

}  // namespace render
