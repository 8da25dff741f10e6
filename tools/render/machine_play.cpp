/*
 * Runs a render script on a card with an empty sink and gathers what the driver did into one
 * MachinePlay. Two callbacks fill it during the run: one samples the driver's channel and beat
 * records at timer interrupts, the other appends register writes. The instrument records are read
 * from the driver's data space once the run is over, so they show its final state.
 */
#include "tools/render/machine_play.h"

#include "driver/engine/channel.h"
#include "driver/engine/effects.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/instrument_table.h"
#include "platform/host/pc_machine.h"
#include "tools/render/emulated_card.h"

namespace render {
namespace {

constexpr uint8_t kKeyBit = 0x20;

// An effect counts as running when the channel's pointer equals that effect's tick function.
// Vibrato and slide share `pitch_effect`, so at most one of the two is set.
ChannelSample sample_channel(const Channel& c, bool pulse_on)
{
    ChannelSample s;
    s.flags = static_cast<uint8_t>((c.ticks_left ? ChannelSample::playing : 0) |
                                   (c.freq_hi & kKeyBit ? ChannelSample::keyed : 0) |
                                   (c.pitch_effect == vibrato_tick ? ChannelSample::vibrato : 0) |
                                   (c.pitch_effect == slide_tick ? ChannelSample::slide : 0) |
                                   (c.table_effect == table_tick ? ChannelSample::table : 0) |
                                   (pulse_on ? ChannelSample::pulse : 0));
    s.modulator_level = c.modulator_level;
    s.carrier_level = c.carrier_level;
    s.additive = c.additive;
    return s;
}

// The engine as the last step left it. The driver's records are the host
// process's own statics while the simulated PC runs it.
EngineSample sample_engine(Ticks t)
{
    EngineSample s;
    s.time = t;
    for (uint8_t c = 0; c < kEngineChannels; ++c)
        s.channels[c] = sample_channel(channel_table[c], c == 0 && pulse.pulse_mode != 0);
    s.beat_set = beat.beat_length != 0;
    s.beat_count = beat.beat_count;
    return s;
}

}  // namespace

bool play_on_machine(const MachineRenderOptions& options, MachinePlay& out, std::string& error)
{
    host::GameScript script;
    if (!build_render_script(options, script, error))
        return false;
    // Cleared only after the script is built, so a failure leaves the caller's `out` as it was.
    out = MachinePlay{};
    // Every timer interrupt, before its handler: the state of the step
    // before. Only changes are kept.
    host::MachineObserver observer;
    observer.interrupt = [&out](host::SimTime t) {
        EngineSample s = sample_engine(t);
        // EngineSample's == ignores `time`; otherwise each interrupt would look like a change and
        // be kept.
        if (out.engine.empty() || !(out.engine.back() == s))
            out.engine.push_back(s);
    };
    host::set_machine_observer(std::move(observer));
    EmulatedCard card{SampleSink{}};
    render_machine(script, card, [&out](const RegisterWrite& w) { out.capture.writes.push_back(w); });
    // The observer holds a reference to the caller's `out`, so it must not outlive this call.
    host::set_machine_observer({});
    out.capture.end = script.end;
    for (uint8_t n = 0; n < kInstrumentSlots; ++n) {
        // Position 0 means the number has no entry; its optional stays empty.
        const Position at = find_instrument(n);
        if (at == 0)
            continue;
        InstrumentBytes bytes;
        for (int i = 0; i < kInstrumentBytes; ++i)
            bytes[i] = space_read8(static_cast<Position>(at + i));
        out.instruments[n] = bytes;
    }
    return true;
}

}  // namespace render
