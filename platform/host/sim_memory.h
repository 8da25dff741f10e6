// The simulated PC's conventional memory: one megabyte addressed by
// segment:offset, as real mode does (linear = segment * 16 + offset).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace host {

constexpr size_t kMemorySize = 1 << 20;

// The whole megabyte (linear addresses past it wrap, as on an 8086).
uint8_t* memory();
inline size_t linear(platform::FarPtr p) { return ((size_t(p.segment) << 4) + p.offset) & (kMemorySize - 1); }

// Copies host bytes into simulated memory and back.
void copy_to_memory(platform::FarPtr dst, const void* src, size_t n);
void copy_from_memory(void* dst, platform::FarPtr src, size_t n);

void clear_memory();

// Called with the linear address of every byte written through far_write8,
// far_write16 or copy_to_memory, before it is written; empty: none.
using MemoryWriteObserver = void (*)(size_t linear);
void set_memory_write_observer(MemoryWriteObserver observer);

}  // namespace host
