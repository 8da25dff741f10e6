/*
 * Converts between captures, timed in chip ticks, and VGM data, timed in samples at 44,100 Hz. The
 * writer reserves the header, streams waits and register writes, and fills the header in once the
 * length is known, so finish() must be the last call. The reader checks the header, then walks the
 * commands with a running sample count that dates each YM3812 write.
 */
#include "tools/render/vgm_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace render {
namespace {

constexpr size_t kHeaderSize = 0x100;
constexpr uint32_t kVersion = 0x171;
constexpr uint32_t kYm3812Clock = kTicksPerSecond;

uint64_t to_vgm_samples(Ticks t) { return scale_rounded(t, kVgmRate, kTicksPerSecond); }

// Operand bytes of the commands a reader steps over (VGM 1.71 layout);
// -1 for a command this reader does not know.
int operand_length(uint8_t cmd)
{
    // The order matters: 0x4F and 0x50 take one operand byte and must be tested before the range
    // 0x40 to 0x5F, which takes two.
    if (cmd >= 0x30 && cmd <= 0x3F)
        return 1;
    if (cmd == 0x4F || cmd == 0x50)
        return 1;
    if (cmd >= 0x40 && cmd <= 0x5F)
        return 2;
    if (cmd >= 0x80 && cmd <= 0x8F)
        return 0;
    if (cmd >= 0xA0 && cmd <= 0xBF)
        return 2;
    if (cmd >= 0xC0 && cmd <= 0xDF)
        return 3;
    if (cmd >= 0xE0)
        return 4;
    return -1;
}

}  // namespace

VgmWriter::VgmWriter(tools::ByteStore& out) : out_(out)
{
    // Holds the place of the header, so that commands start at 0x100.
    const uint8_t header[kHeaderSize] = {};
    out_.append(header, sizeof header);
}

void VgmWriter::put_wait(uint64_t n)
{
    // Takes the shortest command that fits the rest, or else a long wait of at most 0xFFFF. A wait
    // of 70,000 becomes 61 FF FF, which leaves 4,465, then 61 71 11.
    while (n > 0) {
        if (n <= 16) {
            out_.append(static_cast<uint8_t>(0x70 + n - 1));
            return;
        }
        if (n == 735 || n == 882) {
            out_.append(n == 735 ? 0x62 : 0x63);
            return;
        }
        const uint64_t k = std::min<uint64_t>(n, 0xFFFF);
        const uint8_t wait[3] = {0x61, static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8)};
        out_.append(wait, sizeof wait);
        n -= k;
    }
}

void VgmWriter::add(const RegisterWrite& w)
{
    const uint64_t s = to_vgm_samples(w.time);
    // The wait is the distance between two rounded absolute positions, so rounding errors do not
    // pile up. Writes that round to the same sample follow each other without a wait.
    if (s > at_) {
        put_wait(s - at_);
        at_ = s;
    }
    const uint8_t command[3] = {0x5A, w.reg, w.value};
    out_.append(command, sizeof command);
}

void VgmWriter::finish(Ticks end)
{
    // An end before the last write is moved up to it, which keeps the subtraction from wrapping.
    const uint64_t total = std::max(at_, to_vgm_samples(end));
    put_wait(total - at_);
    at_ = total;
    out_.append(0x66);

    std::vector<uint8_t> header(kHeaderSize, 0);
    std::memcpy(header.data(), "Vgm ", 4);
    // The size must be taken after the end command is appended.
    put_u32(header, 0x04, static_cast<uint32_t>(out_.size() - 0x04));
    put_u32(header, 0x08, kVersion);
    put_u32(header, 0x18, static_cast<uint32_t>(total));
    put_u32(header, 0x1C, 0);
    put_u32(header, 0x20, 0);
    put_u32(header, 0x34, static_cast<uint32_t>(kHeaderSize - 0x34));
    put_u32(header, 0x50, kYm3812Clock);
    out_.write_at(0, header.data(), header.size());
}

std::vector<uint8_t> write_vgm(const Capture& capture) { return write_whole_capture<VgmWriter>(capture); }

bool read_vgm(const std::vector<uint8_t>& bytes, Capture& capture, std::string& error)
{
    capture = Capture{};
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        error = "compressed VGM (.vgz): unpack it first (gunzip)";
        return false;
    }
    if (bytes.size() < 0x40 || std::memcmp(bytes.data(), "Vgm ", 4) != 0) {
        error = "not a VGM file (no 'Vgm ' signature)";
        return false;
    }
    const uint32_t version = get_u32(bytes, 0x08);
    // The clock field at 0x50 is four bytes long, hence at least 0x54 bytes.
    if (version < 0x151 || bytes.size() < 0x54) {
        error = "VGM version before 1.51 has no YM3812";
        return false;
    }
    if ((get_u32(bytes, 0x50) & 0x3FFFFFFF) == 0) {
        error = "the VGM file has no YM3812";
        return false;
    }
    const uint32_t data_offset = get_u32(bytes, 0x34);
    // Counted from the field itself: 0xCC gives 0x100. Zero means the data starts at 0x40.
    size_t at = data_offset ? 0x34 + size_t(data_offset) : 0x40;
    const size_t end = std::min(bytes.size(), size_t(0x04) + get_u32(bytes, 0x04));
    uint64_t samples = 0;
    // Converts the whole count each time instead of adding up converted waits, so the rounding
    // error stays that of one conversion.
    const auto ticks = [&] { return scale_rounded(samples, kTicksPerSecond, kVgmRate); };
    const auto need = [&](size_t n) {
        // `at` is already past the command byte, which is why the message reports `at - 1`.
        if (at + n <= end)
            return true;
        error = "VGM data ends inside a command at offset " + std::to_string(at - 1);
        return false;
    };
    while (true) {
        if (at >= end) {
            error = "VGM data has no end command (0x66)";
            return false;
        }
        const uint8_t cmd = bytes[at++];
        if (cmd == 0x66)
            break;
        if (cmd == 0x5A) {
            if (!need(2))
                return false;
            capture.writes.push_back({ticks(), bytes[at], bytes[at + 1]});
            at += 2;
        } else if (cmd == 0x61) {
            if (!need(2))
                return false;
            samples += get_u16(bytes, at);
            at += 2;
        } else if (cmd == 0x62) {
            samples += 735;
        } else if (cmd == 0x63) {
            samples += 882;
        } else if (cmd >= 0x70 && cmd <= 0x7F) {
            samples += cmd - 0x6F;
        } else if (cmd >= 0x80 && cmd <= 0x8F) {
            samples += cmd - 0x80;  // YM2612 sample write and wait
        } else if (cmd == 0x67) {
            // Data block: 0x67 0x66 type size32 data.
            if (!need(6))
                return false;
            // `at` stands on the 0x66 byte here, with the type next and the size after it. The
            // size's top bit is masked off.
            const uint32_t size = get_u32(bytes, at + 2) & 0x7FFFFFFF;
            at += 6;
            if (!need(size))
                return false;
            at += size;
        } else {
            const int n = operand_length(cmd);
            if (n < 0) {
                char what[64];
                std::snprintf(what, sizeof what, "VGM command 0x%02X at offset 0x%zX is not supported", cmd, at - 1);
                error = what;
                return false;
            }
            if (!need(size_t(n)))
                return false;
            at += size_t(n);
        }
    }
    // The header's total can lengthen the capture beyond the summed waits but not shorten it.
    capture.end = std::max<Ticks>(ticks(), scale_rounded(get_u32(bytes, 0x18), kTicksPerSecond, kVgmRate));
    return true;
}

}  // namespace render
