#include "platform/host/recording_card.h"

namespace host {
namespace {
constexpr uint8_t kTimerControl = 0x04;
}  // namespace

void RecordingCard::run_timers(SimTime t)
{
    const uint64_t target = opl2::samples_by_clock(t);
    if (target > timer_samples_) {
        timers_.advance(target - timer_samples_);
        timer_samples_ = target;
    }
}

void RecordingCard::write_port(SimTime t, uint16_t port, uint8_t value)
{
    run_timers(t);
    if (port == kOplIndexPort) {
        selected_ = value;
        return;
    }
    writes_.push_back({t, selected_, value});
    if (selected_ >= 0x02 && selected_ <= kTimerControl)
        timers_.write(selected_, value);
    // A flag reset leaves the masks and the timers alone.
    if (selected_ != kTimerControl || !(value & 0x80))
        regs_[selected_] = value;
}

uint8_t RecordingCard::read_port(SimTime t, uint16_t port)
{
    if (port != kOplIndexPort)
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
