// FLAC through libsndfile, loaded when the first FLAC file is opened.
#include <sndfile.h>

#include "tools/common/output_file.h"
#include "tools/common/shared_library.h"
#include "tools/render/pcm_file.h"

namespace render {
namespace {

// The decltypes take each pointer's type from sndfile.h without referring to the function itself,
// so nothing here needs linking against the library. The pointers may be called only while
// `load_error` is empty.
struct Sndfile {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_write_short) write_short = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_strerror) strerror = nullptr;
    decltype(&sf_error_number) error_number = nullptr;
    std::string load_error;

    // The && chain stops at the first step that fails and leaves that step's message in
    // `load_error`; only a full set of functions clears it.
    Sndfile()
    {
        std::string& e = load_error;
        if (library.open("libsndfile.so.1", e) && library.find("sf_open", open, e) &&
            library.find("sf_write_short", write_short, e) && library.find("sf_close", close, e) &&
            library.find("sf_strerror", strerror, e) && library.find("sf_error_number", error_number, e))
            e.clear();
    }

    tools::SharedLibrary library;
};

// The static is built on the first call, so the library is loaded once and shared by later files.
const Sndfile& sndfile()
{
    static const Sndfile loaded;
    return loaded;
}

class FlacFile final : public PcmFile {
public:
    ~FlacFile() override
    {
        // Covers a file given up before finish(), which nulls `file_` so that it isn't closed
        // twice. This body runs before `output_` is destroyed.
        if (file_)
            lib_.close(file_);
    }

    bool open(const std::string& path, int rate, std::string& error) override
    {
        path_ = path;
        if (!lib_.load_error.empty()) {
            error = "cannot write '" + path + "': " + lib_.load_error;
            return false;
        }
        if (!output_.open(path, error))
            return false;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        file_ = lib_.open(output_.write_path().c_str(), SFM_WRITE, &info);
        if (!file_) {
            // There is no handle after a failed open; libsndfile gives that error's text for a
            // null one.
            error = "cannot write '" + path + "': " + lib_.strerror(nullptr);
            return false;
        }
        return true;
    }

    bool write(const int16_t* samples, size_t n, std::string& error) override
    {
        // The count is in items, which equal frames in mono. A short write counts as failure.
        if (lib_.write_short(file_, samples, static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n))
            return true;
        error = "cannot write '" + path_ + "': " + lib_.strerror(file_);
        return false;
    }

    bool finish(std::string& error) override
    {
        // Closing flushes the encoder, so it must succeed before the commit. The handle is gone
        // afterwards, so the message comes from the returned code.
        const int rc = lib_.close(file_);
        file_ = nullptr;
        if (rc != 0) {
            error = "cannot write '" + path_ + "': " + lib_.error_number(rc);
            return false;
        }
        return output_.commit(error);
    }

private:
    const Sndfile& lib_ = sndfile();
    std::string path_;
    tools::OutputFile output_;
    SNDFILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<PcmFile> make_flac_file() { return std::make_unique<FlacFile>(); }

}  // namespace render
