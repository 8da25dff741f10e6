#include "song_start.h"

#include "bank_layout.h"
#include "engine_state.h"
#include "voice_registers.h"

namespace {
inline uint8_t sequence_channel(Position sequence) { return space_read8(sequence); }
inline int8_t sequence_priority(Position sequence) { return static_cast<int8_t>(space_read8(static_cast<Position>(sequence + 1))); }

// The start core: priority rule, reset, first event next.
void start_core(Position sequence)
{
    const uint8_t c = sequence_channel(sequence);
    const int8_t priority = sequence_priority(sequence);
    Channel& record = channel_table[c];
    if (priority < record.priority)
        return;
    reset_channel(record);
    record.priority = priority;
    record.stream_pos = static_cast<Position>(sequence + 2);
    record.tempo = 0xFF;
    record.tempo_phase = 0xFF;
    record.ticks_left = 1;
    engine.music_active = 1;
    silence_voice(c);
}
}  // namespace

Position find_sequence(uint8_t song)
{
    if (engine.song_table == 0 || song >= kSongTableEntries)
        return 0;
    const Position sequence = space_read16(static_cast<Position>(engine.song_table + 2 * song));
    if (sequence == 0 || space_read8(sequence) >= kChannelCount)
        return 0;
    return sequence;
}

void start_sequence(uint8_t song)
{
    const Position sequence = find_sequence(song);
    if (sequence != 0)
        start_core(sequence);
}

void drain_requests()
{
    while (request_queue.queue_tail != request_queue.queue_head) {
        const uint8_t song = request_queue.slot[request_queue.queue_tail];
        const Position sequence = find_sequence(song);
        if (sequence != 0) {
            // A request for channel 0 switches the pulse off, even when the
            // priority rule then rejects it.
            if (sequence_channel(sequence) == 0)
                pulse.pulse_mode = 0;
            start_core(sequence);
        }
        request_queue.queue_tail = static_cast<uint8_t>((request_queue.queue_tail + 1) & 0x0F);
    }
}
