// The simulated PC around the driver: the processor's flags, the I/O bus
// with its devices (PIT channel 0, the 8259's end-of-interrupt, port 0x61,
// the OPL2 card), the interrupt vector table in simulated memory, and the
// clock of simulated time.
//
// Code. Programs and interrupt routines are host routines. Each one that an
// interrupt vector can name is placed at a far address (place_code); when
// an interrupt reaches an address, the routine placed there runs with the
// interrupt's registers. A routine returns a null pointer to return from
// the interrupt, or a far address to continue there with the interrupt
// frame and every register as they are (a far jump to a previous handler).
// An address where nothing is placed acts as a bare IRET and is counted as
// a stray call.
//
// Time. Simulated time (sim_clock.h ticks) advances only as the program
// runs: every port access costs port_cost ticks, io_pause() costs
// port_cost, poll_pause() costs poll_cost, and run_until() lets the game
// idle until a given time. At every PIT edge IRQ 0 is requested; it is
// delivered to the routine the int 08h vector names as soon as the
// interrupt flag is set, the 8259's IRQ 0 is not masked (port 0x21 bit 0)
// and no IRQ 0 is in service. Delivery puts IRQ 0 in service until an
// end-of-interrupt (0x20 to port 0x20). A second edge while one is still
// pending is lost, as on the real controller.
//
// Registers. The game's registers are cpu(); a timer interrupt shows them to
// its handler and reports (interrupt_log) whether the handler gave them
// back changed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host/sim_clock.h"
#include "platform/platform.h"

namespace host {

using platform::FarPtr;
using platform::Registers;

using HostCode = std::function<FarPtr(Registers&)>;

struct MachineConfig {
    SimTime port_cost = 4;   // about 1.1 microseconds: one ISA bus access
    SimTime poll_cost = 18;  // about 5 microseconds: one pass of a polling loop
};

// Power on: memory and DOS reset (dos_process.h), the vector table with the
// BIOS's and the previous owners' handlers (previous_owners.h), the PIT at
// 65536, the 8259 idle, port 0x61 = 0x30, interrupts enabled, time 0, the
// card present and powered on. Files and drive mappings (dos_files.h) are
// left as they are. Defined in machine_boot.cpp, above the machine, DOS
// and the previous owners it puts together.
void boot_machine(const MachineConfig& config = {});
// The machine's own part of it: the PIT, the 8259, port 0x61, the flags,
// the clock and the card.
void power_on_machine(const MachineConfig& config);

SimTime now();
// The game idles with interrupts enabled until time t.
void run_until(SimTime t);

// From time t on, a wait (poll_pause) that would go on past the end of a
// run ends the run: run_to_deadline returns false. kNoDeadline switches it
// off. A wait past the deadline outside run_to_deadline is a fault of the
// host program and aborts it.
constexpr SimTime kNoDeadline = ~SimTime{0};
void set_deadline(SimTime t);

// Runs `body` (the game's part of a run) so that the deadline can stop it
// in any wait, however deep inside the driver: `body` runs on a stack of
// its own (fiber.h), which a wait past the deadline leaves at once, without
// unwinding the driver's frames. The running routines and data segments of
// the stopped calls are dropped; everything else (flags, the interrupt in
// service, time) stays as the wait left it. False when the deadline
// stopped it.
bool run_to_deadline(const std::function<void()>& body);

Registers& cpu();
uint16_t flags();

// Code at far addresses.
void place_code(FarPtr at, HostCode code);
// The far address of the routine running now (null outside placed code).
FarPtr running_code();
uint64_t stray_calls();

// Devices.
void set_card_present(bool present);
bool card_present();
uint32_t pit_divisor();
bool pit_counting();
uint8_t pit_mode();
void set_port61(uint8_t value);
uint8_t port61();
bool irq0_in_service();

// Every bus access, as it happens.
struct PortAccess {
    SimTime time;
    uint16_t port;
    uint8_t value;
    bool write;
};
using PortObserver = std::function<void(const PortAccess&)>;
void set_port_observer(PortObserver observer);

// What the driver does to the machine, as it happens: a timer interrupt
// delivered (before any handler runs), an end-of-interrupt that the 8259
// accepted and the routine that sent it, PIT channel 0 loaded with a
// divisor, an interrupt vector written. Empty members are not called.
struct MachineObserver {
    std::function<void(SimTime)> interrupt;
    std::function<void(SimTime, FarPtr sender)> end_of_interrupt;
    std::function<void(SimTime, uint32_t divisor)> timer_programmed;
    std::function<void(SimTime, uint8_t vector, FarPtr handler)> vector_written;
};
void set_machine_observer(MachineObserver observer);

// The driver's interrupt entry bound at an address (bind_entry), if any.
bool bound_entry_at(FarPtr at, platform::Entry& entry);

// One entry per timer interrupt delivered since boot.
struct InterruptRecord {
    SimTime time;
    std::vector<FarPtr> handlers;  // every routine it went through, in order
    FarPtr eoi_from;                // the routine that sent the end-of-interrupt; null if none
    bool registers_changed;         // the interrupted program found a register changed
};
// Off at boot; a long run would fill memory.
void set_interrupt_logging(bool on);
const std::vector<InterruptRecord>& interrupt_log();
uint64_t timer_interrupts();  // delivered since boot, logged or not

// The data segment of the code running now: that of the running program,
// or inside placed code the segment of the code's address.
uint16_t running_data_segment();
void push_data_segment(uint16_t segment);
void pop_data_segment();

}  // namespace host
