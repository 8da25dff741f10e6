#include "platform/host/recording_card.h"

namespace host {
namespace {
using opl2::kTimerControl;
constexpr SimTime kMicrosecondsPerStep[2] = {80, 320};
constexpr uint8_t kMaskBit[2] = {opl2::kMaskTimer1, opl2::kMaskTimer2};
constexpr uint8_t kFlagBit[2] = {opl2::kStatusTimer1, opl2::kStatusTimer2};
constexpr uint8_t kStartBit[2] = {opl2::kStartTimer1, opl2::kStartTimer2};
}  // namespace

SimTime RecordingCard::period(int which) const
{
    const SimTime steps = 256 - regs_[opl2::kTimer1Count + which];
    return steps * kMicrosecondsPerStep[which] * kMasterHz / 1000000;
}

void RecordingCard::update_timers(SimTime t)
{
    for (int i = 0; i < 2; ++i) {
        Timer& timer = timers_[i];
        if (!timer.running || t < timer.next_overflow)
            continue;
        if (!(regs_[kTimerControl] & kMaskBit[i]))
            timer.flag = true;
        const SimTime p = period(i);
        timer.next_overflow += p * ((t - timer.next_overflow) / p + 1);
    }
}

void RecordingCard::start(Timer& timer, int which, SimTime t)
{
    timer.running = true;
    timer.next_overflow = t + period(which);
}

void RecordingCard::write_port(SimTime t, uint16_t port, uint8_t value)
{
    update_timers(t);
    if (port == opl2::kIndexPort) {
        selected_ = value;
        return;
    }
    if (selected_ == kTimerControl && (value & opl2::kResetFlags)) {
        timers_[0].flag = timers_[1].flag = false;
        return;  // the flag reset leaves the masks and the timers alone
    }
    regs_[selected_] = value;
    if (selected_ == kTimerControl) {
        for (int i = 0; i < 2; ++i) {
            const bool run = value & kStartBit[i];
            if (run && !timers_[i].running)
                start(timers_[i], i, t);
            timers_[i].running = run;
        }
    }
}

uint8_t RecordingCard::read_port(SimTime t, uint16_t port)
{
    if (port != opl2::kIndexPort)
        return 0xFF;
    update_timers(t);
    uint8_t status = 0x06;
    for (int i = 0; i < 2; ++i) {
        if (timers_[i].flag)
            status |= kFlagBit[i] | opl2::kStatusAnyFlag;
    }
    return status;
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
