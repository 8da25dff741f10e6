// The die reference set of reference/: its names, the die's output and our
// render of each log (as `sdtool render --from LOG --raw` makes it), and how
// two renders compare.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/render/render_job.h"

namespace reference {

inline const std::filesystem::path kReferenceDir = SD_OPL2_REFERENCE_DIR;

inline std::vector<std::string> reference_names()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kReferenceDir))
        if (entry.path().extension() == ".log")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The samples of a gzipped 16-bit mono WAV file.
inline std::vector<int16_t> read_wav_gz(const std::filesystem::path& path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    gzclose(f);
    // RIFF header, then chunks; the samples are the "data" chunk.
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, &bytes[pos + 4], 4);
        if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            std::vector<int16_t> samples(std::min<size_t>(size, bytes.size() - pos - 8) / 2);
            std::memcpy(samples.data(), &bytes[pos + 8], samples.size() * 2);
            return samples;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

inline std::vector<int16_t> render_log(const std::filesystem::path& path)
{
    render::RenderSource source;
    source.from = path.string();
    std::vector<int16_t> out;
    render::RenderResult result;
    std::string error;
    if (!render::run_source(
        source, [&](const int16_t* s, size_t n) { out.insert(out.end(), s, s + n); }, {}, result, error))
        return {};
    return out;
}

// Where `ours` first differs from `die` (die.size() when nowhere), the
// share of equal samples and the signal-to-error ratio in dB.
struct Comparison {
    size_t first = 0;
    double equal_share = 0;
    double snr_db = 0;
};
inline Comparison compare(const std::vector<int16_t>& die, const std::vector<int16_t>& ours, long shift = 0)
{
    Comparison c;
    c.first = die.size();
    size_t equal = 0;
    double signal = 0, error = 0;
    for (size_t i = 0; i < die.size(); ++i) {
        const long j = long(i) + shift;
        const int o = (j >= 0 && size_t(j) < ours.size()) ? ours[size_t(j)] : 0;
        if (o == die[i])
            ++equal;
        else if (c.first == die.size())
            c.first = i;
        signal += double(die[i]) * die[i];
        error += double(o - die[i]) * (o - die[i]);
    }
    c.equal_share = die.empty() ? 1 : double(equal) / double(die.size());
    c.snr_db = 10 * std::log10(std::max(signal, 1.0) / std::max(error, 1.0));
    return c;
}

}  // namespace reference
