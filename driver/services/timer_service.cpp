#include "driver/services/timer_service.h"

#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/samples/sample_playback.h"
#include "driver/services/driver_functions.h"
#include "platform/pc_ports.h"

using namespace platform;

namespace {
constexpr uint8_t kSpeakerGate = 0x01;
}  // namespace

constinit TimerService timer_service = kTimerServiceAtLoad;

// StartTimer runs only while the service is stopped: a second start would
// record the music handler itself as the previous handler, and every 48th
// interrupt would then jump back into it for ever. Called while running
// (only an outside caller can do that), it does nothing.
void StartTimer()
{
    if (timer_service.running)
        return;
    select_bank(0);
    disable_interrupts();
    timer_service.previous_timer_vector = dos_get_vector(pc::kTimerVector);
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

// Likewise StopTimer does nothing while the service is stopped: before the
// first start there is no previous handler to give int 08h back to.
void StopTimer()
{
    if (!timer_service.running)
        return;
    disable_interrupts();
    dos_set_vector(pc::kTimerVector, timer_service.previous_timer_vector);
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
    out_port(pc::kPicCommandPort, pc::kEndOfInterrupt);
    return {};
}
