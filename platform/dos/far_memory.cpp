// Memory outside the program's own segment (the caller's buffers, sample
// blocks, PSPs, the vector table), reached through the ES register. The
// compiled code keeps ES equal to DS, so every access restores it.
#include "platform/platform.h"

namespace platform {

uint8_t far_read8(FarPtr p)
{
    uint8_t value;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "movb %%es:(%k2), %0\n\t"
                 "popw %%es"
                 : "=q"(value)
                 : "r"(p.segment), "r"(uint32_t(p.offset))
                 : "memory");
    return value;
}

void far_write8(FarPtr p, uint8_t value)
{
    asm volatile("pushw %%es\n\t"
                 "movw %w0, %%es\n\t"
                 "movb %2, %%es:(%k1)\n\t"
                 "popw %%es"
                 :
                 : "r"(p.segment), "r"(uint32_t(p.offset)), "q"(value)
                 : "memory");
}

// A word is one access, so an interrupt that changes it (the BIOS tick
// count rolling from xxFFh, say) is seen before or after, never half-way.
// A word at offset FFFFh would straddle the segment's end, which a 386
// faults on in real mode; that one is read and written byte by byte with
// interrupts off instead.
uint16_t far_read16(FarPtr p)
{
    if (p.offset == 0xFFFF) {
        const uint16_t flags = save_flags();
        disable_interrupts();
        const uint8_t low = far_read8(p);
        const uint8_t high = far_read8(FarPtr{0, p.segment});
        restore_flags(flags);
        return static_cast<uint16_t>(low | (high << 8));
    }
    uint16_t value;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "movw %%es:(%k2), %w0\n\t"
                 "popw %%es"
                 : "=r"(value)
                 : "r"(p.segment), "r"(uint32_t(p.offset))
                 : "memory");
    return value;
}

void far_write16(FarPtr p, uint16_t value)
{
    if (p.offset == 0xFFFF) {
        const uint16_t flags = save_flags();
        disable_interrupts();
        far_write8(p, static_cast<uint8_t>(value));
        far_write8(FarPtr{0, p.segment}, static_cast<uint8_t>(value >> 8));
        restore_flags(flags);
        return;
    }
    asm volatile("pushw %%es\n\t"
                 "movw %w0, %%es\n\t"
                 "movw %w2, %%es:(%k1)\n\t"
                 "popw %%es"
                 :
                 : "r"(p.segment), "r"(uint32_t(p.offset)), "r"(value)
                 : "memory");
}

bool far_read_string(FarPtr p, char* out, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<char>(far_read8(p));
        if (out[i] == 0) {
            return true;
        }
        p.offset = static_cast<uint16_t>(p.offset + 1);
    }
    if (size > 0) {
        out[size - 1] = 0;
    }
    return false;
}

uint16_t data_segment()
{
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

// The interrupt flag is kept off between the two words, so no interrupt
// can find a half-written vector.
void write_vector_table(uint8_t vector, FarPtr handler)
{
    uint16_t flags = save_flags();
    disable_interrupts();
    FarPtr entry{static_cast<uint16_t>(vector * 4u), 0};
    far_write16(entry, handler.offset);
    far_write16(FarPtr{static_cast<uint16_t>(entry.offset + 2), 0}, handler.segment);
    restore_flags(flags);
}

}  // namespace platform
