// The sequencer engine's entry points, as the driver services and the host
// tools call them. The engine acts on static records only; see channel.h and
// engine_state.h for the state itself.
#pragma once

#include <cstdint>

#include "data_space.h"

// Quiet chip, all Channel records in their reset state (called by
// StartTimer and StopTimer).
void reset_engine();

// One step of the whole sequencer: drain the RequestQueue, run the
// channels while music_active is set, advance the beat counter.
void sequencer_step();

// Put a song number (low byte of the value) into the RequestQueue.
void enqueue_request(uint16_t song);

// song_table = BankTable entry `bank`; returns the new song_table.
Position select_bank(uint16_t bank);

// GetDataAddress: 0 = segment of the data space (supplied by the caller's
// platform through `data_space_segment`), 1 and 2 = song_table,
// 3 = built-in InstrumentTable, 4 = built-in SongTable.
uint16_t query_address(uint16_t selector);


// Driver function C020h: select pulse value `value` (bit 15 ignored).
void SetPulse(uint16_t value);

// ticks_left of the channel named by the low byte (0 for numbers above 9).
uint8_t channel_ticks(uint16_t channel);

// The segment that query_address(0) reports; set by the driver's start-up.
extern uint16_t data_space_segment;
