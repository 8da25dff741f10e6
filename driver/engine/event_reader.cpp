#include "event_reader.h"

#include "accumulator.h"
#include "chip/opl2_register_map.h"
#include "engine_state.h"
#include "voice.h"
#include "voice_registers.h"

void run_channels()
{
    if (!engine.music_active)
        return;
    for (int c = kChannelCount - 1; c >= 0; --c) {
        const uint8_t channel = static_cast<uint8_t>(c);
        engine.current_channel = channel;
        Channel& record = channel_table[channel];
        if (record.ticks_left == 0)
            continue;
        engine.current_operator = has_voice(channel) ? OperatorOffsetTable[channel] : kNoOperator;
        if (record.follow_tempo)
            record.tempo = engine.global_tempo;
        if (accumulate(record.tempo_phase, record.tempo)) {
            if (--record.ticks_left == 0) {
                const Outcome outcome = read_events(record);
                if (outcome == Outcome::stop || outcome == Outcome::end_no_effects)
                    continue;
            } else if (record.ticks_left == record.release_at || record.ticks_left == record.cut_at) {
                key_off(record);
            }
        }
        record.pitch_effect(record);
        record.table_effect(record);
    }
}

Outcome read_events(Channel& record)
{
    Position pos = record.stream_pos;
    for (unsigned budget = kEventsPerRead; budget != 0; --budget) {
        const uint8_t b0 = space_read8(pos);
        const uint8_t b1 = space_read8(static_cast<Position>(pos + 1));
        if (b0 < 0x80) {
            set_note_frequency(record, b0);
            key_on(record);
            set_length(record, b1);
            pos = static_cast<Position>(pos + 2);
            if (record.mod_velocity_shift || record.car_velocity_shift) {
                record.velocity = space_read8(pos);
                pos = static_cast<Position>(pos + 1);
                // Both levels, whatever the connection.
                const uint8_t c = engine.current_channel;
                write_operator_register(c, engine.current_operator, opl2::kLevel + opl2::kCarrierOffset, compute_carrier_level(record));
                write_operator_register(c, engine.current_operator, opl2::kLevel, compute_modulator_level(record));
            }
            if (engine.last_length == 0)
                continue;
            record.stream_pos = pos;
            return Outcome::end;
        }
        const Command& command = command_table[b0 & 0x7F];
        CommandCall call{record, pos, static_cast<Position>(pos + command.length)};
        const Outcome outcome = command.run(call);
        if (outcome == Outcome::continue_read) {
            pos = call.next;
            continue;
        }
        if (outcome == Outcome::stop) {
            stop_channel(record);
            return outcome;
        }
        record.stream_pos = call.next;
        return outcome;
    }
    stop_channel(record);
    return Outcome::stop;
}

void stop_channel(Channel& record)
{
    record.priority = 0;
    record.stream_pos = 0;
    record.ticks_left = 0;
    key_off(record);
}
