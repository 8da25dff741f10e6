/*
 * Turns callbacks from the simulated PC into lines of text on a stream. Starting takes the present
 * vectors, clock and BIOS call count as baselines and registers four callbacks. Interrupts and
 * end-of-interrupts feed counters that are printed and cleared at the end of each simulated
 * second, while divisor loads and changes of the two watched vectors are printed at once.
 * Finishing prints the seconds still due before the observer is removed. The memory listing
 * depends on none of this and needs no start.
 */
#include "tools/script/machine_view.h"

#include <cstdio>

#include "driver/services/function_table.h"
#include "driver/services/resident.h"
#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/pc_machine.h"
#include "platform/host/previous_owners.h"
#include "platform/pc_ports.h"
#include "tools/script/seconds_format.h"

namespace host {
namespace {

const char* handler_name(platform::FarPtr p)
{
    if (p == kBiosClockAddress)
        return "bios-clock";
    if (p == kMouseDriverAddress)
        return "mouse-driver";
    platform::Entry entry;
    if (!bound_entry_at(p, entry))
        return "other";
    switch (entry) {
    case platform::Entry::music_timer:
        return "music-handler";
    case platform::Entry::sample_timer:
        return "sample-handler";
    default:
        return "driver-entry";
    }
}

const char* owner_name(uint16_t owner)
{
    if (owner == 0)
        return "free";
    if (owner == shell_psp())
        return "shell";
    // Once the block is released own_psp no longer counts, and a block with that owner is listed
    // as "program".
    if (owner == resident.own_psp && !resident.block_released)
        return "sounddrv";
    return "program";
}

}  // namespace

void MachineView::start()
{
    timer_vector_ = platform::read_vector_table(pc::kTimerVector);
    driver_vector_ = platform::read_vector_table(kDriverInterrupt);
    second_end_ = now() + kMasterHz;
    interrupts_ = eois_ = 0;
    bios_calls_at_second_start_ = bios_clock_calls();
    watching_ = true;
    MachineObserver observer;
    observer.interrupt = [this](SimTime t) {
        // Finished seconds are closed before counting, so an interrupt at exactly second_end_
        // belongs to the next second.
        complete_seconds(t);
        ++interrupts_;
    };
    observer.end_of_interrupt = [this](SimTime t, platform::FarPtr sender) {
        complete_seconds(t);
        if (sender != kBiosClockAddress)
            ++eois_;
    };
    observer.timer_programmed = [this](SimTime t, uint32_t divisor) {
        out_ << format_seconds(t) << " pit " << divisor << '\n';
    };
    observer.vector_written = [this](SimTime t, uint8_t vector, platform::FarPtr handler) {
        vector_written(t, vector, handler);
    };
    set_machine_observer(std::move(observer));
}

void MachineView::finish(SimTime t)
{
    if (watching_)
        complete_seconds(t);
    stop();
}

void MachineView::stop()
{
    // A view that is not watching must leave the observer alone, since the destructor comes here
    // too and another observer may be set by then.
    if (!watching_)
        return;
    watching_ = false;
    set_machine_observer({});
}

void MachineView::vector_written(SimTime t, uint8_t vector, platform::FarPtr handler)
{
    platform::FarPtr* seen = vector == pc::kTimerVector ? &timer_vector_
                             : vector == kDriverInterrupt ? &driver_vector_
                                                          : nullptr;
    if (!seen || *seen == handler)
        return;
    *seen = handler;
    char buf[64];
    std::snprintf(buf, sizeof buf, " int%02x %04X:%04X %s\n", vector, handler.segment, handler.offset,
                  handler_name(handler));
    out_ << format_seconds(t) << buf;
}

// Every interrupt comes through here before its handlers run, so the counts
// of a second hold exactly what happened before its end.
void MachineView::complete_seconds(SimTime t)
{
    // Idle seconds get their lines too: if the first second ends at 1 s and t is 3.5 s, lines for
    // 1, 2 and 3 s appear. The counts all go to the first, and the other two show zeros.
    while (t >= second_end_) {
        const uint64_t bios_calls = bios_clock_calls();
        out_ << format_seconds(second_end_) << " second interrupts=" << interrupts_ << " eoi=" << eois_
             << " bios=" << (bios_calls - bios_calls_at_second_start_) << " ticks=" << bios_ticks() << '\n';
        bios_calls_at_second_start_ = bios_calls;
        interrupts_ = eois_ = 0;
        second_end_ += kMasterHz;
    }
}

void MachineView::show_memory(SimTime t) const
{
    for (const MemoryBlock& b : arena().blocks()) {
        char buf[80];
        std::snprintf(buf, sizeof buf, " memory %04X paragraphs=%u owner=%04X %s\n", b.segment, b.paragraphs, b.owner,
                      owner_name(b.owner));
        out_ << format_seconds(t) << buf;
    }
}

}  // namespace host
