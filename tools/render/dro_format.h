// DRO version 2 (the raw OPL capture DOSBox writes), little-endian:
//
//   0x00 "DBRAWOPL"   0x08 u16 major = 2   0x0A u16 minor = 0
//   0x0C u32 number of 2-byte pairs (delays included)
//   0x10 u32 length in milliseconds
//   0x14 u8 hardware (0 = OPL2)  0x15 u8 format (0 = interleaved)
//   0x16 u8 compression (0)  0x17 u8 short-delay code  0x18 u8 long-delay code
//   0x19 u8 code map length, then the map (one register per code), then pairs.
//
// A pair (short, v) waits v + 1 ms, (long, v) (v + 1) x 256 ms; any other
// code writes v to the mapped register of code & 0x7F, to the second
// register bank when bit 7 is set (OPL3 only; ignored here).
#pragma once

#include <string>
#include <vector>

#include "tools/render/capture.h"
#include "tools/render/capture_writer.h"

namespace render {

// The writer's code map holds the registers the capture uses, in the order
// they first appear; the delay codes follow it. Times round to the
// millisecond, keeping the running error below half a millisecond, so
// writes closer together than that (a digitized sample's level writes)
// share a time. Every write is kept, also one that does not change its
// register; writes to registers the chip does not have are left out.
class DroWriter final : public CaptureWriter {
public:
    explicit DroWriter(tools::ByteStore& out);
    void add(const RegisterWrite& write) override;
    void finish(Ticks end) override;

private:
    void put_delay(uint64_t ms);

    tools::ByteStore& out_;
    int code_of_[256];
    std::vector<uint8_t> map_;
    uint64_t at_ms_ = 0;
};

std::vector<uint8_t> write_dro(const Capture& capture);

bool read_dro(const std::vector<uint8_t>& bytes, Capture& capture, std::string& error);

}  // namespace render
