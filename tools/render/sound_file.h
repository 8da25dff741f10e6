// Sound files of rendered music (WAV or FLAC by the name's extension,
// through libsndfile), mono 16-bit.
//
// Two kinds of output: the raw chip sum at 49,716 Hz exactly as the
// emulator makes it, for sample-for-sample comparison; or the sound of the
// card, the sum as the YM3014B DAC puts it out, at 49,716 Hz or resampled
// (libsamplerate) to a chosen rate.
//
// The file is written under a temporary name and renamed into place by
// finish(); a writer destroyed without finish() removes it.
#pragma once

#include <memory>
#include <string>

#include "tools/render/chip_timeline.h"

namespace render {

struct SoundFileOptions {
    bool raw = false;  // the chip's sum, no DAC shaping, 49,716 Hz
    int rate = 0;      // 0: 49,716 Hz; otherwise resampled to this rate
};

class SoundFileWriter {
public:
    SoundFileWriter();
    ~SoundFileWriter();

    // False with `error` set for an unknown extension, a bad rate or a file
    // that cannot be created.
    bool open(const std::string& path, const SoundFileOptions& options, std::string& error);
    // The longest render the file can hold, in seconds (a WAV file: 4 GiB of
    // samples at its rate; infinity for FLAC); after open().
    double longest_seconds() const;
    // Samples of the chip's sum at 49,716 Hz.
    void write(const int16_t* samples, size_t n);
    bool finish(std::string& error);

    SampleSink sink()
    {
        return [this](const int16_t* s, size_t n) { write(s, n); };
    }

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace render
