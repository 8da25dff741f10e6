// Watches every byte written to the simulated PC's memory while driver
// code runs (one of its interrupt entries, and whatever DOS does inside
// them): a byte outside the driver's resident block, the DOS blocks its
// PSP owns and the vector-table entries of int 08h and int 33h is a fault,
// reported with its linear address. One watch at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/host/dos_memory.h"

namespace host {

class DriverWriteWatch {
public:
    using FaultSink = std::function<void(size_t linear)>;

    ~DriverWriteWatch() { stop(); }
    void start(FaultSink on_fault);
    void stop();

    bool allowed(size_t linear) const;

private:
    static void written(size_t linear);

    FaultSink on_fault_;
    std::vector<MemoryBlock> blocks_;  // the arena as last read
};

}  // namespace host
