// The simulated PC handed over with sounddrv installed and the timer held
// back: the caller's own steps give what the bare engine gives, write for
// write and in the state they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/register_recorder.h"
#include "driver/music/builtin_bank.h"
#include "platform/host/pc_machine.h"
#include "platform/host/register_write_watch.h"
#include "tools/script/installed_driver.h"
#include "platform/platform.h"

namespace {

// Both runs take the same number of steps, so their write lists can be compared whole.
constexpr unsigned kSteps = 400;

TEST(InstalledDriver, OwnStepsOnlyAndTheSameWritesAsTheBareEngine)
{
    // The handover leaves the interrupt flag clear. The timer already runs at its fast rate, and
    // an interrupt let in would add sequencer steps to those made below.
    ASSERT_TRUE(host::boot_with_driver_installed());
    EXPECT_EQ(host::pit_divisor(), 1365u);
    EXPECT_EQ(platform::save_flags() & platform::kInterruptFlag, 0);
    platform::Registers r{0xC00F, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    platform::software_interrupt(0x33, r);
    EXPECT_EQ(r.ax, 0x0045);

    std::vector<RegisterWrite> on_machine;
    // Register and value are kept without the time, because the bare engine has no simulated clock
    // to match.
    host::watch_register_writes([&](const opl2::TimedRegisterWrite& w) { on_machine.push_back({w.reg, w.value}); });
    const uint64_t interrupts = host::timer_interrupts();
    const host::SimTime t0 = host::now();
    enqueue_request(1);
    for (unsigned i = 0; i < kSteps; ++i)
        sequencer_step();
    host::watch_register_writes({});
    // The second run works on the same globals and overwrites them, so the first run's state is
    // copied out here.
    const auto channels = channel_table;
    const EngineGlobals globals = engine;
    const BeatCounter beats = beat;
    EXPECT_GT(host::now() - t0, 1365u * host::kTicksPerPitClock * 4);  // time ran...
    EXPECT_EQ(host::timer_interrupts(), interrupts);                   // ...but no interrupt came

    // The bare engine, as after installation.
    static RegisterRecorder recorder;
    // Clearing comes first, since the bank placed below lies in this space. The sink is set only
    // after the reset and the bank selection, as the watch above began only after installation.
    std::memset(data_space, 0, sizeof data_space);
    restore_load_state();
    opl_port = &recorder;
    place_builtin_bank();
    reset_engine();
    select_bank(0);
    std::vector<RegisterWrite> bare;
    recorder.set_sink([](void* out, uint8_t reg, uint8_t value) {
        static_cast<std::vector<RegisterWrite>*>(out)->push_back({reg, value});
    }, &bare);
    enqueue_request(1);
    for (unsigned i = 0; i < kSteps; ++i)
        sequencer_step();
    recorder.set_sink(nullptr, nullptr);
    // Guards against two empty or very short lists passing as equal.
    ASSERT_GT(on_machine.size(), 500u);
    EXPECT_EQ(on_machine, bare);
    EXPECT_EQ(std::memcmp(&channels, &channel_table, sizeof channels), 0);
    EXPECT_EQ(std::memcmp(&globals, &engine, sizeof globals), 0);
    EXPECT_EQ(std::memcmp(&beats, &beat, sizeof beats), 0);
}

TEST(InstalledDriver, NoCardNoDriver)
{
    // Every read gives 0xFF, so the status bits 0xE0 never clear and the card test fails.
    struct AbsentCard final : host::OplDevice {
        void write_port(host::SimTime, uint16_t, uint8_t) override {}
        uint8_t read_port(host::SimTime, uint16_t) override { return 0xFF; }
    } absent;
    EXPECT_FALSE(host::boot_with_driver_installed(&absent));
    // The device is a local object, so the machine must let go of it before the test returns.
    host::set_opl_device(nullptr);
}

}  // namespace
