#include "platform/host/previous_owners.h"

#include "platform/host/pc_machine.h"
#include "platform/pc_ports.h"

namespace host {
namespace {

constexpr FarPtr kTickCount{0x006C, 0x0040};
constexpr FarPtr kMidnightFlag{0x0070, 0x0040};
constexpr uint32_t kTicksPerDay = 0x1800B0;

struct OwnerState {
    uint64_t clock_calls = 0;
    std::vector<MouseCall> mouse;
};

OwnerState& owners()
{
    static OwnerState s;
    return s;
}

uint32_t read32(FarPtr p)
{
    return platform::far_read16(p) | uint32_t{platform::far_read16({static_cast<uint16_t>(p.offset + 2), p.segment})} << 16;
}

void write32(FarPtr p, uint32_t v)
{
    for (uint16_t i = 0; i < 4; ++i)
        platform::far_write8({static_cast<uint16_t>(p.offset + i), p.segment}, static_cast<uint8_t>(v >> (8 * i)));
}

FarPtr bios_clock(Registers&)
{
    ++owners().clock_calls;
    uint32_t ticks = read32(kTickCount) + 1;
    if (ticks >= kTicksPerDay) {
        ticks = 0;
        platform::far_write8(kMidnightFlag, 1);
    }
    write32(kTickCount, ticks);
    platform::end_of_interrupt();
    return {};
}

FarPtr mouse_driver(Registers& regs)
{
    owners().mouse.push_back({now(), regs});
    return {};
}

}  // namespace

void install_previous_owners(bool mouse)
{
    owners() = OwnerState{};
    place_code(kBareIretAddress, [](Registers&) { return FarPtr{}; });
    place_code(kBiosClockAddress, bios_clock);
    place_code(kMouseDriverAddress, mouse_driver);
    for (int v = 0; v < 256; ++v)
        platform::write_vector_table(static_cast<uint8_t>(v), kBareIretAddress);
    platform::write_vector_table(0x08, kBiosClockAddress);
    platform::write_vector_table(0x33, mouse ? kMouseDriverAddress : FarPtr{});
}

uint32_t bios_ticks() { return read32(kTickCount); }
uint64_t bios_clock_calls() { return owners().clock_calls; }
const std::vector<MouseCall>& mouse_calls() { return owners().mouse; }

}  // namespace host
