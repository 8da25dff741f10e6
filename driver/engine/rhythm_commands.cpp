// The rhythm section: in rhythm mode voices 6, 7 and 8 become five drums
// keyed by bits 4..0 of register 0xBD. Register 0xBD is never read back;
// rhythm_bits and depth_bits are its shadows.
#include "chip/opl2_register_map.h"
#include "command_routines.h"
#include "engine_state.h"
#include "instrument_table.h"
#include "opl_port.h"
#include "voice.h"
#include "voice_registers.h"

namespace {
// The operator whose level each drum's level commands set, by drum index.
// Hi-hat and snare are voice 7's operators, tom-tom and top cymbal voice
// 8's, the bass drum is voice 6's carrier.
constexpr uint8_t kDrumLevelRegister[kDrumCount] = {
    opl2::modulator_register(opl2::kLevel, 7), opl2::carrier_register(opl2::kLevel, 8),
    opl2::modulator_register(opl2::kLevel, 8), opl2::carrier_register(opl2::kLevel, 7),
    opl2::carrier_register(opl2::kLevel, 6),
};

// Loads instrument n onto a rhythm voice. The voice is named by
// current_channel / current_operator, but the record whose offsets shape
// the levels and which keeps additive and the level bytes is the issuing
// channel's. An instrument number without an entry leaves the voice, and
// its drums' instrument levels, as they were.
void load_rhythm_voice(Channel& issuing, uint8_t voice, uint8_t n, int drum_a, int drum_b)
{
    const Position instrument = find_instrument(n);
    if (instrument == 0)
        return;
    engine.current_channel = voice;
    engine.current_operator = OperatorOffsetTable[voice];
    if (drum_a >= 0)
        drums.drum_instrument_level[drum_a] = space_read8(static_cast<Position>(instrument + modulator_ksl_attenuation));
    drums.drum_instrument_level[drum_b] = space_read8(static_cast<Position>(instrument + carrier_ksl_attenuation));
    load_instrument(issuing, instrument);
}

// Register 0xB0 + voice = value AND 0x2F (key bit, block bits 3..2 and
// the F-number's top bits), also kept in the channel's freq_hi; then the
// F-number's low byte.
void set_rhythm_frequency(uint8_t voice, uint8_t b_value, uint8_t a_value)
{
    const uint8_t hi = b_value & 0x2F;
    write_register(static_cast<uint8_t>(opl2::kKeyBlock + voice), hi);
    channel_table[voice].freq_hi = hi;
    write_register(static_cast<uint8_t>(opl2::kFNumberLow + voice), a_value);
}

void write_drum_level(uint8_t drum)
{
    const uint8_t s = static_cast<uint8_t>(drums.drum_instrument_level[drum] + drums.drum_offset[drum] + drums.drum_level[drum]);
    write_register(kDrumLevelRegister[drum], clamp_level(s));
}

// For each drum in the mask, hi-hat first: change its value, write its level.
template <typename Change>
Outcome for_drums(CommandCall& call, Change change)
{
    const uint8_t mask = call.p();
    const uint8_t v = call.byte(2);
    for (uint8_t drum = 0; drum < kDrumCount; ++drum) {
        if (mask & (1 << drum)) {
            change(drum, v);
            write_drum_level(drum);
        }
    }
    return Outcome::continue_read;
}
}  // namespace

// Instruments p, b2, b3 for voices 6, 7, 8 and their three frequencies
// b4..b9. Register 0xBD is not written: the chip enters rhythm mode with
// the first DRUM_HIT.
Outcome cmd_rhythm_setup(CommandCall& call)
{
    const uint8_t channel = engine.current_channel;
    const uint8_t op = engine.current_operator;
    load_rhythm_voice(call.record, 6, call.p(), -1, bass_drum);
    load_rhythm_voice(call.record, 7, call.byte(2), hi_hat, snare_drum);
    load_rhythm_voice(call.record, 8, call.byte(3), tom_tom, top_cymbal);
    set_rhythm_frequency(6, call.byte(4), call.byte(5));
    set_rhythm_frequency(7, call.byte(6), call.byte(7));
    set_rhythm_frequency(8, call.byte(8), call.byte(9));
    engine.rhythm_bits = opl2::kRhythmMode;
    engine.current_channel = channel;
    engine.current_operator = op;
    return Outcome::continue_read;
}

// Keys the struck drums off and on again within one index selection, so
// their sound starts afresh; the other drums keep their key bits.
Outcome cmd_drum_hit(CommandCall& call)
{
    const uint8_t p = call.p();
    write_index(opl2::kRhythmRegister);
    short_settle();
    write_data(static_cast<uint8_t>((engine.rhythm_bits & ~(p & opl2::kDrumKeys)) | opl2::kRhythmMode));
    long_settle();
    engine.rhythm_bits = static_cast<uint8_t>(engine.rhythm_bits | p);
    write_data(static_cast<uint8_t>(engine.rhythm_bits | engine.depth_bits | opl2::kRhythmMode));
    long_settle();
    return Outcome::continue_read;
}

Outcome cmd_rhythm_off(CommandCall&)
{
    engine.rhythm_bits = 0;
    write_register(opl2::kRhythmRegister, engine.depth_bits & (opl2::kDeepTremolo | opl2::kDeepVibrato));
    return Outcome::continue_read;
}

// The sum instrument level + offset + level is taken mod 256 before the
// clamp: an offset that takes it below 0 gives 63 (silent).
Outcome cmd_set_drum_level(CommandCall& call)
{
    return for_drums(call, [](uint8_t drum, uint8_t v) { drums.drum_level[drum] = v; });
}

Outcome cmd_add_drum_offset(CommandCall& call)
{
    return for_drums(call, [](uint8_t drum, uint8_t v) { drums.drum_offset[drum] = static_cast<uint8_t>(drums.drum_offset[drum] + v); });
}

Outcome cmd_set_drum_offset(CommandCall& call)
{
    return for_drums(call, [](uint8_t drum, uint8_t v) { drums.drum_offset[drum] = v; });
}
