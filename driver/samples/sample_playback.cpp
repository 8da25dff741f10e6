#include "driver/samples/sample_playback.h"

#include "driver/engine/engine_state.h"
#include "driver/engine/opl_port.h"
#include "driver/samples/pit_timer.h"
#include "driver/samples/sample_level.h"
#include "driver/samples/sample_voice.h"
#include "platform/pc_ports.h"

constinit SamplePlayback playback = kSamplePlaybackAtLoad;

namespace {

bool sample_in_progress() { return *static_cast<volatile uint8_t*>(&playback.sample_in_progress) != 0; }

bool sample_entry_owns_timer(platform::FarPtr vector)
{
    return !playback.sample_entry.is_null() && vector == playback.sample_entry;
}

// The end of a sample: the music handler and its rate come back, and no
// Channel advances until the next Sequence is started. A sample started
// while the timer service was stopped (only an outside caller can do that)
// gives int 08h back to the handler it found, the BIOS clock, and with it
// the standard rate (divisor_after_sample 0): at 1365 that clock would run
// 48 times too fast.
void end_sample()
{
    program_timer(playback.divisor_after_sample);
    playback.sample_pos.offset = 0;
    platform::write_vector_table(pc::kTimerVector, playback.sample_resume_vector);
    engine.music_active = 0;
    playback.sample_in_progress = 0;
}

}  // namespace

void StartSample(platform::FarPtr data, uint16_t length)
{
    // A register function calls this with interrupts already disabled; the
    // set-up must not be interrupted by anything that writes the chip,
    // whoever the caller is.
    platform::disable_interrupts();

    // Divisor 65536: the phase-advance wait measures on the full count range.
    program_timer(0);
    set_up_sample_voice();

    playback.sample_pos = data;
    playback.sample_start = data.offset;
    playback.sample_length = length;
    playback.sample_enabled = 1;
    playback.sample_in_progress = 1;

    // Modulator at full level. From here on register 0x40 stays selected on
    // the index port and the handler writes the data port only.
    write_register(kSampleLevelRegister, 0x00);

    playback.sample_entry = platform::bind_entry(platform::Entry::sample_timer, sample_timer_handler);
    // A sample that replaces a playing one keeps the handler the first one
    // saved, the music handler, not sample_timer_handler itself.
    const platform::FarPtr current = platform::dos_get_vector(pc::kTimerVector);
    if (!sample_entry_owns_timer(current))
        playback.sample_resume_vector = current;
    platform::dos_set_vector(pc::kTimerVector, playback.sample_entry);
    program_timer(playback.sample_divisor);

    // DOS may enable interrupts inside its vector calls, and a music step
    // taken there selects other registers: select register 0x40 again
    // before the first sample interrupt can come.
    write_index(kSampleLevelRegister);
    platform::enable_interrupts();
}

uint16_t GetSamplePosition() { return *static_cast<volatile uint16_t*>(&playback.sample_pos.offset); }

void SetSampleEnable(uint16_t flag)
{
    *static_cast<volatile uint8_t*>(&playback.sample_enabled) = static_cast<uint8_t>(flag);
}

platform::FarPtr sample_timer_handler(platform::Registers&)
{
    bool more = false;
    if (playback.sample_enabled) {
        const uint8_t byte = platform::far_read8(playback.sample_pos);
        ++playback.sample_pos.offset;  // wraps within the data's segment
        write_data(sample_level(byte));
        // Tested after the output: a sample of length 0 still plays its
        // first byte.
        more = static_cast<uint16_t>(playback.sample_pos.offset - playback.sample_start) < playback.sample_length;
    }
    if (!more)
        end_sample();
    platform::end_of_interrupt();
    return {0, 0};
}

// StopTimer can take int 08h away in mid-sample and leave the sample's
// state behind: the vector, not the state, says who owns the timer. The
// waits poll this with interrupts enabled, so the vector is read from the
// table itself, not through DOS.
bool sample_holds_chip()
{
    return sample_in_progress() && sample_entry_owns_timer(platform::read_vector_table(pc::kTimerVector));
}

void stop_sample()
{
    const uint16_t flags = platform::save_flags();
    platform::disable_interrupts();
    if (sample_holds_chip())
        end_sample();
    platform::restore_flags(flags);
}
