// The rate of PIT channel 0, which drives int 08h: the music's rate, a
// sample's, or the standard one.
#pragma once

#include <cstdint>

// Control byte 0x36 (low then high byte, mode 3), then the divisor (0
// means 65536), with the short pause between the writes.
void program_timer(uint16_t divisor);
