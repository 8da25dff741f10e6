// Loading samples from files through DOS, and releasing them.
//
// A load that fails on the way leaves the bank and DOS as they were: no
// slot is made, sample_count stays, the block is released again and an
// opened file is closed. That covers a failed allocation, open, read or
// resize, a file name longer than the driver's name buffer, and a load
// with all 128 slots in use (which makes no DOS call at all). As every
// driver function it reports nothing; the caller sees the failure only in
// that the sample does not exist. A failed close after a good read keeps
// the sample: the data are in the block, and a handle DOS refuses to close
// is not one it holds open.
//
// Releasing samples while one plays: when the playing sample's bytes lie
// in one of the blocks being released, however the pointer reaches them,
// FreeSamples first ends it as its last interrupt would. The timer handler
// can then never read a released block. A sample the caller plays from its
// own memory goes on. A release that DOS refuses is not retried: the bank
// is empty afterwards either way.
#include "driver/samples/sample_bank.h"
#include "driver/samples/sample_playback.h"
#include "driver/services/driver_functions.h"
#include "driver/services/resident.h"

namespace {

// DOS paths are far shorter; a longer name is not a file DOS could open.
char sample_file_name[128];

// Reads the named file into a new block; true with the slot's contents.
bool read_sample_file(SampleEntry& entry)
{
    uint16_t segment = 0;
    if (!platform::dos_allocate(kLoadBlockParagraphs, segment))
        return false;
    uint16_t handle = 0;
    if (!platform::dos_open(sample_file_name, platform::kOpenReadOnly, handle)) {
        platform::dos_release(segment);
        return false;
    }
    uint16_t length = 0;
    const bool read = platform::dos_read(handle, {0, segment}, kMaxSampleBytes, length);
    platform::dos_close(handle);
    if (length > kMaxSampleBytes)
        length = kMaxSampleBytes;
    if (!read || !platform::dos_resize(segment, sample_block_paragraphs(length))) {
        platform::dos_release(segment);
        return false;
    }
    entry = {segment, length};
    return true;
}

}  // namespace

void LoadSample(platform::Registers& regs)
{
    if (sample_count >= kSampleSlots)
        return;
    if (!platform::far_read_string({regs.dx, regs.ds}, sample_file_name, sizeof sample_file_name))
        return;
    enter_driver_process();
    SampleEntry entry = {0, 0};
    if (read_sample_file(entry))
        sample_table[sample_count++] = entry;
    leave_driver_process();
}

void FreeSamples(platform::Registers&)
{
    if (sample_plays_from_a_loaded_block())
        stop_sample();
    enter_driver_process();
    for (uint16_t i = 0; i < sample_count; ++i)
        platform::dos_release(sample_table[i].segment);
    sample_count = 0;
    leave_driver_process();
}
