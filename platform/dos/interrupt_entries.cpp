// Binding the driver's interrupt routines to the assembly entry stubs, and
// issuing software interrupts.
#include "platform/dos/interrupt_entries.h"

platform::InterruptRoutine dos_bound_routines[static_cast<unsigned>(platform::Entry::count)] = {};

namespace platform {

namespace {

using EntryStub = void (*)();

constexpr EntryStub kEntryStubs[static_cast<unsigned>(Entry::count)] = {
    entry_music_timer, entry_sample_timer, entry_driver_call};

uint16_t code_segment()
{
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

}  // namespace

FarPtr bind_entry(Entry entry, InterruptRoutine routine)
{
    unsigned index = static_cast<unsigned>(entry);
    dos_bound_routines[index] = routine;
    return FarPtr{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(kEntryStubs[index])), code_segment()};
}

void software_interrupt(uint8_t vector, Registers& regs) { dos_software_interrupt(vector, &regs); }

}  // namespace platform

// An entry whose routine was never bound returns from the interrupt at
// once, with every register unchanged.
uint32_t dos_run_entry(uint32_t entry, platform::Registers* regs)
{
    if (entry >= static_cast<unsigned>(platform::Entry::count)) {
        return 0;
    }
    platform::InterruptRoutine routine = dos_bound_routines[entry];
    if (routine == nullptr) {
        return 0;
    }
    platform::FarPtr next = routine(*regs);
    return (uint32_t(next.segment) << 16) | next.offset;
}
