// The entry points the driver services call: the step, the queue's
// producer side, bank selection and the data addresses.
#include "bank_layout.h"
#include "beat_counter.h"
#include "engine.h"
#include "engine_state.h"
#include "event_reader.h"
#include "song_start.h"

namespace {
// The built-in BankTable has one entry, bank 0.
constexpr unsigned kBankCount = 1;
}  // namespace

void sequencer_step()
{
    drain_requests();
    run_channels();
    beat_tick();
}

// The slot is written before queue_head moves. With 15 requests pending
// the ring has no room: the new request is dropped, so the pending ones
// are not lost (a 16th slot would make the ring look empty).
void enqueue_request(uint16_t song)
{
    const uint8_t head = request_queue.queue_head;
    const uint8_t next = static_cast<uint8_t>((head + 1) & 0x0F);
    if (next == request_queue.queue_tail)
        return;
    request_queue.slot[head] = static_cast<uint8_t>(song);
    request_queue.queue_head = next;
}

// A bank without a BankTable entry leaves song_table as it is.
Position select_bank(uint16_t bank)
{
    if (bank < kBankCount)
        engine.song_table = space_read16(static_cast<Position>(kBankTablePos + 2 * bank));
    return engine.song_table;
}

// Selectors beyond 4 have no address: 0.
uint16_t query_address(uint16_t selector)
{
    switch (selector) {
    case 0:
        return data_space_segment;
    case 1:
    case 2:
        return engine.song_table;
    case 3:
        return kInstrumentTablePos;
    case 4:
        return kBuiltinSongTablePos;
    default:
        return 0;
    }
}

uint8_t channel_ticks(uint16_t channel)
{
    const uint8_t c = static_cast<uint8_t>(channel);
    return c < kChannelCount ? channel_table[c].ticks_left : 0;
}
