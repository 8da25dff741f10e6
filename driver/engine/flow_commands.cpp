// Commands that steer a channel: loops, jumps, calls and stops, starting
// and stopping other channels, the timed commands that are not notes,
// tempo, gate, cut point, priority and the raw register write.
#include "chip/opl2_register_map.h"
#include "command_routines.h"
#include "engine_state.h"
#include "opl_port.h"
#include "song_start.h"
#include "voice.h"
#include "voice_registers.h"

// ---- Flow ------------------------------------------------------------------

// One counter per channel: loops do not nest, CALL does not save it. A
// count of 0 plays the body 256 times.
Outcome cmd_loop(CommandCall& call)
{
    if (--call.record.loop_count != 0)
        call.next = call.position(1);
    return Outcome::continue_read;
}

Outcome cmd_jump(CommandCall& call)
{
    call.next = call.position(1);
    return Outcome::continue_read;
}

// A fifth pending CALL has no room on call_stack: the Sequence is broken
// and the channel stops, as at an opcode without a command.
Outcome cmd_call(CommandCall& call)
{
    Channel& r = call.record;
    if (r.call_depth >= kCallDepth)
        return Outcome::stop;
    r.call_stack[r.call_depth++] = call.next;
    call.next = call.position(1);
    return Outcome::continue_read;
}

// A RETURN without a pending CALL has nowhere to go: the channel stops.
Outcome cmd_return(CommandCall& call)
{
    Channel& r = call.record;
    if (r.call_depth == 0 || r.call_depth > kCallDepth)
        return Outcome::stop;
    call.next = r.call_stack[--r.call_depth];
    return Outcome::continue_read;
}

Outcome cmd_stop(CommandCall&) { return Outcome::stop; }

// ---- Other channels --------------------------------------------------------

// 0xFF starts nothing. A start on the issuing channel itself resets its
// record for the new Sequence, but the read goes on in the issuing stream
// (whose position is stored when the read ends), so the new Sequence's
// events are never read.
Outcome cmd_start_sequence(CommandCall& call)
{
    if (call.p() != 0xFF)
        start_sequence(call.p());
    return Outcome::continue_read;
}

namespace {
void make_idle(Channel& target)
{
    target.ticks_left = 0;
    target.priority = 0;
    target.stream_pos = 0;
}
}  // namespace

// Channel numbers above 9 name no channel: the command does nothing.
Outcome cmd_stop_channel(CommandCall& call)
{
    const uint8_t n = call.p();
    if (n < kChannelCount)
        make_idle(channel_table[n]);
    return Outcome::continue_read;
}

// Idle, trim cleared and the voice muted: FM connection, carrier at full
// attenuation with the fastest release, key off. freq_hi keeps its value,
// the modulator is not touched, rhythm mode makes no exception. Channel
// numbers above 9 name no channel: the command does nothing.
Outcome cmd_silence_channel(CommandCall& call)
{
    const uint8_t n = call.p();
    if (n >= kChannelCount)
        return Outcome::continue_read;
    if (n == 0)
        pulse.pulse_mode = 0;
    Channel& target = channel_table[n];
    make_idle(target);
    target.volume_trim = 0;
    const uint8_t issuing = engine.current_channel;
    engine.current_channel = n;
    if (has_voice(n)) {
        const uint8_t op = OperatorOffsetTable[n];
        write_register(static_cast<uint8_t>(opl2::kFeedbackConnection + n), 0x00);
        write_register(static_cast<uint8_t>(opl2::kLevel + opl2::kCarrierOffset + op), opl2::kTotalLevelSilent);
        write_register(static_cast<uint8_t>(opl2::kSustainRelease + opl2::kCarrierOffset + op), 0xFF);
        write_register(static_cast<uint8_t>(opl2::kKeyBlock + n), 0x00);
    }
    engine.current_channel = issuing;
    return Outcome::continue_read;
}

// ---- Timing ----------------------------------------------------------------

Outcome cmd_rest(CommandCall& call)
{
    set_length(call.record, call.p());
    key_off(call.record);
    return timed_outcome(call.p());
}

Outcome cmd_hold(CommandCall& call)
{
    set_length(call.record, call.p());
    return timed_outcome(call.p());
}

Outcome cmd_rekey(CommandCall& call)
{
    set_length(call.record, call.p());
    key_on(call.record);
    return timed_outcome(call.p());
}

Outcome cmd_set_gate(CommandCall& call)
{
    call.record.gate = call.p() & 7;
    return Outcome::continue_read;
}

// ---- Tempo -----------------------------------------------------------------

Outcome cmd_set_global_tempo(CommandCall& call)
{
    engine.global_tempo = call.p();
    return Outcome::continue_read;
}

Outcome cmd_take_global_tempo(CommandCall& call)
{
    call.record.tempo = engine.global_tempo;
    return Outcome::continue_read;
}

// Signed change held within 1..255: a sum above 255 gives 255, a
// subtraction that passes below 0 gives 1; one landing exactly on 0 gives 0.
Outcome cmd_add_tempo(CommandCall& call)
{
    Channel& r = call.record;
    const uint8_t p = call.p();
    const unsigned sum = r.tempo + p;
    if (p < 0x80) {
        r.tempo = sum > 0xFF ? 0xFF : static_cast<uint8_t>(sum);
    } else {
        const uint8_t result = static_cast<uint8_t>(sum);
        r.tempo = result >= r.tempo ? 1 : result;
    }
    return Outcome::continue_read;
}

// ---- Registers -------------------------------------------------------------

// The register number as it stands, on any channel, channel 9 included.
Outcome cmd_write_register(CommandCall& call)
{
    write_register(call.p(), call.byte(2));
    return Outcome::continue_read;
}

Outcome cmd_nop(CommandCall&) { return Outcome::continue_read; }
