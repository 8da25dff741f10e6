#include "platform/host/pit.h"

#include "platform/pc_ports.h"

namespace host {

void Pit::power_on(SimTime t)
{
    *this = Pit{};
    counting_ = true;
    start_ = t;
}

SimTime Pit::next_edge_after(SimTime after) const
{
    if (!counting_)
        return kNever;
    const SimTime period = SimTime{reload_} * kTicksPerPitClock;
    if (after < start_ + period)
        return start_ + period;
    return start_ + period * ((after - start_) / period + 1);
}

uint16_t Pit::count_at(SimTime t) const
{
    if (!counting_)
        return static_cast<uint16_t>(reload_);
    const uint64_t clocks = (t - start_) / kTicksPerPitClock;
    const uint32_t n = reload_;
    const uint32_t p = static_cast<uint32_t>(clocks % n);
    if (mode_ != 3)
        return static_cast<uint16_t>(n - p);
    // Square wave: each half counts from the even part of the divisor down
    // by 2; an odd divisor's first half is one clock longer.
    const uint32_t first_half = (n + 1) / 2;
    const uint32_t in_half = p < first_half ? p : p - first_half;
    return static_cast<uint16_t>((n & ~1u) - 2 * in_half);
}

void Pit::write(SimTime t, uint16_t port, uint8_t value)
{
    if (port == pc::kPitControlPort) {
        if ((value >> 6) != 0)
            return;  // channels 1 and 2
        const uint8_t access = (value >> 4) & 3;
        if (access == 0) {
            if (!latched_) {
                latched_ = true;
                latch_ = count_at(t);
                read_high_next_ = false;
            }
            return;
        }
        access_ = access;
        mode_ = (value >> 1) & 7;
        if (mode_ > 5)
            mode_ -= 4;  // 6 and 7 are 2 and 3
        counting_ = false;
        write_high_next_ = false;
        latched_ = false;
        read_high_next_ = false;
        return;
    }
    if (port != pc::kPitChannel0Port)
        return;
    auto load = [&](uint32_t divisor) {
        reload_ = divisor == 0 ? 65536 : divisor;
        counting_ = true;
        start_ = t;
        ++loads_;
    };
    switch (access_) {
    case 1:
        load(value);
        break;
    case 2:
        load(uint32_t{value} << 8);
        break;
    default:
        if (!write_high_next_) {
            low_written_ = value;
            write_high_next_ = true;
        } else {
            write_high_next_ = false;
            load(low_written_ | uint32_t{value} << 8);
        }
    }
}

uint8_t Pit::read(SimTime t, uint16_t port)
{
    if (port != pc::kPitChannel0Port)
        return 0xFF;
    const uint16_t count = latched_ ? latch_ : count_at(t);
    if (access_ == 1 || access_ == 2) {
        latched_ = false;
        return static_cast<uint8_t>(access_ == 1 ? count : count >> 8);
    }
    if (!read_high_next_) {
        read_high_next_ = true;
        return static_cast<uint8_t>(count);
    }
    read_high_next_ = false;
    latched_ = false;
    return static_cast<uint8_t>(count >> 8);
}

}  // namespace host
