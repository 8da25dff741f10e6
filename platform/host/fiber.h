// A routine run on a stack of its own, which can be left from any depth
// without unwinding the frames on it: the way a simulated run stops at its
// deadline inside a driver routine (compiled for no exceptions, so none may
// pass through it). A routine left that way never resumes; its frames are
// dropped with the stack, so nothing on it may own memory or other
// resources that must be given back (driver frames own nothing).
//
// One such routine at a time; an exception out of it comes out of
// run_on_own_stack.
#pragma once

#include <functional>

namespace host {

// Runs `body` on its own stack. False when it was left (leave_own_stack)
// before its end.
bool run_on_own_stack(const std::function<void()>& body);

// True while a routine of run_on_own_stack runs.
bool on_own_stack();

// Back to the caller of run_on_own_stack at once. Only on_own_stack().
[[noreturn]] void leave_own_stack();

}  // namespace host
