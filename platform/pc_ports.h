// The PC's fixed I/O ports and the timer's vector, as the driver, the host
// PC and the test programs use them: the 8259 interrupt controller, the
// 8253/8254 interval timer and system control port B. The OPL2 card's
// ports are the chip's (chip/opl2_register_map.h).
#pragma once

#include <cstdint>

namespace pc {

constexpr uint8_t kTimerVector = 0x08;  // IRQ 0

constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific EOI

constexpr uint16_t kPitChannel0Port = 0x40;
constexpr uint16_t kPitChannel2Port = 0x42;
constexpr uint16_t kPitControlPort = 0x43;

constexpr uint16_t kSystemControlPort = 0x61;  // bit 0: channel 2 gate, bit 1: speaker

}  // namespace pc
