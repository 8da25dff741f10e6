#include "engine_json.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "driver/engine/effects.h"
#include "driver/engine/engine_state.h"
#include "driver/music/builtin_bank.h"

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
Json list(const T* values, size_t count)
{
    Json array = Json::array();
    for (size_t i = 0; i < count; ++i)
        array.push_back(static_cast<long>(values[i]));
    return array;
}

// One line in the form the trace has always printed: ", " between members
// and elements, ": " after a name; numbers and strings as the library
// writes them.
void write_spaced(const Json& value, std::string& out)
{
    if (value.is_object()) {
        out += '{';
        const char* separator = "";
        for (const auto& [name, member] : value.items()) {
            out += separator;
            out += Json(name).dump();
            out += ": ";
            write_spaced(member, out);
            separator = ", ";
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        const char* separator = "";
        for (const auto& element : value) {
            out += separator;
            write_spaced(element, out);
            separator = ", ";
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

Json channel_json(const Channel& c)
{
    Json o;
    o["volume_trim"] = c.volume_trim;
    o["stream_pos"] = c.stream_pos;
    o["ticks_left"] = c.ticks_left;
    o["loop_count"] = c.loop_count;
    o["octave_shift"] = c.octave_shift;
    o["priority"] = c.priority;
    o["call_depth"] = c.call_depth;
    o["call_stack"] = list(c.call_stack, kCallDepth);
    o["semitone_shift"] = c.semitone_shift;
    o["slide_rate"] = c.slide_rate;
    o["slide_phase"] = c.slide_phase;
    o["slide_step"] = c.slide_step;
    o["vibrato_step"] = c.vibrato_step;
    o["vibrato_depth_shift"] = c.vibrato_depth_shift;
    o["vibrato_count"] = c.vibrato_count;
    o["vibrato_period"] = c.vibrato_period;
    o["vibrato_delay"] = c.vibrato_delay;
    o["vibrato_rate"] = c.vibrato_rate;
    o["vibrato_phase"] = c.vibrato_phase;
    o["vibrato_wait"] = c.vibrato_wait;
    o["volume_offset"] = c.volume_offset;
    o["release_at"] = c.release_at;
    o["fine_tune"] = c.fine_tune;
    o["tempo"] = c.tempo;
    o["tempo_phase"] = c.tempo_phase;
    o["freq_lo"] = c.freq_lo;
    o["freq_hi"] = c.freq_hi;
    o["pitch_effect"] = effect_name(c.pitch_effect);
    o["table_effect"] = effect_name(c.table_effect);
    o["gate"] = c.gate;
    o["modulator_level"] = c.modulator_level;
    o["carrier_level"] = c.carrier_level;
    o["level_offset"] = c.level_offset;
    o["additive"] = c.additive;
    o["mod_velocity_shift"] = c.mod_velocity_shift;
    o["car_velocity_shift"] = c.car_velocity_shift;
    o["velocity"] = c.velocity;
    o["cut_at"] = c.cut_at;
    o["random_length_mask"] = c.random_length_mask;
    o["table_rate"] = c.table_rate;
    o["table_phase"] = c.table_phase;
    o["table_length"] = c.table_length;
    o["table_index"] = c.table_index;
    o["table_register"] = c.table_register;
    o["table_ptr"] = c.table_ptr;
    o["follow_tempo"] = c.follow_tempo;
    o["note"] = c.note;
    o["bend"] = c.bend;
    return o;
}

Json globals_json()
{
    Json o;
    o["current_channel"] = engine.current_channel;
    o["current_operator"] = engine.current_operator;
    o["music_active"] = engine.music_active;
    o["global_tempo"] = engine.global_tempo;
    o["random_state"] = engine.random_state;
    o["rhythm_bits"] = engine.rhythm_bits;
    o["depth_bits"] = engine.depth_bits;
    o["song_table"] = engine.song_table;
    o["last_length"] = engine.last_length;
    o["queue_head"] = request_queue.queue_head;
    o["queue_tail"] = request_queue.queue_tail;
    o["drum_instrument_level"] = list(drums.drum_instrument_level, kDrumCount);
    o["drum_offset"] = list(drums.drum_offset, kDrumCount);
    o["drum_level"] = list(drums.drum_level, kDrumCount);
    o["beat_length"] = beat.beat_length;
    o["beat_countdown"] = beat.beat_countdown;
    o["beat_phase"] = beat.beat_phase;
    o["beat_count"] = beat.beat_count;
    o["beat_armed"] = beat.beat_armed;
    o["pulse_mode"] = pulse.pulse_mode;
    o["pulse_period"] = pulse.pulse_period;
    o["pulse_countdown"] = pulse.pulse_countdown;
    o["pulse_phase"] = pulse.pulse_phase;
    o["pulse_period_table"] = pulse.pulse_period_table;
    o["pulse_pitch_table"] = pulse.pulse_pitch_table;
    return o;
}

}  // namespace

const char* effect_name(EffectRoutine routine)
{
    if (routine == no_effect)
        return "no_effect";
    if (routine == vibrato_tick)
        return "vibrato_tick";
    if (routine == slide_tick)
        return "slide_tick";
    if (routine == table_tick)
        return "table_tick";
    return "unknown";
}

std::string engine_state_json()
{
    Json channels = Json::array();
    for (uint8_t c = 0; c < kChannelCount; ++c)
        channels.push_back(channel_json(channel_table[c]));
    Json addresses;
    addresses["instrument_table"] = kInstrumentTablePos;
    addresses["builtin_song_table"] = kBuiltinSongTablePos;
    addresses["bank_end"] = builtin_bank_end();
    Json state;
    state["channels"] = std::move(channels);
    state["globals"] = globals_json();
    state["addresses"] = std::move(addresses);
    std::string text;
    write_spaced(state, text);
    return text;
}
