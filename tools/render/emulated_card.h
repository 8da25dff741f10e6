// The simulated PC's OPL2 card, played by our emulator: every index and
// data write on ports 0x388/0x389 reaches the chip at the simulated time it
// happened, and every status read sees the chip's timers as of that time.
// The chip's output goes to a sink.
#pragma once

#include <functional>

#include "platform/host/opl_device.h"
#include "tools/render/chip_timeline.h"

namespace render {

class EmulatedCard final : public host::OplDevice {
public:
    explicit EmulatedCard(SampleSink sink) : timeline_(std::move(sink)) {}

    void write_port(host::SimTime t, uint16_t port, uint8_t value) override;
    uint8_t read_port(host::SimTime t, uint16_t port) override;
    void power_on() override;

    // Runs the chip up to the end of the render.
    void finish(host::SimTime end);

    uint64_t samples() const { return timeline_.samples(); }

    // Called with the simulated time now and then (about every 50 ms of
    // simulated time that passes at the card).
    void set_progress(std::function<void(host::SimTime)> progress) { progress_ = std::move(progress); }

private:
    void note_time(host::SimTime t);

    ChipTimeline timeline_;
    uint8_t selected_ = 0;
    std::function<void(host::SimTime)> progress_;
    host::SimTime next_progress_ = 0;
};

}  // namespace render
