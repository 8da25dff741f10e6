#include "effects.h"

#include "accumulator.h"
#include "chip/opl2_register_map.h"
#include "engine_state.h"
#include "voice.h"
#include "voice_registers.h"

namespace {
void write_frequency(const Channel& record)
{
    write_voice_register(engine.current_channel, opl2::kFNumberLow, record.freq_lo);
    write_voice_register(engine.current_channel, opl2::kKeyBlock, record.freq_hi);
}
}  // namespace

void no_effect(Channel&) {}

// A triangle around the note's pitch: vibrato_step is added at every carry
// and its sign flips whenever vibrato_count runs out. The high byte of the
// sum goes into freq_hi's low bits unmasked, so parameters that carry the
// F-number outside 0..0x3FF disturb the block (never more than the shadow).
void vibrato_tick(Channel& record)
{
    if (record.vibrato_wait != 0) {
        --record.vibrato_wait;
        return;
    }
    if (!accumulate(record.vibrato_phase, record.vibrato_rate))
        return;
    if (--record.vibrato_count == 0) {
        record.vibrato_step = static_cast<int16_t>(-record.vibrato_step);
        record.vibrato_count = record.vibrato_period;
    }
    const uint16_t f = static_cast<uint16_t>(shadow_fnumber(record) + record.vibrato_step);
    record.freq_lo = static_cast<uint8_t>(f);
    record.freq_hi = static_cast<uint8_t>((record.freq_hi & 0xFC) | static_cast<uint8_t>(f >> 8));
    write_frequency(record);
}

// The F-number moves by slide_step per carry; above 0x2DE it is halved one
// block up, at 0x184 or below doubled one block down, so the pitch moves
// smoothly across octaves. The block wraps 7 -> 0 and 0 -> 7; the key bit
// stays. A result whose low 10 bits are all 0 is written as it is.
void slide_tick(Channel& record)
{
    if (!accumulate(record.slide_phase, record.slide_rate))
        return;
    uint16_t f = shadow_fnumber(record);
    uint8_t block = record.freq_hi & opl2::kBlockField;
    const uint8_t key = record.freq_hi & opl2::kKeyOn;
    f = static_cast<uint16_t>(f + record.slide_step);
    if (record.slide_step >= 0) {
        if (static_cast<int16_t>(f) >= 0x2DE) {
            f = static_cast<uint16_t>(f >> 1);
            block = static_cast<uint8_t>((block + opl2::kBlockStep) & opl2::kBlockField);
        }
    } else if (static_cast<int16_t>(f) <= 0x184) {
        f = static_cast<uint16_t>(f << 1);
        block = static_cast<uint8_t>((block - opl2::kBlockStep) & opl2::kBlockField);
    }
    f &= opl2::kFNumberField;
    record.freq_lo = static_cast<uint8_t>(f);
    record.freq_hi = static_cast<uint8_t>((f >> 8) | block | key);
    write_frequency(record);
}

// Steps table_index down (back to table_length after 0, or whenever it
// has bit 7 set) and writes that byte of the table into the voice's
// register table_register + op.
void table_tick(Channel& record)
{
    if (!accumulate(record.table_phase, record.table_rate))
        return;
    record.table_index = static_cast<uint8_t>(record.table_index - 1);
    if (record.table_index & 0x80)
        record.table_index = record.table_length;
    const uint8_t value = space_read8(static_cast<Position>(record.table_ptr + record.table_index));
    write_operator_register(engine.current_channel, engine.current_operator, record.table_register, value);
}
