#include "opl2/opl2_timers.h"

#include "chip/opl2_register_map.h"

namespace opl2 {

void Timers::reset()
{
    t1_ = Timer{};
    t2_ = Timer{};
    prescaler_ = 0;
}

void Timers::write(uint8_t reg, uint8_t value)
{
    switch (reg) {
    case kTimer1Count: t1_.start = value; break;
    case kTimer2Count: t2_.start = value; break;
    case kTimerControl:
        if (value & kResetFlags) {
            t1_.flag = false;
            t2_.flag = false;
            break;
        }
        // A masked timer's flag is held clear, also one raised before.
        t1_.masked = value & kMaskTimer1;
        t2_.masked = value & kMaskTimer2;
        for (auto [timer, run] :
             {std::pair{&t1_, bool(value & kStartTimer1)}, std::pair{&t2_, bool(value & kStartTimer2)}}) {
            if (run && !timer->running)
                timer->count = timer->start;
            timer->running = run;
            if (timer->masked)
                timer->flag = false;
        }
        break;
    default: break;
    }
}

uint8_t Timers::status() const
{
    uint8_t s = kStatusIdleBits;
    if (t1_.flag)
        s |= kStatusTimer1;
    if (t2_.flag)
        s |= kStatusTimer2;
    if (s & kStatusTimerFlags)
        s |= kStatusAnyFlag;
    return s;
}

void Timers::Timer::tick(uint64_t steps)
{
    if (!running || steps == 0)
        return;
    const uint64_t to_overflow = 0x100 - count;
    if (steps < to_overflow) {
        count = static_cast<uint16_t>(count + steps);
        return;
    }
    if (!masked)
        flag = true;
    const uint64_t period = 0x100 - start;
    count = static_cast<uint16_t>(start + (steps - to_overflow) % period);
}

void Timers::advance(uint64_t samples)
{
    // Steps of each timer: the prescaler wraps past a multiple of 4 (16).
    const uint64_t before = prescaler_;
    const uint64_t after = before + samples;
    t1_.tick(after / 4 - before / 4);
    t2_.tick(after / 16 - before / 16);
    prescaler_ = static_cast<uint32_t>(after % 16);
}

}  // namespace opl2
