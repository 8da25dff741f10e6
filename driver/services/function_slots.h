// What each slot of the FunctionTable takes and gives, as a caller of
// int 33h sees it: the one description of the driver's interface. The
// dispatch takes the number of slots from it, function_table.cpp checks
// the table against it, and the game programmer's header, include file and
// guide are generated from it or checked against it (tools/sdk).
//
// An input is named by what the register holds (a C parameter name); a
// register the function does not read is nullptr. `ax` is the result in AX
// on return, or nullptr for a function without one (AX then comes back
// holding the slot number). Procedures are the slots that are also called
// inside the driver as ordinary routines; from outside they take their
// parameter in CX (StartSample: data at DS:SI, length in CX).
#pragma once

#include <cstdint>

enum class SlotKind : uint8_t { register_function, procedure };

struct FunctionSlot {
    uint16_t number;
    const char* name;
    SlotKind kind;
    const char* ds_si;  // far data pointer
    const char* ds_dx;  // far pointer to a zero-terminated file name
    const char* cx;
    const char* dx;
    const char* ax;     // the result, or nullptr
    bool waits;         // does not return before the event it names
};

constexpr SlotKind kRegisterFunction = SlotKind::register_function;
constexpr SlotKind kProcedure = SlotKind::procedure;

// Index i describes AX = C000h + i.
inline constexpr FunctionSlot kFunctionSlots[] = {
    // number, name, kind, then what DS:SI, DS:DX, CX and DX hold, the result in AX, waits
    {0xC000, "Install",                 kProcedure,        nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC001, "Uninstall",               kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC002, "QueueSong",               kRegisterFunction, nullptr, nullptr, "song", nullptr, nullptr, false},
    {0xC003, "QueueSongAndWaitStart",   kRegisterFunction, nullptr, nullptr, "song", nullptr, "channel", true},
    {0xC004, "PlaySample",              kRegisterFunction, "data", nullptr, "length", "divisor", nullptr, false},
    {0xC005, "PlaySampleAndWait",       kRegisterFunction, "data", nullptr, "length", "divisor", nullptr, true},
    {0xC006, "WaitAnyChannelActive",    kRegisterFunction, nullptr, nullptr, nullptr, nullptr, "channel", true},
    {0xC007, "WaitAllChannelsIdle",     kRegisterFunction, nullptr, nullptr, nullptr, nullptr, "0", true},
    {0xC008, "WaitSampleStart",         kRegisterFunction, nullptr, nullptr, nullptr, nullptr, "position", true},
    {0xC009, "WaitSampleEnd",           kRegisterFunction, nullptr, nullptr, nullptr, nullptr, "0", true},
    {0xC00A, "NoOperation",             kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC00B, "LoadMusicFile",           kRegisterFunction, nullptr, "file_name", nullptr, nullptr, nullptr, false},
    {0xC00C, "LoadSample",              kRegisterFunction, nullptr, "file_name", nullptr, nullptr, nullptr, false},
    {0xC00D, "PlayLoadedSampleAndWait", kRegisterFunction, nullptr, nullptr, "index", "divisor", nullptr, true},
    {0xC00E, "FreeSamples",             kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC00F, "InstallCheck",            kRegisterFunction, nullptr, nullptr, nullptr, nullptr, "0045h", false},
    {0xC010, "FreeDriverMemory",        kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC011, "PlaySong0",               kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC012, "PlaySong1",               kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC013, "PlayLoadedSample",        kRegisterFunction, nullptr, nullptr, "index", "divisor", nullptr, false},
    {0xC014, "PlaySong4",               kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC015, "PlaySong5",               kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC016, "PlaySong6",               kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC017, "PlaySong7",               kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC018, "StartTimer",              kProcedure,        nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC019, "StopTimer",               kProcedure,        nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC01A, "StepSequencer",           kRegisterFunction, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {0xC01B, "RequestSong",             kProcedure,        nullptr, nullptr, "song", nullptr, nullptr, false},
    {0xC01C, "StartSample",             kProcedure,        "data", nullptr, "length", nullptr, nullptr, false},
    {0xC01D, "GetChannelTicks",         kProcedure,        nullptr, nullptr, "channel", nullptr, "ticks", false},
    {0xC01E, "GetSamplePosition",       kProcedure,        nullptr, nullptr, nullptr, nullptr, "position", false},
    {0xC01F, "GetDataAddress",          kProcedure,        nullptr, nullptr, "selector", nullptr, "address", false},
    {0xC020, "SetPulse",                kProcedure,        nullptr, nullptr, "value", nullptr, nullptr, false},
    {0xC021, "SetSampleEnable",         kProcedure,        nullptr, nullptr, "flag", nullptr, nullptr, false},
    {0xC022, "SelectBank",              kProcedure,        nullptr, nullptr, "bank", nullptr, "song table", false},
};

constexpr uint16_t kFunctionSlotCount = sizeof kFunctionSlots / sizeof kFunctionSlots[0];

constexpr bool slots_numbered_in_order()
{
    for (uint16_t i = 0; i < kFunctionSlotCount; ++i) {
        if (kFunctionSlots[i].number != 0xC000 + i)
            return false;
    }
    return true;
}
static_assert(slots_numbered_in_order(), "slot i describes AX = C000h + i");
