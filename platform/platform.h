// The platform: every DOS service and PC-hardware operation that the driver
// and the installer use, as small operations. One header for both builds:
// platform/dos implements it on the real machine, platform/host on a
// simulated PC.
//
// Far memory (the caller's DS:SI and DS:DX, sample blocks, file buffers,
// PSPs) is reached only through the far_* operations. Near memory is the
// program's own static data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct FarPtr {
    uint16_t offset;
    uint16_t segment;
    constexpr bool is_null() const { return offset == 0 && segment == 0; }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// The registers of a real-mode caller, as an interrupt entry saved them.
struct Registers {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
};

constexpr uint16_t kInterruptFlag = 0x0200;
constexpr uint16_t kCarryFlag = 0x0001;

// ---- Processor -----------------------------------------------------------
uint16_t save_flags();               // the flags register (IF is 0x0200)
void restore_flags(uint16_t flags);  // back to a saved state, IF included
void disable_interrupts();           // cli
void enable_interrupts();            // sti
// One pass of a polling loop. With interrupts enabled a pending interrupt
// is taken here; on the host simulated time passes.
void poll_pause();

// ---- I/O ports -----------------------------------------------------------
uint8_t in_port(uint16_t port);
void out_port(uint16_t port, uint8_t value);
void io_pause();  // the short pause the PIT needs between writes
// COUNT reads of the port, their values dropped: the wait a device needs
// after a write, as tight as the processor makes it.
void in_port_repeat(uint16_t port, uint8_t count);
// A write to one port followed by COUNT reads of another: one step of a
// device's write-then-settle protocol.
void out_port_then_read(uint16_t out, uint8_t value, uint16_t in, uint8_t count);

// ---- Interrupts ----------------------------------------------------------
// A non-specific end-of-interrupt to the interrupt controller
// (pc::kEndOfInterrupt to pc::kPicCommandPort).
void end_of_interrupt();

// The driver's interrupt routines. Each acts on the saved registers of the
// interrupted program (or of the int 33h caller) and returns either a null
// pointer (the entry returns from the interrupt) or the far address of the
// previous handler, which the entry enters with the interrupt frame and
// every register exactly as the interrupted program left them.
using InterruptRoutine = FarPtr (*)(Registers& regs);

enum class Entry : uint8_t { music_timer, sample_timer, driver_call, count };

// Binds the driver's routine to its interrupt entry and returns the entry's
// far address, for the vector table.
FarPtr bind_entry(Entry entry, InterruptRoutine routine);

// Issues a software interrupt with the given registers (through whatever
// the vector names) and returns the registers as the handler left them.
// regs.flags on entry is not used: the interrupt takes the processor's
// flags, and on return they are back in the processor and in regs.flags.
void software_interrupt(uint8_t vector, Registers& regs);

// Writes the vector table entry directly (0000:vector*4), offset then
// segment; the next interrupt goes there.
void write_vector_table(uint8_t vector, FarPtr handler);

// ---- Far memory ----------------------------------------------------------
uint8_t far_read8(FarPtr p);
void far_write8(FarPtr p, uint8_t value);
// Little-endian words, each one indivisible access (an interrupt cannot
// change half of one); the offset wraps within the segment.
uint16_t far_read16(FarPtr p);
void far_write16(FarPtr p, uint16_t value);
// Copies a zero-terminated string from far memory into `out` (capacity
// `size`, terminator included). False when it does not fit.
bool far_read_string(FarPtr p, char* out, size_t size);
// The segment of the program's own data (the driver's data space segment).
uint16_t data_segment();

// Reads the vector table entry directly (0000:vector*4), without DOS, as
// one indivisible access: for code that must not call DOS, such as a wait
// polling inside an int 33h call.
inline FarPtr read_vector_table(uint8_t vector)
{
    const uint16_t flags = save_flags();
    disable_interrupts();
    const uint16_t at = static_cast<uint16_t>(vector * 4);
    const FarPtr handler{far_read16({at, 0}), far_read16({static_cast<uint16_t>(at + 2), 0})};
    restore_flags(flags);
    return handler;
}

// ---- DOS (int 21h) -------------------------------------------------------
FarPtr dos_get_vector(uint8_t vector);                 // 35h
void dos_set_vector(uint8_t vector, FarPtr handler);   // 25h

// Memory blocks, in paragraphs of 16 bytes. Failure is reported with
// false; `largest` (if given) receives the largest free block on failure.
bool dos_allocate(uint16_t paragraphs, uint16_t& segment, uint16_t* largest = nullptr);  // 48h
bool dos_resize(uint16_t segment, uint16_t paragraphs);  // 4Ah
bool dos_release(uint16_t segment);                      // 49h

uint16_t dos_get_psp();              // 51h
void dos_set_psp(uint16_t segment);  // 50h

// 4Ch and 31h. On DOS they do not return; on the host they end the
// simulated program, so callers return right after them.
void dos_terminate(uint8_t code);
void dos_stay_resident(uint8_t code, uint16_t paragraphs);

// Every static of the driver back to its value in the program file, for a
// copy that is about to become the resident one. DOS loads each program
// afresh, so on DOS there is nothing to do; on the host, where one set of
// statics serves every start, the load image is copied back (not the data
// space, which keeps what it holds).
void restore_load_image();

// Files. Paths are zero-terminated near strings; buffers are far.
constexpr uint8_t kOpenReadOnly = 0;  // dos_open's access mode for reading
bool dos_open(const char* path, uint8_t mode, uint16_t& handle);             // 3Dh
bool dos_create(const char* path, uint16_t attributes, uint16_t& handle);    // 3Ch
bool dos_read(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& done);   // 3Fh
bool dos_write(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& done);  // 40h
// 42h: origin 0 = start, 1 = current, 2 = end.
constexpr uint8_t kSeekFromStart = 0;
constexpr uint8_t kSeekFromEnd = 2;
bool dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);
bool dos_close(uint16_t handle);  // 3Eh
bool dos_make_directory(const char* path);  // 39h

// Directory search. The record is the 43-byte DTA: attribute at 21, size
// (32 bits) at 26, zero-terminated name (at most 12 characters) at 30.
constexpr size_t kSearchRecordSize = 43;
void dos_set_search_record(uint8_t* record);                        // 1Ah
bool dos_find_first(const char* pattern, uint16_t attributes);     // 4Eh
bool dos_find_next();                                              // 4Fh

// Console.
void dos_write_char(uint8_t c);  // 02h
uint8_t dos_read_key();          // 08h, no echo

}  // namespace platform
