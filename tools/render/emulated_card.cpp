#include "tools/render/emulated_card.h"

namespace render {

void EmulatedCard::note_time(host::SimTime t)
{
    if (progress_ && t >= next_progress_) {
        progress_(t);
        next_progress_ = t + host::kMasterHz / 20;
    }
}

void EmulatedCard::write_port(host::SimTime t, uint16_t port, uint8_t value)
{
    note_time(t);
    if (port == opl2::kIndexPort) {
        selected_ = value;
        return;
    }
    if (port != opl2::kDataPort)
        return;
    timeline_.write(t, selected_, value);
}

uint8_t EmulatedCard::read_port(host::SimTime t, uint16_t port)
{
    note_time(t);
    // The data port reads as an empty bus.
    if (port != opl2::kIndexPort)
        return 0xFF;
    return timeline_.read_status(t);
}

void EmulatedCard::power_on()
{
    // Power-on is the start of the render: the machine's time starts at 0.
    timeline_.reset();
    selected_ = 0;
    next_progress_ = 0;
}

void EmulatedCard::finish(host::SimTime end)
{
    timeline_.advance_to(end);
    if (progress_)
        progress_(end);
}

}  // namespace render
