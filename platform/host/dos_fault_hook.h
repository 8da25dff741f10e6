// One place where a test reaches into the simulated DOS: before a hooked
// service does its work it asks the hook, which may fail the call (as DOS
// reports a failure: carry set), make a read or a write short by lowering
// the byte count, or do something of its own first (change the directory,
// take "an interrupt" inside DOS, count the calls). Without a hook every
// service works as it always does.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

enum class DosService : uint8_t {
    open,
    create,
    read,
    write,
    close,
    allocate,
    resize,
    make_directory,
    find_first,
    find_next,
    get_vector,
    set_vector,
};

// `count` is the byte count of a read or a write (the hook may lower it);
// 0 for the other services. True fails the call.
using DosFaultHook = std::function<bool(DosService service, uint16_t& count)>;

// An empty hook removes it. reset_files() leaves the hook as it is: the
// test that sets it removes it.
void set_dos_fault_hook(DosFaultHook hook);

// For the services: asks the hook, if there is one.
bool dos_call_fails(DosService service, uint16_t& count);
inline bool dos_call_fails(DosService service)
{
    uint16_t none = 0;
    return dos_call_fails(service, none);
}

}  // namespace host
