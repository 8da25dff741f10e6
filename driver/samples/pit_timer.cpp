#include "driver/samples/pit_timer.h"

#include "platform/pc_ports.h"
#include "platform/platform.h"

namespace {
constexpr uint8_t kChannel0Mode3LowHigh = 0x36;
}  // namespace

void program_timer(uint16_t divisor)
{
    platform::out_port(pc::kPitControlPort, kChannel0Mode3LowHigh);
    platform::io_pause();
    platform::out_port(pc::kPitChannel0Port, static_cast<uint8_t>(divisor));
    platform::io_pause();
    platform::out_port(pc::kPitChannel0Port, static_cast<uint8_t>(divisor >> 8));
}
