#include "opl2/opl2_noise.h"

#include <array>

namespace opl2 {
namespace {

constexpr int kBits = 23;

// A linear map of the register: the image of each single bit.
using Matrix = std::array<uint32_t, kBits>;

uint32_t map_bits(const Matrix& m, uint32_t v)
{
    uint32_t r = 0;
    for (int b = 0; v; ++b, v >>= 1)
        if (v & 1)
            r ^= m[b];
    return r;
}

// M^(2^j) for j = 0..63.
std::array<Matrix, 64> make_powers()
{
    std::array<Matrix, 64> p{};
    for (int b = 0; b < kBits; ++b) {
        // One step of the register from the single bit b.
        const uint32_t v = 1u << b;
        p[0][b] = (v >> 1) | (((v ^ (v >> 14)) & 1) << 22);
    }
    for (int j = 1; j < 64; ++j)
        for (int b = 0; b < kBits; ++b)
            p[j][b] = map_bits(p[j - 1], p[j - 1][b]);
    return p;
}

const std::array<Matrix, 64> kPowers = make_powers();

}  // namespace

void Noise::settle()
{
    for (int j = 0; owed_; ++j, owed_ >>= 1)
        if (owed_ & 1)
            state_ = map_bits(kPowers[j], state_);
}

}  // namespace opl2
