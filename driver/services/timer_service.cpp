#include "driver/services/timer_service.h"

#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/pulse_effect.h"
#include "driver/samples/sample_playback.h"
#include "driver/services/driver_functions.h"
#include "platform/pc_ports.h"

using namespace platform;

namespace {
constexpr uint8_t kSpeakerGate = 0x01;
}  // namespace

constinit TimerService timer_service = kTimerServiceAtLoad;

namespace {

// The int 08h handler that is not the driver's own: while the service runs,
// the one it passes on to; while a sample begun with the service stopped
// holds the timer, the one that sample gives it back to; otherwise whatever
// owns int 08h.
FarPtr timer_owner_outside_driver()
{
    if (timer_service.running)
        return timer_service.previous_timer_vector;
    if (sample_holds_chip())
        return playback.sample_resume_vector;
    return dos_get_vector(pc::kTimerVector);
}

}  // namespace

// StartTimer runs only while the service is stopped: a second start would
// record the music handler itself as the previous handler, and every 48th
// interrupt would then jump back into it for ever. Called while running
// (only an outside caller can do that), it does nothing. Called while a
// sample begun with the service stopped plays, it records the handler the
// sample would have given int 08h back to, not the sample's handler, and
// takes int 08h from the sample as StopTimer would.
void StartTimer()
{
    if (timer_service.running)
        return;
    select_bank(0);
    disable_interrupts();
    timer_service.previous_timer_vector = timer_owner_outside_driver();
    dos_set_vector(pc::kTimerVector, bind_entry(Entry::music_timer, music_timer_handler));
    reset_engine();
    program_timer(kMusicDivisor);
    out_port(pc::kSystemControlPort, static_cast<uint8_t>(in_port(pc::kSystemControlPort) & ~kSpeakerGate));
    request_queue.queue_head = 0;
    request_queue.queue_tail = 0;
    timer_service.running = 1;
    playback.divisor_after_sample = kMusicDivisor;
    enable_interrupts();
}

// StopTimer always resets the chip and the channels and sets the standard
// rate, so that a caller stepping the music itself can silence it. It gives
// int 08h to the handler outside the driver only when the driver owns it:
// never a null vector (before the first start there is none) and never one
// of the driver's own.
void StopTimer()
{
    disable_interrupts();
    if (timer_service.running || sample_holds_chip()) {
        const FarPtr owner = timer_owner_outside_driver();
        if (!owner.is_null())
            dos_set_vector(pc::kTimerVector, owner);
    }
    enable_interrupts();
    reset_engine();
    program_timer(0);  // 65536: the standard rate
    timer_service.running = 0;
    playback.divisor_after_sample = 0;
}

FarPtr music_timer_handler(Registers&)
{
    pulse_section();
    if (--timer_service.step_divider == 0) {
        timer_service.step_divider = kStepInterval;
        sequencer_step();
    }
    if (--timer_service.clock_divider == 0) {
        timer_service.clock_divider = kClockInterval;
        // The previous handler acknowledges the controller itself.
        if (!timer_service.previous_timer_vector.is_null())
            return timer_service.previous_timer_vector;
    }
    end_of_interrupt();
    return {};
}
