// run_on_own_stack in the browser, where a routine cannot be given a stack
// of its own: the routine runs on the caller's stack and leave_own_stack
// unwinds to the caller with an exception no other code catches (every
// catch on the way gives it back). The web build compiles everything with
// exceptions, the driver included; driver frames own nothing, so unwinding
// them gives back nothing either.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/host/fiber.h"

namespace host {
namespace {

struct LeftOwnStack {};

bool running = false;

}  // namespace

bool run_on_own_stack(const std::function<void()>& body)
{
    if (running) {
        std::fprintf(stderr, "run_on_own_stack: one routine at a time\n");
        std::abort();
    }
    running = true;
    try {
        body();
    } catch (const LeftOwnStack&) {
        running = false;
        return false;
    } catch (...) {
        running = false;
        throw;
    }
    running = false;
    return true;
}

bool on_own_stack() { return running; }

void leave_own_stack() { throw LeftOwnStack{}; }

}  // namespace host
