// A sound file that takes mono 16-bit samples as they are made: WAV,
// written here, or FLAC, through libsndfile (loaded when a FLAC file is
// written, with the codecs it brings along, so that other renders and
// commands start without them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace render {

class PcmFile {
public:
    virtual ~PcmFile() = default;
    // False with `error` = "cannot write 'PATH': reason" (or the library
    // that is missing).
    virtual bool open(const std::string& path, int rate, std::string& error) = 0;
    // False with `error` = "cannot write 'PATH': reason".
    virtual bool write(const int16_t* samples, size_t n, std::string& error) = 0;
    // After the last sample: finishes the file and puts it in place.
    virtual bool finish(std::string& error) = 0;
};

// A canonical 44-byte-header PCM WAV file (through
// tools/common/streamed_output.h).
std::unique_ptr<PcmFile> make_wav_file();

// A FLAC file (through tools/common/output_file.h).
std::unique_ptr<PcmFile> make_flac_file();

}  // namespace render
