// The register functions that start a sample, and the waits.
//
// The waits poll with interrupts enabled and give the caller's interrupt
// state back before they return.
//
// WaitSampleStart returns once the position is not 0 or once no sample
// holds the timer any more. A sample whose data begin at offset 0 (every
// loaded sample) shows position 0 both before its first interrupt and
// after its end; one of length 0 or 1 ends within its first interrupt and
// never shows anything else. Waiting for the position alone would never
// return for those, nor when the sample has ended before the wait began,
// nor when none was started at all. Its result is the position it saw:
// 0 in those cases.
//
// WaitSampleEnd returns once the position is 0, or once no sample holds
// the timer: StopTimer can take int 08h from a playing sample, whose
// position then stays where it was for good.
//
// An index at or above sample_count makes PlayLoadedSample and
// PlayLoadedSampleAndWait do nothing at all: no slot is read, sample_divisor
// keeps its value, a playing sample goes on, and nothing is waited for.
#include "driver/samples/sample_functions.h"

#include "driver/samples/sample_bank.h"
#include "driver/samples/sample_playback.h"

namespace {

uint16_t wait_for_sample_start()
{
    const uint16_t flags = platform::save_flags();
    platform::enable_interrupts();
    uint16_t position = GetSamplePosition();
    while (position == 0 && sample_holds_chip()) {
        platform::poll_pause();
        position = GetSamplePosition();
    }
    platform::restore_flags(flags);
    return position;
}

void wait_for_sample_end()
{
    const uint16_t flags = platform::save_flags();
    platform::enable_interrupts();
    while (GetSamplePosition() != 0 && sample_holds_chip())
        platform::poll_pause();
    platform::restore_flags(flags);
}

void start_from_registers(const platform::Registers& regs)
{
    playback.sample_divisor = regs.dx;
    StartSample({regs.si, regs.ds}, regs.cx);
}

// False for an index outside the loaded samples.
bool start_loaded(const platform::Registers& regs)
{
    if (regs.cx >= sample_count)
        return false;
    const SampleEntry& entry = sample_table[regs.cx];
    playback.sample_divisor = regs.dx;
    StartSample({0, entry.segment}, entry.length);
    return true;
}

}  // namespace

void PlaySample(platform::Registers& regs) { start_from_registers(regs); }

void PlaySampleAndWait(platform::Registers& regs)
{
    start_from_registers(regs);
    wait_for_sample_start();
    wait_for_sample_end();
}

void WaitSampleStart(platform::Registers& regs) { regs.ax = wait_for_sample_start(); }

void WaitSampleEnd(platform::Registers& regs)
{
    wait_for_sample_end();
    regs.ax = 0;
}

void PlayLoadedSample(platform::Registers& regs) { start_loaded(regs); }

void PlayLoadedSampleAndWait(platform::Registers& regs)
{
    if (!start_loaded(regs))
        return;
    wait_for_sample_start();
    wait_for_sample_end();
}
