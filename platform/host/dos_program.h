// Running a program on the simulated DOS: the program is a C++ entry
// routine; it is started as DOS starts a .COM file (dos_process.h) and
// ends through dos_terminate (4Ch) or dos_stay_resident (31h), or by
// returning from its entry, which counts as terminate with code 0.
//
// Terminate releases every memory block of the program and closes its
// files; stay resident keeps its blocks (the PSP block cut to the size
// asked for) and its files. Either way the parent becomes current again.
// Programs may start programs: the runs nest. While a program runs, its
// data segment (platform::data_segment) is its PSP + 10h: the data space
// begins 256 bytes after the PSP.
#pragma once

#include <cstdint>
#include <string>

namespace host {

using ProgramEntry = void (*)();

struct ProgramResult {
    bool started = false;   // false: not enough memory to load it
    uint8_t exit_code = 0;
    bool resident = false;
    uint16_t psp = 0;
};

ProgramResult run_program(ProgramEntry entry, const std::string& tail);

}  // namespace host
