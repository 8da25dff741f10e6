#include "driver/services/port_opl_port.h"

#include "platform/platform.h"

namespace {
constexpr uint16_t kIndexPort = 0x388;
constexpr uint16_t kDataPort = 0x389;
}  // namespace

void PortOplPort::write_index(uint8_t index) { platform::out_port(kIndexPort, index); }
void PortOplPort::write_data(uint8_t value) { platform::out_port(kDataPort, value); }
uint8_t PortOplPort::read_status() { return platform::in_port(kIndexPort); }
void PortOplPort::short_settle() { platform::in_port_repeat(kIndexPort, kShortSettleReads); }
void PortOplPort::long_settle() { platform::in_port_repeat(kIndexPort, kLongSettleReads); }

void PortOplPort::write_register(uint8_t index, uint8_t value)
{
    platform::out_port(kIndexPort, index);
    platform::in_port_repeat(kIndexPort, kShortSettleReads);
    platform::out_port(kDataPort, value);
    platform::in_port_repeat(kIndexPort, kLongSettleReads);
}

constinit PortOplPort port_opl_port;
