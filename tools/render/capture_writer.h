// A capture file written while the render goes on: each register write as
// it happens, the header finished at the end. The bytes go to a file as they
// are made (tools/common/streamed_output.h), so the render's memory does not
// grow with its length, or to memory.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tools/common/byte_store.h"
#include "tools/render/capture.h"

namespace render {

class CaptureWriter {
public:
    virtual ~CaptureWriter() = default;
    // The writes in time order.
    virtual void add(const RegisterWrite& write) = 0;
    // After the last write: the wait to the end of the piece, the lengths.
    virtual void finish(Ticks end) = 0;
};

// A writer of the format `Writer` into `out`.
template <typename Writer>
std::unique_ptr<CaptureWriter> make_capture_writer(tools::ByteStore& out)
{
    return std::make_unique<Writer>(out);
}

// The whole file of a capture, in memory.
template <typename Writer>
std::vector<uint8_t> write_whole_capture(const Capture& capture)
{
    tools::MemoryBytes bytes;
    Writer writer(bytes);
    for (const auto& w : capture.writes)
        writer.add(w);
    writer.finish(capture.end);
    return std::move(bytes.bytes());
}

}  // namespace render
