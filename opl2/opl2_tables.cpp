#include "opl2/opl2_tables.h"

#include <cmath>

namespace opl2 {
namespace {

std::array<uint16_t, 256> make_log_sine()
{
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint16_t>(std::lround(-std::log2(std::sin((i + 0.5) * M_PI / 512.0)) * 256.0));
    return t;
}

std::array<uint16_t, 256> make_exponent()
{
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint16_t>(std::lround((std::exp2(i / 256.0) - 1.0) * 1024.0));
    return t;
}

// The sine's quarters: the first rises (table read forwards), the second
// falls (read backwards); the second half repeats them negated.
uint16_t sine_log(const std::array<uint16_t, 256>& log_sine, int phase)
{
    return (phase & 0x100) ? log_sine[(phase & 0xFF) ^ 0xFF] : log_sine[phase & 0xFF];
}

std::array<std::array<uint16_t, 1024>, 4> make_waveforms(const std::array<uint16_t, 256>& log_sine)
{
    std::array<std::array<uint16_t, 1024>, 4> w{};
    for (int p = 0; p < 1024; ++p) {
        const uint16_t s = sine_log(log_sine, p);
        const bool second_half = p & 0x200;
        // 0: sine.
        w[0][p] = second_half ? (s | kNegative) : s;
        // 1: half-sine, the negative half silent.
        w[1][p] = second_half ? kSilentWave : s;
        // 2: absolute sine.
        w[2][p] = s;
        // 3: quarter sine: the rising quarter of each half, the rest silent.
        w[3][p] = (p & 0x100) ? kSilentWave : log_sine[p & 0xFF];
    }
    return w;
}

std::array<int16_t, kAttenuationLimit> make_magnitudes()
{
    std::array<int16_t, kAttenuationLimit> t{};
    for (uint32_t x = 0; x < kAttenuationLimit; ++x)
        t[x] = static_cast<int16_t>(magnitude_of(x));
    return t;
}

std::array<int16_t, 2 * kAttenuationLimit> make_outputs()
{
    static_assert(kNegative == kAttenuationLimit, "the sign sits above every attenuation");
    std::array<int16_t, 2 * kAttenuationLimit> t{};
    for (uint32_t x = 0; x < kAttenuationLimit; ++x) {
        t[x] = static_cast<int16_t>(magnitude_of(x));
        t[x + kNegative] = static_cast<int16_t>(~magnitude_of(x));
    }
    return t;
}

}  // namespace

const std::array<uint16_t, 256> kLogSine = make_log_sine();
const std::array<uint16_t, 256> kExponent = make_exponent();
const std::array<std::array<uint16_t, 1024>, 4> kWaveform = make_waveforms(kLogSine);
const std::array<int16_t, kAttenuationLimit> kMagnitude = make_magnitudes();
const std::array<int16_t, 2 * kAttenuationLimit> kOutput = make_outputs();

}  // namespace opl2
