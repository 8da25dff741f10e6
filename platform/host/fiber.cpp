#include "platform/host/fiber.h"

#include <ucontext.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

// The address sanitizer must be told of every switch of stacks, and of a
// stack given back with poisoned frames on it.
#if defined(__SANITIZE_ADDRESS__)
#define SD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SD_ASAN 1
#endif
#endif
#ifdef SD_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace host {
namespace {

constexpr size_t kStackBytes = size_t{1} << 20;

struct Fiber {
    ucontext_t caller{};
    ucontext_t own{};
    std::unique_ptr<char[]> stack;
    const std::function<void()>* body = nullptr;
    std::exception_ptr error;
    bool left = false;
    void* caller_fake_stack = nullptr;
    const void* caller_stack_bottom = nullptr;
    size_t caller_stack_size = 0;
};

Fiber* current = nullptr;

// Before a switch: `dying` when the stack left behind is never resumed.
void starting_switch(Fiber& f, bool to_own, bool dying)
{
#ifdef SD_ASAN
    if (to_own)
        __sanitizer_start_switch_fiber(&f.caller_fake_stack, f.stack.get(), kStackBytes);
    else
        __sanitizer_start_switch_fiber(dying ? nullptr : &f.caller_fake_stack, f.caller_stack_bottom,
                                       f.caller_stack_size);
#else
    (void)f, (void)to_own, (void)dying;
#endif
}

void finished_switch(Fiber& f, bool on_own)
{
#ifdef SD_ASAN
    if (on_own)
        __sanitizer_finish_switch_fiber(nullptr, &f.caller_stack_bottom, &f.caller_stack_size);
    else
        __sanitizer_finish_switch_fiber(f.caller_fake_stack, nullptr, nullptr);
#else
    (void)f, (void)on_own;
#endif
}

void fiber_main()
{
    Fiber& f = *current;
    finished_switch(f, true);
    try {
        (*f.body)();
    } catch (...) {
        f.error = std::current_exception();
    }
    starting_switch(f, false, true);
    // Returning resumes f.caller (uc_link).
}

}  // namespace

bool run_on_own_stack(const std::function<void()>& body)
{
    if (current) {
        std::fprintf(stderr, "run_on_own_stack: one routine at a time\n");
        std::abort();
    }
    Fiber f;
    f.stack.reset(new char[kStackBytes]);
    f.body = &body;
    getcontext(&f.own);
    f.own.uc_stack.ss_sp = f.stack.get();
    f.own.uc_stack.ss_size = kStackBytes;
    f.own.uc_link = &f.caller;
    makecontext(&f.own, fiber_main, 0);
    current = &f;
    // getcontext returns a second time when the routine ends (uc_link) or
    // is left. Not swapcontext: the address sanitizer warns on every
    // program that calls it, and it is told of the switches anyway.
    volatile bool entered = false;
    getcontext(&f.caller);
    if (!entered) {
        entered = true;
        starting_switch(f, true, false);
        setcontext(&f.own);
    }
    finished_switch(f, false);
    current = nullptr;
#ifdef SD_ASAN
    // Frames dropped without their epilogue leave their redzones poisoned.
    __asan_unpoison_memory_region(f.stack.get(), kStackBytes);
#endif
    if (f.error)
        std::rethrow_exception(f.error);
    return !f.left;
}

bool on_own_stack() { return current != nullptr; }

void leave_own_stack()
{
    Fiber& f = *current;
    f.left = true;
    starting_switch(f, false, true);
    setcontext(&f.caller);
    std::abort();  // setcontext does not return
}

}  // namespace host
