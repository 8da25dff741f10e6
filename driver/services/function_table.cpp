#include "driver/services/function_table.h"

#include "driver/engine/engine.h"
#include "driver/samples/sample_playback.h"
#include "driver/services/driver_functions.h"

using namespace platform;

constinit FarPtr previous_mouse_vector = {0, 0};

namespace {

// Register forms of the procedure slots.
void InstallFromCaller(Registers&) {}
void StartTimerFromCaller(Registers&) { StartTimer(); }
void StopTimerFromCaller(Registers&) { StopTimer(); }
void RequestSongFromCaller(Registers& r) { RequestSong(r.cx); }
void StartSampleFromCaller(Registers& r) { StartSample({r.si, r.ds}, r.cx); }
void GetChannelTicksFromCaller(Registers& r) { r.ax = GetChannelTicks(r.cx); }
void GetSamplePositionFromCaller(Registers& r) { r.ax = GetSamplePosition(); }
void GetDataAddressFromCaller(Registers& r) { r.ax = GetDataAddress(r.cx); }
// While a sample plays, register 0x40 must stay selected and voice 0's
// phase frozen: SetPulse's write of register 0xA0 would break both, so the
// request is dropped (the pulse stands still during a sample anyway).
void SetPulseFromCaller(Registers& r)
{
    if (!sample_holds_chip())
        SetPulse(r.cx);
}
void SetSampleEnableFromCaller(Registers& r) { SetSampleEnable(r.cx); }
void SelectBankFromCaller(Registers& r) { r.ax = SelectBank(r.cx); }

}  // namespace

// One routine per slot of kFunctionSlots, in its order (the unsized
// definition conflicts with the declaration if one is missing or extra).
constinit const DriverFunction FunctionTable[] = {
    InstallFromCaller,            // C000h Install
    Uninstall,                    // C001h
    QueueSong,                    // C002h
    QueueSongAndWaitStart,        // C003h
    PlaySample,                   // C004h
    PlaySampleAndWait,            // C005h
    WaitAnyChannelActive,         // C006h
    WaitAllChannelsIdle,          // C007h
    WaitSampleStart,              // C008h
    WaitSampleEnd,                // C009h
    NoOperation,                  // C00Ah
    LoadMusicFile,                // C00Bh
    LoadSample,                   // C00Ch
    PlayLoadedSampleAndWait,      // C00Dh
    FreeSamples,                  // C00Eh
    InstallCheck,                 // C00Fh
    FreeDriverMemory,             // C010h
    PlaySong0,                    // C011h
    PlaySong1,                    // C012h
    PlayLoadedSample,             // C013h
    PlaySong4,                    // C014h
    PlaySong5,                    // C015h
    PlaySong6,                    // C016h
    PlaySong7,                    // C017h
    StartTimerFromCaller,         // C018h StartTimer
    StopTimerFromCaller,          // C019h StopTimer
    StepSequencer,                // C01Ah
    RequestSongFromCaller,        // C01Bh RequestSong
    StartSampleFromCaller,        // C01Ch StartSample
    GetChannelTicksFromCaller,    // C01Dh GetChannelTicks
    GetSamplePositionFromCaller,  // C01Eh GetSamplePosition
    GetDataAddressFromCaller,     // C01Fh GetDataAddress
    SetPulseFromCaller,           // C020h SetPulse
    SetSampleEnableFromCaller,    // C021h SetSampleEnable
    SelectBankFromCaller,         // C022h SelectBank
};

FarPtr dispatch_interrupt(Registers& regs)
{
    if (regs.ax < kFirstFunction)
        return previous_mouse_vector;  // null: nowhere to go, returns unchanged
    const uint16_t slot = static_cast<uint16_t>(regs.ax - kFirstFunction);
    if (slot >= kFunctionCount)
        return {};
    const Registers saved = regs;
    regs.ax = slot;
    FunctionTable[slot](regs);
    const uint16_t result = regs.ax;
    regs = saved;
    regs.ax = result;
    return {};
}
