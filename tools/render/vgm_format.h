// VGM (version 1.51 and later carry the YM3812), little-endian, a 256-byte
// header whose offsets count from the field that holds them:
//
//   0x00 "Vgm "  0x04 end-of-file offset  0x08 version (BCD, 0x171 here)
//   0x18 total samples (44,100 Hz)  0x1C loop offset (0 = none)
//   0x20 loop samples  0x34 data offset  0x50 YM3812 clock (3,579,545)
//
// Commands: 0x5A aa dd (YM3812 register write), 0x61 nnnn (wait n samples),
// 0x62 (735), 0x63 (882), 0x70..0x7F (1..16), 0x66 (end of data).
#pragma once

#include <string>
#include <vector>

#include "tools/render/capture.h"
#include "tools/render/capture_writer.h"

namespace render {

constexpr uint32_t kVgmRate = 44100;

// A write at chip time t goes at round(t x 44,100) samples, so the waits
// add up with less than half a sample of error at every write.
class VgmWriter final : public CaptureWriter {
public:
    explicit VgmWriter(tools::ByteStore& out);
    void add(const RegisterWrite& write) override;
    void finish(Ticks end) override;

private:
    void put_wait(uint64_t n);

    tools::ByteStore& out_;
    uint64_t at_ = 0;  // in samples at 44,100 Hz
};

std::vector<uint8_t> write_vgm(const Capture& capture);

// Reads the YM3812 writes (of the first chip) and the waits; writes to
// other chips are skipped.
bool read_vgm(const std::vector<uint8_t>& bytes, Capture& capture, std::string& error);

}  // namespace render
