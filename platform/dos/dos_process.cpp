// DOS services for vectors, memory blocks and processes (int 21h).
#include "platform/dos/dos_call.h"

namespace platform {

FarPtr dos_get_vector(uint8_t vector)
{
    Registers regs = dos_registers(0x35);
    regs.ax |= vector;
    dos_call(regs);
    return FarPtr{regs.bx, regs.es};
}

void dos_set_vector(uint8_t vector, FarPtr handler)
{
    Registers regs = dos_registers(0x25);
    regs.ax |= vector;
    regs.ds = handler.segment;
    regs.dx = handler.offset;
    dos_call(regs);
}

bool dos_allocate(uint16_t paragraphs, uint16_t& segment, uint16_t* largest)
{
    Registers regs = dos_registers(0x48);
    regs.bx = paragraphs;
    if (dos_call(regs)) {
        segment = regs.ax;
        return true;
    }
    if (largest != nullptr) {
        *largest = regs.bx;
    }
    return false;
}

bool dos_resize(uint16_t segment, uint16_t paragraphs)
{
    Registers regs = dos_registers(0x4A);
    regs.es = segment;
    regs.bx = paragraphs;
    return dos_call(regs);
}

bool dos_release(uint16_t segment)
{
    Registers regs = dos_registers(0x49);
    regs.es = segment;
    return dos_call(regs);
}

uint16_t dos_get_psp()
{
    Registers regs = dos_registers(0x51);
    dos_call(regs);
    return regs.bx;
}

void dos_set_psp(uint16_t segment)
{
    Registers regs = dos_registers(0x50);
    regs.bx = segment;
    dos_call(regs);
}

void dos_terminate(uint8_t code)
{
    Registers regs = dos_registers(0x4C);
    regs.ax |= code;
    dos_call(regs);
}

void dos_stay_resident(uint8_t code, uint16_t paragraphs)
{
    Registers regs = dos_registers(0x31);
    regs.ax |= code;
    regs.dx = paragraphs;
    dos_call(regs);
}

// The program file has just been loaded: its statics are as it holds them.
void restore_load_image() {}

}  // namespace platform
