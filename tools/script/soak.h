// A hostile game on the simulated PC (sdtool soak): it boots, installs
// sounddrv and for the given simulated time makes random calls, each at a
// random moment: int 33h with every function number from C000h to C025h
// and some below C000h, random CX, DX, SI and DS, file names of valid,
// corrupt, empty and missing sample and music files (or a random DS:DX);
// the card taken away and put back; sounddrv started again, with "/?",
// with "/U" and installed anew.
//
// Checked throughout; the first fault found ends the run:
// - every byte written to memory while driver code runs (its int 33h entry
//   or one of its timer handlers, DOS calls included) lies in the driver's
//   resident block, in a DOS block the driver's PSP owns, or in the
//   vector-table entries of int 08h and int 33h; the data space's bytes
//   behind the resident block (from 0xF900) never change;
// - every call returns within a bound: a moment for most functions, the
//   sample's length at its rate for those that wait for a sample. A wait
//   for the music (C003h, C006h, C007h) whose condition has not come by its
//   bound is abandoned as the documented endless wait it is (counted); one
//   whose condition holds and which still does not return is a fault;
// - every interrupt that reaches the music handler finds PIT channel 0 at
//   divisor 1365, every one that reaches the BIOS clock directly at 65536,
//   and of the music handler's interrupts every 48th is passed on to the
//   BIOS clock (within one per installation);
// - after "/U" the DOS memory blocks, both vectors and the PIT are those
//   found at boot. A direct Uninstall (C001h) leaves the samples' blocks
//   allocated, as it is documented to: the vectors and the PIT are checked,
//   then the PC boots again.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/host/sim_clock.h"

namespace host {

struct SoakOptions {
    SimTime duration = 0;
    uint32_t seed = 0;
};

struct SoakResult {
    uint64_t calls = 0;             // int 33h calls
    uint64_t starts = 0;            // sounddrv started (any tail)
    uint64_t removals = 0;          // "/U" that removed a resident copy
    uint64_t boots = 0;             // the PC booted (the first and after a direct Uninstall)
    uint64_t abandoned_waits = 0;   // documented endless waits given up
    uint64_t interrupts = 0;        // timer interrupts taken
    bool failed = false;
    std::string failure;            // the first fault: what, where, during which call, when
};

SoakResult run_soak(const SoakOptions& options);

}  // namespace host
