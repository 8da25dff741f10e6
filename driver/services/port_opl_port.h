// The OplPort of the PC: the card's index/status port 0x388 and data port
// 0x389, driven through the platform's port operations. The settle waits
// are the same 4 and 23 status reads as OplPort's, made by the platform in
// one tight loop each, and a register write goes to the ports without a
// virtual call per access.
#pragma once

#include "driver/engine/opl_port.h"

class PortOplPort final : public OplPort {
public:
    void write_index(uint8_t index) override;
    void write_data(uint8_t value) override;
    uint8_t read_status() override;
    void short_settle() override;
    void long_settle() override;
    void write_register(uint8_t index, uint8_t value) override;
};

extern PortOplPort port_opl_port;
