// The built-in OPL2 card: it keeps the 256 register values, records every
// data write with its time, and answers the status port from the same
// timers the OPL2 emulator runs (opl2/opl2_timers.h), clocked as a chip
// powered on with the machine: a test sees the status a render hears.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "opl2/opl2_clock.h"
#include "opl2/opl2_timers.h"
#include "platform/host/opl_device.h"

namespace host {

struct TimedRegisterWrite {
    SimTime time;
    uint8_t reg;
    uint8_t value;
    friend bool operator==(const TimedRegisterWrite&, const TimedRegisterWrite&) = default;
};

class RecordingCard final : public OplDevice {
public:
    void write_port(SimTime t, uint16_t port, uint8_t value) override;
    uint8_t read_port(SimTime t, uint16_t port) override;
    void power_on() override;

    uint8_t reg(uint8_t index) const { return regs_[index]; }
    const std::vector<TimedRegisterWrite>& writes() const { return writes_; }

private:
    void run_timers(SimTime t);

    std::array<uint8_t, 256> regs_{};
    uint8_t selected_ = 0;
    opl2::Timers timers_;
    uint64_t timer_samples_ = 0;  // the chip's samples the timers have run
    std::vector<TimedRegisterWrite> writes_;
};

RecordingCard& recording_card();

}  // namespace host
