/*
 * Checks each memory write the simulator reports while driver code is running, and passes the
 * address to the fault sink if the driver does not own it. The observer is a plain static
 * function, so g_watch tells it which object is active.
 */
#include "tools/script/driver_write_watch.h"

#include "driver/services/function_table.h"
#include "driver/services/resident.h"
#include "platform/host/pc_machine.h"
#include "platform/host/sim_memory.h"
#include "platform/pc_ports.h"

namespace host {
namespace {

constexpr size_t kVectorBytes = 4;
constexpr size_t kResidentBytes = 64000;  // 4000 paragraphs from the PSP
DriverWriteWatch* g_watch = nullptr;

bool in_vector(size_t at, uint8_t vector) { return at >= vector * kVectorBytes && at < (vector + 1u) * kVectorBytes; }

bool driver_code_runs()
{
    const platform::FarPtr code = running_code();
    platform::Entry entry;
    return !code.is_null() && bound_entry_at(code, entry);
}

}  // namespace

void DriverWriteWatch::start(FaultSink on_fault)
{
    stop();
    on_fault_ = std::move(on_fault);
    blocks_.clear();
    g_watch = this;
    set_memory_write_observer(written);
}

void DriverWriteWatch::stop()
{
    // A watch that a later start() has replaced must not remove the newer one's observer, not even
    // from its destructor.
    if (g_watch != this)
        return;
    set_memory_write_observer(nullptr);
    g_watch = nullptr;
}

bool DriverWriteWatch::allowed(size_t at) const
{
    if (in_vector(at, pc::kTimerVector) || in_vector(at, kDriverInterrupt))
        return true;
    const uint16_t psp = resident.own_psp;
    // Without a PSP the driver owns no memory yet, so just the two vectors are open to it.
    if (psp == 0)
        return false;
    if (at >= size_t{psp} * 16 && at < size_t{psp} * 16 + kResidentBytes)
        return true;
    for (const MemoryBlock& b : blocks_)
        if (b.owner == psp && at >= size_t{b.segment} * 16 && at < (size_t{b.segment} + b.paragraphs) * 16)
            return true;
    return false;
}

void DriverWriteWatch::written(size_t at)
{
    DriverWriteWatch& w = *g_watch;
    if (!driver_code_runs() || w.allowed(at))
        return;
    // The block list is read again only on a miss, which spares the usual write the cost.
    w.blocks_ = arena().blocks();  // DOS may have allocated since
    if (!w.allowed(at))
        w.on_fault_(at);
}

}  // namespace host
