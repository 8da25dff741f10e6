// The int 33h entry and the FunctionTable behind it.
//
// dispatch_interrupt, on every int 33h call:
// - AX below C000h: passed on to the previous owner of int 33h with every
//   register, the flags and the frame untouched. With no previous owner (a
//   null vector at installation) the call returns at once, unchanged.
// - AX from C000h to C022h: the routine of slot AX - C000h runs with AX
//   holding the slot number; BX, CX, DX, SI, DI, BP, DS and ES come back as
//   the caller set them, the caller's flags come back with the interrupt
//   return, and AX holds the function's result, or the slot number for a
//   function without one.
// - AX above C022h: no such function; the call returns at once with every
//   register unchanged, and it is not passed on.
//
// Procedure slots, as an outside caller reaches them: each has a register
// form with the first parameter in CX and the result, if any, in AX
// (C01Bh RequestSong, C01Dh GetChannelTicks, C01Fh GetDataAddress, C020h
// SetPulse, C021h SetSampleEnable, C022h SelectBank); C01Ch StartSample
// takes the data in DS:SI and the length in CX; C018h StartTimer and C019h
// StopTimer take nothing (and do nothing when the service is already in the
// state asked for). C000h Install does nothing from outside: a driver that
// int 33h reaches is installed already.
#pragma once

#include <cstdint>

#include "driver/services/function_slots.h"
#include "platform/platform.h"

constexpr uint8_t kDriverInterrupt = 0x33;
constexpr uint16_t kFirstFunction = 0xC000;
constexpr uint16_t kInstalledAnswer = 0x0045;  // InstallCheck's 'E' in AL
constexpr uint16_t kFunctionCount = kFunctionSlotCount;  // C000h..C022h
static_assert(kFunctionCount == 35 && kFunctionSlots[0].number == kFirstFunction);

using DriverFunction = void (*)(platform::Registers& regs);
extern const DriverFunction FunctionTable[kFunctionCount];

// The int 08h-style routine for int 33h (platform::InterruptRoutine).
platform::FarPtr dispatch_interrupt(platform::Registers& regs);

// The int 33h vector that Install found; the target of calls below C000h.
extern platform::FarPtr previous_mouse_vector;
