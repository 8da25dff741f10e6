// Channels that still play Sequences of an earlier conversion.
#pragma once

#include <cstdint>

#include "driver/engine/data_space.h"

// Stops every playing channel whose Sequence reads at or after `begin` (its
// read position, or a return position of a pending CALL), and silences its
// voice, so that no channel reads the rewritten output area as events.
// Returns how many channels were stopped. Runs with interrupts disabled,
// like the whole conversion, so no step sees a channel half stopped.
uint8_t stop_output_readers(Position begin);
