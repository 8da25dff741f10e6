// Our OPL2 emulator on a time line of master-clock ticks: register writes
// arrive with the tick at which they happened, and the chip is run up to
// each one first, so every write lands before the sample it belongs to
// (sample ceil(t / 72)). The samples go to a sink as they are made.
#pragma once

#include <functional>

#include "opl2/opl2_chip.h"
#include "tools/render/capture.h"

namespace render {

// The chip's exact 16-bit sum at 49,716 Hz, in pieces.
using SampleSink = std::function<void(const int16_t* samples, size_t n)>;

class ChipTimeline {
public:
    explicit ChipTimeline(SampleSink sink) : sink_(std::move(sink)) {}

    void reset();
    // Makes every sample before the one a write at tick t lands before.
    void advance_to(Ticks t);
    void write(Ticks t, uint8_t reg, uint8_t value);
    uint8_t read_status(Ticks t);

    uint64_t samples() const { return chip_.samples_generated(); }
    opl2::Chip& chip() { return chip_; }

private:
    opl2::Chip chip_;
    SampleSink sink_;
    int16_t buffer_[4096];
};

// Renders a capture from its start to its end through a fresh chip.
void render_capture(const Capture& capture, const SampleSink& sink);

}  // namespace render
