// The simulated PC with sounddrv installed, handed to a tool that runs the
// sequencer itself (sdtool trace): the same machine and the same start-up
// as a game script's "at 0 exec sounddrv", without the timer driving it.
#pragma once

#include "platform/host/opl_device.h"

namespace host {

// Boots the simulated PC with `card` on the bus (nullptr: the built-in
// recording card) and starts sounddrv from the shell with an empty command
// tail: its own program entry tests the card, finds no copy resident, runs
// Install (StartTimer: music handler on int 08h, divisor 1365, chip reset,
// queue empty; bank 0; int 33h) and stays resident.
//
// It returns with the processor's interrupt flag clear. The timer service
// is programmed, but no timer interrupt is taken until the caller enables
// interrupts, so the caller's own sequencer steps (sequencer_step(), or
// int 33h C01Ah, whose return keeps the flag clear) are the only ones and
// nothing else writes the chip. Simulated time still passes with every
// port access.
//
// The card stays on the bus until set_opl_device() changes it. False when
// sounddrv did not stay resident (no card answered the test).
bool boot_with_driver_installed(OplDevice* card = nullptr);

}  // namespace host
