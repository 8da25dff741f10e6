#include "driver/services/port_opl_port.h"

#include "chip/opl2_register_map.h"
#include "platform/platform.h"

void PortOplPort::write_index(uint8_t index) { platform::out_port(opl2::kIndexPort, index); }
void PortOplPort::write_data(uint8_t value) { platform::out_port(opl2::kDataPort, value); }
uint8_t PortOplPort::read_status() { return platform::in_port(opl2::kStatusPort); }
void PortOplPort::short_settle() { platform::in_port_repeat(opl2::kStatusPort, kShortSettleReads); }
void PortOplPort::long_settle() { platform::in_port_repeat(opl2::kStatusPort, kLongSettleReads); }

void PortOplPort::write_register(uint8_t index, uint8_t value)
{
    platform::out_port_then_read(opl2::kIndexPort, index, opl2::kStatusPort, kShortSettleReads);
    platform::out_port_then_read(opl2::kDataPort, value, opl2::kStatusPort, kLongSettleReads);
}

constinit PortOplPort port_opl_port;
