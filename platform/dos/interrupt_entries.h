// What the assembly interrupt entries (interrupt_entries.asm) and the
// software-interrupt call (software_interrupt.asm) share with the C++ side.
//
// The driver-call entry saves every register of the interrupted program, sets
// DS = ES = SS = the program's segment, moves to a stack inside the
// program (unless it already runs on it), lays the interrupted program's
// registers out as a platform::Registers record on that stack and calls
// dos_run_entry. A null result returns from the interrupt with the
// record's registers and flags; any other result is the far address of
// the previous handler, entered with the interrupt frame and every
// register exactly as the interrupted program left them. The timer entries
// save only what the compiled code may change (see the assembly).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// The assembly passes and takes arguments on the stack.
#define SD_STACK_ARGS __attribute__((regparm(0)))

extern "C" {
// The entry stubs, one per platform::Entry (their offsets in the code segment).
void entry_music_timer();
void entry_sample_timer();
void entry_driver_call();

// Called by the driver-call entry stub with the entry's number and the record.
SD_STACK_ARGS uint32_t dos_run_entry(uint32_t entry, platform::Registers* regs);
// The routine bound to each entry (null: none), which the timer entry
// stubs call directly.
extern platform::InterruptRoutine dos_bound_routines[static_cast<unsigned>(platform::Entry::count)];

// Enters the handler named by vector table entry `vector` as the INT
// instruction does, with the registers of `regs`, and stores the
// registers and flags the handler returned with into `regs`.
SD_STACK_ARGS void dos_software_interrupt(uint32_t vector, platform::Registers* regs);
}

// The entry stubs build the record field by field at these offsets.
static_assert(offsetof(platform::Registers, ax) == 0 && offsetof(platform::Registers, bx) == 2 &&
              offsetof(platform::Registers, cx) == 4 && offsetof(platform::Registers, dx) == 6 &&
              offsetof(platform::Registers, si) == 8 && offsetof(platform::Registers, di) == 10 &&
              offsetof(platform::Registers, bp) == 12 && offsetof(platform::Registers, ds) == 14 &&
              offsetof(platform::Registers, es) == 16 && offsetof(platform::Registers, flags) == 18 &&
              sizeof(platform::Registers) == 20);
