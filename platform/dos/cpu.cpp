// The processor's interrupt flag and the PC's I/O ports, on the real machine.
#include "platform/platform.h"
#include "platform/pc_ports.h"

// Where an interrupt entry that arrives on another program's stack builds
// its frame (interrupt_entries.asm).
extern "C" uint32_t free_stack_top;

namespace platform {

namespace {

// Room for what the code that enables interrupts still pushes before it
// disables them again or returns (a poll, a port access).
constexpr uint32_t kLiveStackMargin = 256;

// Once interrupts are enabled while this program runs on its own stack,
// a handler of another program may interrupt it, move to a stack of its
// own and enable interrupts (the stacks DOS keeps for hardware
// interrupts, a game's timer hook), and an interrupt or an int 33h from
// there enters this program from that other stack. Such an entry starts
// at free_stack_top, so everything from here up must lie above it. Set
// before the interrupt flag; the entry that is running restores the
// previous value when it returns.
void keep_entries_below_this_frame()
{
    uint32_t sp;
    asm volatile("movl %%esp, %0" : "=r"(sp));
    free_stack_top = sp - kLiveStackMargin;
}

}  // namespace

uint16_t save_flags()
{
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %0" : "=r"(flags) : : "memory");
    return flags;
}

void restore_flags(uint16_t flags)
{
    if (flags & kInterruptFlag)
        keep_entries_below_this_frame();
    asm volatile("pushw %0\n\tpopfw" : : "r"(flags) : "memory", "cc");
}

void disable_interrupts() { asm volatile("cli" : : : "memory"); }

void enable_interrupts()
{
    keep_entries_below_this_frame();
    asm volatile("sti" : : : "memory");
}

// One bus read of port 0x61 (about a microsecond on the ISA bus, and as
// long in DOSBox): a pending interrupt is taken between passes, and loops
// that count passes (the card test's wait) do not shrink to nothing on a
// fast processor.
void poll_pause() { in_port(0x61); }

uint8_t in_port(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

void out_port(uint16_t port, uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port) : "memory");
}

namespace {

constexpr uint8_t kReadRun = 32;

// COUNT (at most kReadRun) reads of the port in a row, no loop around
// them: the jump lands COUNT one-byte IN instructions before the end of a
// run of kReadRun of them. Each IN is a bus cycle of about a microsecond;
// a loop instruction between them would add a third to a settle wait on a
// slow processor.
[[gnu::always_inline]] inline void read_port_run(uint16_t port, uint8_t count)
{
    asm volatile("movw $2f, %%bx\n\t"
                 "subw %%cx, %%bx\n\t"
                 "jmpw *%%bx\n\t"
                 ".rept 32\n\t"
                 "inb %%dx, %%al\n\t"
                 ".endr\n"
                 "2:"
                 :
                 : "c"(uint16_t{count}), "d"(port)
                 : "eax", "ebx", "memory");
}
static_assert(kReadRun == 32, "the run in read_port_run is written out with .rept 32");

}  // namespace

void end_of_interrupt()
{
    asm volatile("outb %0, %1" : : "a"(pc::kEndOfInterrupt), "N"(pc::kPicCommandPort) : "memory");
}

[[gnu::always_inline]] inline void read_port(uint16_t port, uint8_t count)
{
    for (; count > kReadRun; count = static_cast<uint8_t>(count - kReadRun))
        read_port_run(port, kReadRun);
    read_port_run(port, count);
}

void in_port_repeat(uint16_t port, uint8_t count) { read_port(port, count); }

// The OPL2's register write runs through here twice a register, so it is
// written out by hand: OUT to port `out` (EAX) of `value` (EDX), then
// `count` (on the stack, above the return address) INs of port `in` (ECX)
// in runs of 32, the last run entered part-way (see read_port_run). The
// arguments arrive as -mregparm=3 passes them; EAX, ECX and EDX are the
// caller's to lose.
[[gnu::naked]] void out_port_then_read(uint16_t, uint8_t, uint16_t, uint8_t)
{
    asm("xchgl %eax, %edx\n\t"
        "outb %al, %dx\n\t"
        "movw %cx, %dx\n\t"
        "movzbl 4(%esp), %ecx\n"
        "1:\n\t"
        "cmpw $32, %cx\n\t"
        "jbe 3f\n\t"
        ".rept 32\n\t"
        "inb %dx, %al\n\t"
        ".endr\n\t"
        "subw $32, %cx\n\t"
        "jmp 1b\n"
        "3:\n\t"
        "movw $2f, %ax\n\t"
        "subw %cx, %ax\n\t"
        "jmpw *%ax\n\t"
        ".rept 32\n\t"
        "inb %dx, %al\n\t"
        ".endr\n"
        "2:\n\t"
        "retl");
}

// Two short jumps flush the prefetch queue: the classic bus pause between
// writes to the same peripheral.
void io_pause() { asm volatile("jmp 1f\n1:\tjmp 2f\n2:" : : : "memory"); }

}  // namespace platform
