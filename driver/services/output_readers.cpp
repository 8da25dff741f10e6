#include "driver/services/output_readers.h"

#include "chip/opl2_register_map.h"
#include "driver/engine/channel.h"
#include "driver/engine/opl_port.h"
#include "driver/engine/voice_registers.h"
#include "driver/samples/sample_playback.h"

namespace {
bool reads_from(const Channel& channel, Position begin)
{
    if (channel.stream_pos >= begin)
        return true;
    const uint8_t depth = channel.call_depth < kCallDepth ? channel.call_depth : kCallDepth;
    for (uint8_t i = 0; i < depth; ++i) {
        if (channel.call_stack[i] >= begin)
            return true;
    }
    return false;
}
}  // namespace

uint8_t stop_output_readers(Position begin)
{
    uint8_t stopped = 0;
    const bool sampling = sample_holds_chip();
    for (uint8_t c = 0; c < kChannelCount; ++c) {
        Channel& channel = channel_table[c];
        if (channel.ticks_left == 0 || !reads_from(channel, begin))
            continue;
        // Idle as after STOP_CHANNEL, and the voice cut off so that no note
        // of the old Sequence keeps sounding; voice 0 belongs to a sample
        // while one plays, and stays as the sample set it up.
        channel.ticks_left = 0;
        channel.priority = 0;
        channel.stream_pos = 0;
        if (c != 0 || !sampling)
            silence_voice(c);
        ++stopped;
    }
    // A playing sample writes only the data port: give it register 0x40
    // (voice 0's modulator level) back on the index port.
    if (sampling && stopped != 0)
        write_index(opl2::modulator_register(opl2::kLevel, 0));
    return stopped;
}
