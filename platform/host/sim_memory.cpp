#include "platform/host/sim_memory.h"

#include <cstring>

namespace host {
namespace {
uint8_t g_memory[kMemorySize];
MemoryWriteObserver g_write_observer = nullptr;

void write_byte(size_t at, uint8_t value)
{
    if (g_write_observer)
        g_write_observer(at);
    g_memory[at] = value;
}
}  // namespace

void set_memory_write_observer(MemoryWriteObserver observer) { g_write_observer = observer; }

uint8_t* memory() { return g_memory; }

void clear_memory() { std::memset(g_memory, 0, sizeof g_memory); }

void copy_to_memory(platform::FarPtr dst, const void* src, size_t n)
{
    const auto* s = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < n; ++i)
        write_byte(linear({static_cast<uint16_t>(dst.offset + i), dst.segment}), s[i]);
}

void copy_from_memory(void* dst, platform::FarPtr src, size_t n)
{
    auto* d = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < n; ++i)
        d[i] = g_memory[linear({static_cast<uint16_t>(src.offset + i), src.segment})];
}

}  // namespace host

namespace platform {

uint8_t far_read8(FarPtr p) { return host::memory()[host::linear(p)]; }

void far_write8(FarPtr p, uint8_t value) { host::write_byte(host::linear(p), value); }

uint16_t far_read16(FarPtr p)
{
    return static_cast<uint16_t>(far_read8(p) | far_read8({static_cast<uint16_t>(p.offset + 1), p.segment}) << 8);
}

void far_write16(FarPtr p, uint16_t value)
{
    far_write8(p, static_cast<uint8_t>(value));
    far_write8({static_cast<uint16_t>(p.offset + 1), p.segment}, static_cast<uint8_t>(value >> 8));
}

bool far_read_string(FarPtr p, char* out, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<char>(far_read8({static_cast<uint16_t>(p.offset + i), p.segment}));
        if (out[i] == 0)
            return true;
    }
    if (size)
        out[size - 1] = 0;
    return false;
}

}  // namespace platform
