// The built-in OPL2 card: it keeps the 256 register values and answers the
// status port from the same timers the OPL2 emulator runs
// (opl2/opl2_timers.h), clocked as a chip powered on with the machine, so
// that a test sees the status a render hears. The writes it received are
// in the bus's record (register_write_watch.h).
#pragma once

#include <array>
#include <cstdint>

#include "chip/timed_register_write.h"
#include "opl2/opl2_timers.h"
#include "platform/host/opl_device.h"

namespace host {

class RecordingCard final : public OplDevice {
public:
    void write_port(SimTime t, uint16_t port, uint8_t value) override;
    uint8_t read_port(SimTime t, uint16_t port) override;
    void power_on() override;

    uint8_t reg(uint8_t index) const { return regs_[index]; }

private:
    void run_timers(SimTime t);

    std::array<uint8_t, 256> regs_{};
    uint8_t selected_ = 0;
    opl2::Timers timers_;
    uint64_t timer_samples_ = 0;  // the chip's samples the timers have run
};

RecordingCard& recording_card();

}  // namespace host
