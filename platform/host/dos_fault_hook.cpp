#include "platform/host/dos_fault_hook.h"

#include <utility>

namespace host {
namespace {

DosFaultHook& hook()
{
    static DosFaultHook h;
    return h;
}

}  // namespace

void set_dos_fault_hook(DosFaultHook h) { hook() = std::move(h); }

bool dos_call_fails(DosService service, uint16_t& count)
{
    // A copy: the hook may replace itself while it runs.
    const DosFaultHook h = hook();
    return h && h(service, count);
}

}  // namespace host
