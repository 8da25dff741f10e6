/*
 * Writes the chip's samples to a WAV or FLAC file, chosen by the path's extension. Samples go to
 * the file untouched in raw mode; otherwise they are shaped by opl2::dac_shape and, when another
 * rate was asked for, resampled. The State made by open holds the file, the resampler and the
 * first error. write returns nothing, so a failure there is remembered and reported by finish. A
 * successful open must come before the other calls, and finish must come last.
 */
#include "tools/render/sound_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include <samplerate.h>

#include "opl2/opl2_dac.h"
#include "tools/render/pcm_file.h"

namespace render {
namespace {

constexpr int kChipFileRate = 49716;

std::string lower_extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory, so "out.d/take" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

// Once `failed` is set it stays set: later samples are dropped and `error` keeps the first reason.
struct SoundFileWriter::State {
    SoundFileOptions options;
    std::string path;
    std::unique_ptr<PcmFile> file;
    SRC_STATE* resampler = nullptr;
    double ratio = 1.0;
    std::vector<float> in, out;
    std::vector<int16_t> shaped;
    bool failed = false;
    std::string error;

    void put(const int16_t* s, size_t n)
    {
        if (!failed && !file->write(s, n, error))
            failed = true;
    }

    // Pushes `n` float samples through the resampler (n = 0 with `last`
    // drains it).
    void resample(const float* s, size_t n, bool last)
    {
        SRC_DATA d{};
        d.data_in = s;
        d.input_frames = static_cast<long>(n);
        d.src_ratio = ratio;
        d.end_of_input = last ? 1 : 0;
        // Room for the expected output and some more; the fixed part also gives the drain, where n
        // is 0, a buffer to fill. More output than this is fetched by further passes of the loop.
        out.resize(static_cast<size_t>(double(n) * ratio) + 4096);
        do {
            d.data_out = out.data();
            d.output_frames = static_cast<long>(out.size());
            const int rc = src_process(resampler, &d);
            if (rc != 0) {
                failed = true;
                error = std::string("resampling failed: ") + src_strerror(rc);
                return;
            }
            shaped.resize(static_cast<size_t>(d.output_frames_gen));
            for (long i = 0; i < d.output_frames_gen; ++i) {
                const float v = out[size_t(i)] * 32768.0f;
                // Limited before rounding, as the resampler can overshoot full scale and the cast
                // would wrap. An input of 1.0 becomes 32768 and is stored as 32767.
                shaped[size_t(i)] = static_cast<int16_t>(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : std::lround(v));
            }
            put(shaped.data(), shaped.size());
            d.data_in += d.input_frames_used;
            // One pass may take only part of the input, so the loop goes on until none is left.
            // When draining it also runs until a pass yields nothing.
            d.input_frames -= d.input_frames_used;
        } while (!failed && (d.input_frames > 0 || (last && d.output_frames_gen > 0)));
    }

    ~State()
    {
        // Also covers an open that gives up after the resampler was created.
        if (resampler)
            src_delete(resampler);
    }
};

SoundFileWriter::SoundFileWriter() = default;
SoundFileWriter::~SoundFileWriter() = default;

bool SoundFileWriter::open(const std::string& path, const SoundFileOptions& options, std::string& error)
{
    const std::string ext = lower_extension(path);
    if (ext != "wav" && ext != "flac") {
        error = "'" + path + "': the output must be a .wav or .flac file";
        return false;
    }
    // A rate of 0 means the chip's own, so raw output accepts 0 or 49716.
    if (options.raw && options.rate != 0 && options.rate != kChipFileRate) {
        error = "--raw is the chip's own output at 49716 Hz; it cannot be resampled";
        return false;
    }
    if (options.rate < 0 || (options.rate != 0 && (options.rate < 8000 || options.rate > 192000))) {
        error = "the sample rate must be between 8000 and 192000 Hz";
        return false;
    }
    // Built aside and moved into state_ only when everything has succeeded, so a failed open
    // leaves state_ as it was.
    auto s = std::make_unique<State>();
    s->options = options;
    s->path = path;
    const int rate = options.rate ? options.rate : kChipFileRate;
    s->file = ext == "wav" ? make_wav_file() : make_flac_file();
    if (!s->file->open(path, rate, error))
        return false;
    if (options.rate && options.rate != kChipFileRate) {
        int rc = 0;
        s->resampler = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &rc);
        if (!s->resampler) {
            error = std::string("cannot start the resampler: ") + src_strerror(rc);
            return false;
        }
        // Output rate over input rate: 44100 Hz gives about 0.887.
        s->ratio = double(options.rate) / opl2::kSampleRate;
    }
    state_ = std::move(s);
    return true;
}

double SoundFileWriter::longest_seconds() const
{
    const State& s = *state_;
    if (lower_extension(s.path) != "wav")
        return INFINITY;
    // The RIFF header counts the file in 32 bits; 44 bytes of it are header.
    constexpr double kLargestData = 4294967295.0 - 44;
    const int rate = s.options.rate ? s.options.rate : kChipFileRate;
    // Two bytes a sample, rounded down to whole seconds with one more taken off as a margin. At
    // 49716 Hz this gives 43194 s, about 12 hours.
    return std::floor(kLargestData / 2 / rate) - 1;
}

void SoundFileWriter::write(const int16_t* samples, size_t n)
{
    State& s = *state_;
    if (s.options.raw) {
        s.put(samples, n);
        return;
    }
    if (!s.resampler) {
        s.shaped.resize(n);
        for (size_t i = 0; i < n; ++i)
            s.shaped[i] = opl2::dac_shape(samples[i]);
        s.put(s.shaped.data(), n);
        return;
    }
    s.in.resize(n);
    // Shaping comes first, at the chip's rate, and the result is scaled to the range of -1 to 1.
    // State::resample scales it back.
    for (size_t i = 0; i < n; ++i)
        s.in[i] = opl2::dac_shape(samples[i]) / 32768.0f;
    s.resample(s.in.data(), n, false);
}

bool SoundFileWriter::finish(std::string& error)
{
    State& s = *state_;
    // The resampler still holds the last samples, which must reach the file before it is closed.
    // The drain can fail too, so `failed` is tested after it.
    if (s.resampler && !s.failed)
        s.resample(nullptr, 0, true);
    if (s.failed) {
        error = s.error;
        return false;
    }
    return s.file->finish(error);
}

}  // namespace render
