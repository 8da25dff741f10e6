#include "tools/render/dro_format.h"

#include <algorithm>
#include <cstring>

namespace render {
namespace {

constexpr char kMagic[8] = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L'};
constexpr size_t kHeaderSize = 26;

// The reader's limit; the OPL2 has fewer registers.
constexpr size_t kLargestCodeMap = 128;

// The delay codes follow the code map, whose length is known only at the
// end: the pairs are written with these in their place until then (no
// register code of this writer has bit 7 set).
constexpr uint8_t kShortDelayMark = 0xFE;
constexpr uint8_t kLongDelayMark = 0xFF;

uint64_t to_ms(Ticks t) { return scale_rounded(t, 1000, kTicksPerSecond); }

}  // namespace

DroWriter::DroWriter(tools::ByteStore& out) : out_(out)
{
    std::fill(std::begin(code_of_), std::end(code_of_), -1);
    // The pairs follow room for the largest code map; finish() moves them
    // down behind the map as it is.
    const uint8_t room[kHeaderSize + kLargestCodeMap] = {};
    out_.append(room, sizeof room);
}

void DroWriter::put_delay(uint64_t ms)
{
    while (ms > 0) {
        if (ms <= 256) {
            const uint8_t pair[2] = {kShortDelayMark, static_cast<uint8_t>(ms - 1)};
            out_.append(pair, 2);
            return;
        }
        const uint64_t blocks = std::min<uint64_t>(ms / 256, 256);
        const uint8_t pair[2] = {kLongDelayMark, static_cast<uint8_t>(blocks - 1)};
        out_.append(pair, 2);
        ms -= blocks * 256;
    }
}

void DroWriter::add(const RegisterWrite& w)
{
    if (!opl2_register_exists(w.reg))
        return;
    if (code_of_[w.reg] < 0) {
        code_of_[w.reg] = static_cast<int>(map_.size());
        map_.push_back(w.reg);
    }
    const uint64_t ms = to_ms(w.time);
    if (ms > at_ms_) {
        put_delay(ms - at_ms_);
        at_ms_ = ms;
    }
    const uint8_t pair[2] = {static_cast<uint8_t>(code_of_[w.reg]), w.value};
    out_.append(pair, 2);
}

void DroWriter::finish(Ticks end)
{
    const uint64_t end_ms = std::max(at_ms_, to_ms(end));
    put_delay(end_ms - at_ms_);
    at_ms_ = end_ms;

    const auto short_code = static_cast<uint8_t>(map_.size());
    const auto long_code = static_cast<uint8_t>(map_.size() + 1);
    const uint64_t from = kHeaderSize + kLargestCodeMap;
    const uint64_t to = kHeaderSize + map_.size();
    const uint64_t data_bytes = out_.size() - from;
    uint8_t chunk[32768];  // even: pairs stay whole
    for (uint64_t done = 0; done < data_bytes;) {
        const size_t n = out_.read_at(from + done, chunk, std::min<uint64_t>(sizeof chunk, data_bytes - done));
        if (n == 0)
            break;  // the store failed; it reports that itself
        for (size_t i = 0; i + 1 < n; i += 2) {
            if (chunk[i] == kShortDelayMark)
                chunk[i] = short_code;
            else if (chunk[i] == kLongDelayMark)
                chunk[i] = long_code;
        }
        out_.write_at(to + done, chunk, n);
        done += n;
    }
    out_.truncate(to + data_bytes);

    std::vector<uint8_t> header(kHeaderSize);
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    put_u16(header, 0x08, 2);
    put_u16(header, 0x0A, 0);
    put_u32(header, 0x0C, static_cast<uint32_t>(data_bytes / 2));
    put_u32(header, 0x10, static_cast<uint32_t>(end_ms));
    header[0x14] = 0;  // OPL2
    header[0x15] = 0;  // interleaved pairs
    header[0x16] = 0;  // no compression
    header[0x17] = short_code;
    header[0x18] = long_code;
    header[0x19] = static_cast<uint8_t>(map_.size());
    header.insert(header.end(), map_.begin(), map_.end());
    out_.write_at(0, header.data(), header.size());
}

std::vector<uint8_t> write_dro(const Capture& capture) { return write_whole_capture<DroWriter>(capture); }

bool read_dro(const std::vector<uint8_t>& bytes, Capture& capture, std::string& error)
{
    capture = Capture{};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a DRO file (no DBRAWOPL signature)";
        return false;
    }
    const uint16_t major = get_u16(bytes, 0x08);
    if (major != 2) {
        error = "DRO version " + std::to_string(major) + " is not supported (only version 2)";
        return false;
    }
    if (bytes.size() < kHeaderSize) {
        error = "DRO header is cut short";
        return false;
    }
    const uint32_t pairs = get_u32(bytes, 0x0C);
    const uint32_t length_ms = get_u32(bytes, 0x10);
    if (bytes[0x15] != 0 || bytes[0x16] != 0) {
        error = "DRO format or compression other than 0 is not supported";
        return false;
    }
    const uint8_t short_code = bytes[0x17];
    const uint8_t long_code = bytes[0x18];
    const size_t map_length = bytes[0x19];
    if (map_length > kLargestCodeMap || bytes.size() < kHeaderSize + map_length) {
        error = "DRO code map is cut short or too long";
        return false;
    }
    const uint8_t* map = bytes.data() + kHeaderSize;
    const size_t data_at = kHeaderSize + map_length;
    if ((bytes.size() - data_at) / 2 < pairs) {
        error = "DRO data is shorter than its header says (" + std::to_string(pairs) + " pairs)";
        return false;
    }
    uint64_t ms = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const uint8_t code = bytes[data_at + 2 * i];
        const uint8_t value = bytes[data_at + 2 * i + 1];
        if (code == short_code) {
            ms += value + 1;
        } else if (code == long_code) {
            ms += (value + 1) * 256ull;
        } else {
            if ((code & 0x7F) >= map_length) {
                error = "DRO pair " + std::to_string(i) + " uses code " + std::to_string(code) + " outside the code map";
                return false;
            }
            if (code & 0x80)
                continue;  // second register bank: not on an OPL2
            capture.writes.push_back({scale_rounded(ms, kTicksPerSecond, 1000), map[code & 0x7F], value});
        }
    }
    capture.end = scale_rounded(std::max<uint64_t>(ms, length_ms), kTicksPerSecond, 1000);
    return true;
}

}  // namespace render
