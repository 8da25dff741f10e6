// The engine's state beside the ChannelTable: the globals shared by all
// channels, the RequestQueue, the drums of the rhythm section, the beat
// counter and the pulse effect. Every record has its value at load as a
// constant, so the whole engine can be put back to its load state by
// assignment (restore_load_state).
#pragma once

#include <cstdint>

#include "channel.h"
#include "data_space.h"

// current_operator while channel 9 runs: it owns no voice.
constexpr uint8_t kNoOperator = 0xFF;

struct EngineGlobals {
    uint8_t current_channel{};   // channel being processed (9 down to 0)
    uint8_t current_operator{};  // operator offset of current_channel's voice
    uint8_t music_active{};      // 0: the step skips all channels
    uint8_t global_tempo{};
    uint16_t random_state{};
    uint8_t rhythm_bits{};       // rhythm part of register 0xBD; non-zero = rhythm mode
    uint8_t depth_bits{};        // depth part of register 0xBD (0x80, 0x40)
    Position song_table{};       // the SongTable in use
    uint8_t last_length{};       // length byte of the last timed event
};

constexpr EngineGlobals kEngineGlobalsAtLoad = {};

constexpr uint8_t kQueueSlots = 16;

// Ring of song numbers: the producer (callers) writes the slot, then moves
// queue_head; the consumer (the sequencer step) alone moves queue_tail.
// Empty when both are equal, so at most 15 requests can be pending.
struct RequestQueue {
    uint8_t slot[kQueueSlots]{};
    uint8_t queue_head{};
    uint8_t queue_tail{};
};

constexpr RequestQueue kRequestQueueAtLoad = {};

// The five drums of rhythm mode, in this order everywhere (index i has mask
// bit 1 << i): hi-hat, top cymbal, tom-tom, snare drum, bass drum.
constexpr uint8_t kDrumCount = 5;
enum Drum : uint8_t { hi_hat, top_cymbal, tom_tom, snare_drum, bass_drum };

struct DrumLevels {
    uint8_t drum_instrument_level[kDrumCount]{};
    uint8_t drum_offset[kDrumCount]{};
    uint8_t drum_level[kDrumCount]{};
};

constexpr DrumLevels kDrumLevelsAtLoad = {};

struct BeatCounter {
    uint8_t beat_length{};      // global-tempo carries per beat; 0 counts as 256
    uint8_t beat_countdown{};   // carries left in the current beat
    uint8_t beat_phase = 0xFF;  // accumulator of global_tempo
    uint8_t beat_count{};       // beats since the last SET_BEAT
    uint8_t beat_armed{};       // WAIT_BEAT has seen the masked count at 0
};

constexpr BeatCounter kBeatCounterAtLoad = {};

struct PulseEffect {
    uint8_t pulse_mode{};           // 0 = off
    uint8_t pulse_period = 1;       // timer interrupts per half cycle; 0 counts as 256
    uint8_t pulse_countdown = 1;    // timer interrupts left to the next toggle
    uint8_t pulse_phase{};          // 0x00 or 0xFF; bit 0x20 is voice 0's key bit
    Position pulse_period_table{};  // byte table of pulse_period values; 0 = none
    Position pulse_pitch_table{};   // byte table of voice 0's F-number low bytes; 0 = none
};

constexpr PulseEffect kPulseEffectAtLoad = {};

extern EngineGlobals engine;
extern RequestQueue request_queue;
extern DrumLevels drums;
extern BeatCounter beat;
extern PulseEffect pulse;

// Every record of the engine (ChannelTable included) back to its load value.
void restore_load_state();
