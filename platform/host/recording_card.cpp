#include "platform/host/recording_card.h"

namespace host {
namespace {
using opl2::kTimerControl;
}  // namespace

void RecordingCard::run_timers(SimTime t)
{
    const uint64_t target = opl2::samples_by_tick(t);
    if (target > timer_samples_) {
        timers_.advance(target - timer_samples_);
        timer_samples_ = target;
    }
}

void RecordingCard::write_port(SimTime t, uint16_t port, uint8_t value)
{
    run_timers(t);
    if (port == opl2::kIndexPort) {
        selected_ = value;
        return;
    }
    if (selected_ >= opl2::kTimer1Count && selected_ <= kTimerControl)
        timers_.write(selected_, value);
    // A flag reset leaves the masks and the timers alone.
    if (selected_ != kTimerControl || !(value & opl2::kResetFlags))
        regs_[selected_] = value;
}

uint8_t RecordingCard::read_port(SimTime t, uint16_t port)
{
    if (port != opl2::kIndexPort)
        return 0xFF;
    run_timers(t);
    return timers_.status();
}

void RecordingCard::power_on() { *this = RecordingCard{}; }

RecordingCard& recording_card()
{
    static RecordingCard card;
    return card;
}

namespace {
OplDevice* g_device = nullptr;
}

void set_opl_device(OplDevice* device) { g_device = device; }

OplDevice& opl_device() { return g_device ? *g_device : recording_card(); }

}  // namespace host
