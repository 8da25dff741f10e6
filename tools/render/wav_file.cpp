// WAV, as every reader takes it: RIFF, a 16-byte "fmt " chunk (PCM, mono,
// 16-bit) and the "data" chunk; the sizes in the header are filled in when
// the last sample is written.
#include <algorithm>
#include <cstring>

#include "tools/common/streamed_output.h"
#include "tools/render/pcm_file.h"

namespace render {
namespace {

constexpr size_t kHeaderBytes = 44;

void put_le(uint8_t* at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

class WavFile final : public PcmFile {
public:
    bool open(const std::string& path, int rate, std::string& error) override
    {
        rate_ = static_cast<uint32_t>(rate);
        if (!out_.open(path, tools::StreamedOutput::Access::rewritable, error))
            return false;
        const uint8_t zero[kHeaderBytes] = {};
        out_.append(zero, sizeof zero);
        return true;
    }

    bool write(const int16_t* samples, size_t n, std::string&) override
    {
        uint8_t bytes[4096];
        while (n > 0) {
            const size_t count = std::min(n, sizeof bytes / 2);
            for (size_t i = 0; i < count; ++i)
                put_le(bytes + 2 * i, static_cast<uint16_t>(samples[i]), 2);
            out_.append(bytes, 2 * count);
            samples += count;
            n -= count;
        }
        return true;
    }

    bool finish(std::string& error) override
    {
        const auto data_bytes = static_cast<uint32_t>(out_.size() - kHeaderBytes);
        uint8_t h[kHeaderBytes];
        std::memcpy(h, "RIFF", 4);
        put_le(h + 4, data_bytes + kHeaderBytes - 8, 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put_le(h + 16, 16, 4);        // the fmt chunk's size
        put_le(h + 20, 1, 2);         // PCM
        put_le(h + 22, 1, 2);         // mono
        put_le(h + 24, rate_, 4);
        put_le(h + 28, rate_ * 2, 4); // bytes a second
        put_le(h + 32, 2, 2);         // bytes a frame
        put_le(h + 34, 16, 2);        // bits a sample
        std::memcpy(h + 36, "data", 4);
        put_le(h + 40, data_bytes, 4);
        out_.write_at(0, h, sizeof h);
        return out_.commit(error);
    }

private:
    tools::StreamedOutput out_;
    uint32_t rate_ = 0;
};

}  // namespace

std::unique_ptr<PcmFile> make_wav_file() { return std::make_unique<WavFile>(); }

}  // namespace render
