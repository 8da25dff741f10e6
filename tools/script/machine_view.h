// What the driver does to the simulated PC, as lines of a game run's output
// (sdtool run --machine), each beginning with its time T:
//
//   T int08 SSSS:OOOO NAME     int 08h or int 33h set to a new handler;
//   T int33 SSSS:OOOO NAME     NAME says whose it is: bios-clock,
//                              mouse-driver, music-handler, sample-handler,
//                              driver-entry (the driver's int 33h entry),
//                              or other
//   T pit DIVISOR              PIT channel 0 loaded with a divisor (1..65536),
//                              also when the value is the one it had
//   T second interrupts=N eoi=E bios=B ticks=K
//                              for the second of simulated time ending at T:
//                              N timer interrupts taken, E end-of-interrupts
//                              sent by handlers other than the BIOS clock,
//                              B interrupts that reached the BIOS clock
//                              (passed on, or received directly); K is the
//                              BIOS tick count at T
//
// and on request (a script's "show memory") the DOS memory blocks:
//
//   T memory SSSS paragraphs=N owner=OOOO NAME
//                              one line per block in arena order: the
//                              block's first paragraph, its size, its
//                              owner's PSP and NAME: free, shell, sounddrv
//                              (the resident copy) or program
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/host/sim_clock.h"
#include "platform/platform.h"

namespace host {

class MachineView {
public:
    explicit MachineView(std::ostream& out) : out_(out) {}
    ~MachineView() { stop(); }
    MachineView(const MachineView&) = delete;
    MachineView& operator=(const MachineView&) = delete;

    // Watches the machine from now on (after boot): the vectors as they are
    // now are the ones later lines compare against.
    void start();
    // Prints the seconds completed by time t, then stops watching.
    void finish(SimTime t);
    void stop();

    void show_memory(SimTime t) const;

private:
    void vector_written(SimTime t, uint8_t vector, platform::FarPtr handler);
    void complete_seconds(SimTime t);

    std::ostream& out_;
    bool watching_ = false;
    platform::FarPtr timer_vector_;
    platform::FarPtr driver_vector_;
    SimTime second_end_ = 0;
    uint64_t interrupts_ = 0;
    uint64_t eois_ = 0;
    uint64_t bios_calls_at_second_start_ = 0;
};

}  // namespace host
