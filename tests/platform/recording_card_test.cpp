// The recording card and the OPL2 emulator are one chip to the program:
// the same writes at the same times read the same status.
#include <gtest/gtest.h>

#include "opl2/opl2_chip.h"
#include "platform/host/recording_card.h"

namespace {

// A register write (reg, value) or, with read set, a status read, at a
// master-clock time.
struct Access {
    host::SimTime t;
    uint8_t reg;
    uint8_t value;
    bool read = false;
};

// One microsecond in master clocks, rounded down.
constexpr host::SimTime us(host::SimTime n) { return n * host::kMasterHz / 1000000; }

TEST(RecordingCard, ReadsTheStatusTheEmulatorReads)
{
    const std::vector<Access> sequences[] = {
        // Timer 1 expires, then is masked (04h = 41h) before the read.
        {{0, 0x04, 0x60}, {10, 0x04, 0x80}, {20, 0x02, 0xFF}, {30, 0x04, 0x21}, {us(200), 0, 0, true},
         {us(210), 0x04, 0x41}, {us(220), 0, 0, true}, {us(400), 0, 0, true}},
        // Timer 2 with a longer count, its flag reset, then both timers.
        {{0, 0x03, 0xF0}, {10, 0x04, 0x02}, {us(1000), 0, 0, true}, {us(6000), 0, 0, true},
         {us(6010), 0x04, 0x80}, {us(6020), 0, 0, true}, {us(6030), 0x02, 0x00}, {us(6040), 0x04, 0x03},
         {us(30000), 0, 0, true}, {us(30010), 0x04, 0x00}, {us(30020), 0, 0, true}},
        // The flag reset leaves a masked timer masked and a running one running.
        {{0, 0x02, 0x80}, {10, 0x04, 0x01}, {us(20000), 0, 0, true}, {us(20010), 0x04, 0x80},
         {us(20020), 0, 0, true}, {us(40000), 0, 0, true}},
    };
    for (size_t n = 0; n < std::size(sequences); ++n) {
        host::RecordingCard card;
        opl2::Chip chip;
        for (const Access& a : sequences[n]) {
            chip.skip(opl2::samples_by_tick(a.t) - chip.samples_generated());
            if (a.read) {
                EXPECT_EQ(card.read_port(a.t, opl2::kIndexPort), chip.read_status())
                    << "sequence " << n << " at " << a.t;
                continue;
            }
            card.write_port(a.t, opl2::kIndexPort, a.reg);
            card.write_port(a.t, opl2::kDataPort, a.value);
            chip.write(a.reg, a.value);
        }
    }
}

TEST(RecordingCard, AMaskedTimerReadsNoFlag)
{
    host::RecordingCard card;
    auto write = [&](host::SimTime t, uint8_t reg, uint8_t value) {
        card.write_port(t, opl2::kIndexPort, reg);
        card.write_port(t, opl2::kDataPort, value);
    };
    write(0, 0x02, 0xFF);
    write(10, 0x04, 0x21);
    EXPECT_EQ(card.read_port(us(200), opl2::kIndexPort), 0xC6);
    write(us(210), 0x04, 0x41);
    EXPECT_EQ(card.read_port(us(220), opl2::kIndexPort), 0x06);
}

}  // namespace
