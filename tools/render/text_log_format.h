// The plain register log that emulator comparisons use: one write a line,
//
//   <sample index at 49,716 Hz> <register hex> <value hex>
//
// in order of the index; the writes of index N land just before sample N
// is generated. Blank lines and lines starting with '#' are ignored.
#pragma once

#include <string>
#include <vector>

#include "tools/render/capture.h"
#include "tools/render/capture_writer.h"

namespace render {

class TextLogWriter final : public CaptureWriter {
public:
    explicit TextLogWriter(tools::ByteStore& out) : out_(out) {}
    void add(const RegisterWrite& write) override;
    void finish(Ticks) override {}

private:
    tools::ByteStore& out_;
};

std::vector<uint8_t> write_text_log(const Capture& capture);

// The capture ends at its last write; the caller adds what it wants to hear
// after it.
bool read_text_log(const std::vector<uint8_t>& bytes, Capture& capture, std::string& error);

}  // namespace render
