// libFuzzer harness: random data spaces and requests into the sequencer.
//
// The input, repeated end to end, fills the whole 64 KB data space, so
// every position a Sequence, SongTable or InstrumentTable entry names lands
// on fuzzed bytes. Its first bytes also steer the run:
//   0-1   song_table (little-endian)
//   2     steps: 1 + (byte % 64)
//   3     timer interrupts (pulse_section calls) per step: byte % 16
//   4-11  four requests: (step, song number) pairs
//   12-14 SetPulse value (little-endian) and the step that calls it
// Every run is bounded: at most 64 steps, each at most the read guard's
// events per channel. Out-of-model input must not leave the tables, crash
// or hang; the engine's records must stay in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driver/engine/data_space.h"
#include "driver/engine/engine.h"
#include "driver/engine/pulse_effect.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/register_recorder.h"

namespace {

RegisterRecorder chip;

uint8_t at(const uint8_t* data, size_t size, size_t i) { return i < size ? data[i] : 0; }

void check_records()
{
    if (engine.current_channel >= kChannelCount || request_queue.queue_head >= kQueueSlots ||
        request_queue.queue_tail >= kQueueSlots)
        __builtin_trap();
    for (uint8_t c = 0; c < kChannelCount; ++c)
        if (channel_table[c].call_depth > kCallDepth)
            __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    for (size_t i = 0; i < sizeof data_space; ++i)
        data_space[i] = data[i % size];
    restore_load_state();
    opl_port = &chip;
    chip.clear();
    reset_engine();
    engine.song_table = static_cast<Position>(at(data, size, 0) | at(data, size, 1) << 8);

    const unsigned steps = 1 + at(data, size, 2) % 64;
    const unsigned interrupts = at(data, size, 3) % 16;
    const uint16_t pulse_value = static_cast<uint16_t>(at(data, size, 12) | at(data, size, 13) << 8);
    const unsigned pulse_step = at(data, size, 14) % steps;
    for (unsigned step = 0; step < steps; ++step) {
        for (unsigned r = 0; r < 4; ++r)
            if (at(data, size, 4 + 2 * r) % steps == step)
                enqueue_request(at(data, size, 5 + 2 * r));
        if (step == pulse_step)
            SetPulse(pulse_value);
        for (unsigned i = 0; i < interrupts; ++i)
            pulse_section();
        chip.clear();
        sequencer_step();
        check_records();
    }
    return 0;
}
