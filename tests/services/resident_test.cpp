// sounddrv's program entry: the command tail, the card test, a single
// resident copy, and removal that gives everything back.
#include "driver_fixture.h"
#include "driver/engine/opl_port.h"
#include "driver/music/converter/converter_state.h"
#include "driver/samples/sample_bank.h"
#include "driver/samples/sample_playback.h"
#include "driver/services/port_opl_port.h"
#include "platform/host/register_write_watch.h"

namespace driver_test {
namespace {

class Resident : public Driver {
protected:
    bool driver_answers() { return call(0xC00F).ax == 0x0045; }
    void expect_as_at_boot()
    {
        EXPECT_EQ(platform::dos_get_vector(0x08), host::kBiosClockAddress);
        EXPECT_EQ(platform::dos_get_vector(0x33), host::kMouseDriverAddress);
        EXPECT_EQ(host::pit_divisor(), 65536u);
        EXPECT_EQ(host::arena().blocks(), arena_at_boot);
        EXPECT_FALSE(driver_answers());
    }
};

TEST_F(Resident, InstallsOnceAndStaysResidentWith4000Paragraphs)
{
    install();
    EXPECT_TRUE(driver_answers());
    const host::MemoryBlock* block = host::arena().find(driver_psp);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->paragraphs, kResidentParagraphs);
    EXPECT_EQ(block->owner, driver_psp);
    const uint16_t env = platform::far_read16({0x2C, driver_psp});
    ASSERT_NE(host::arena().find(env), nullptr);
    EXPECT_EQ(host::arena().find(env)->owner, driver_psp);
    EXPECT_EQ(resident.own_psp, driver_psp);
    EXPECT_EQ(resident.environment_segment, env);
    EXPECT_EQ(previous_mouse_vector, host::kMouseDriverAddress);
    EXPECT_EQ(host::pit_divisor(), 1365u);

    // A second start ends at once and leaves the first copy as it was.
    const auto arena = host::arena().blocks();
    const FarPtr v08 = platform::dos_get_vector(0x08), v33 = platform::dos_get_vector(0x33);
    const host::ProgramResult again = start("");
    EXPECT_TRUE(again.started);
    EXPECT_FALSE(again.resident);
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(host::arena().blocks(), arena);
    EXPECT_EQ(platform::dos_get_vector(0x08), v08);
    EXPECT_EQ(platform::dos_get_vector(0x33), v33);
    EXPECT_EQ(resident.own_psp, driver_psp);
    EXPECT_EQ(timer_service.previous_timer_vector, host::kBiosClockAddress);
}

TEST_F(Resident, TailsWithoutADriverResident)
{
    struct Case {
        const char* tail;
        bool card;
        bool installs;
        bool tests_card;
    } cases[] = {
        {" /?", true, false, false}, {" /?", false, false, false}, {"", false, false, true},
        {" /U", false, false, true}, {" /U", true, false, true},   {" /u", true, true, true},
        {"  /U", true, true, true},  {"/U", true, true, true},     {"", true, true, true},
        {" /X", true, true, true},   {" /", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.tail + "' card " + (c.card ? "present" : "absent"));
        host::boot_machine();
        host::set_card_present(c.card);
        const auto before = host::arena().blocks();
        const host::ProgramResult r = start(c.tail);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.resident, c.installs);
        EXPECT_EQ(driver_answers(), c.installs);
        EXPECT_EQ(!host::register_writes().empty(), c.tests_card && c.card);
        if (!c.installs) {
            EXPECT_EQ(host::arena().blocks(), before);
            EXPECT_EQ(platform::dos_get_vector(0x08), host::kBiosClockAddress);
            EXPECT_EQ(host::pit_divisor(), 65536u);
        }
    }
}

TEST_F(Resident, CardTestWritesTheTimerSequenceAndReadsTheFlagsMasked)
{
    install();
    const std::vector<opl2::TimedRegisterWrite>& w = host::register_writes();
    const std::pair<uint8_t, uint8_t> sequence[] = {{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF},
                                                    {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
    ASSERT_GT(w.size(), std::size(sequence));
    for (size_t i = 0; i < std::size(sequence); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w[i].reg, sequence[i].first);
        EXPECT_EQ(w[i].value, sequence[i].second);
    }
    // The timer has time to run out between its start and the second test.
    EXPECT_GE(w[4].time - w[3].time, host::kMasterHz * 80 / 1000000);

    // Status bits outside 0xE0 do not count; the flags inside it do.
    struct Card final : host::OplDevice {
        uint8_t set = 0, clear = 0;
        void write_port(host::SimTime t, uint16_t port, uint8_t v) override { host::recording_card().write_port(t, port, v); }
        uint8_t read_port(host::SimTime t, uint16_t port) override
        {
            return static_cast<uint8_t>((host::recording_card().read_port(t, port) | set) & ~clear);
        }
    } card;
    const struct {
        uint8_t set, clear;
        bool present;
    } cases[] = {{0x00, 0x00, true},  {0x1F, 0x00, true},  {0x00, 0x1F, true},
                 {0x20, 0x00, false}, {0x00, 0x40, false}, {0x00, 0x80, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << int(c.set) << " clear " << int(c.clear));
        host::boot_machine();
        card.set = c.set;
        card.clear = c.clear;
        host::set_opl_device(&card);
        EXPECT_EQ(start("").resident, c.present);
        host::set_opl_device(nullptr);
    }
}

TEST_F(Resident, TailsWithADriverResident)
{
    struct Case {
        const char* tail;
        bool card;
        bool removes;
    } cases[] = {
        {" /?", true, false},  {" /?", false, false}, {" /u", true, false}, {"  /U", true, false},
        {"/U", true, false},   {"", true, false},     {" /U", false, false}, {" /U", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.tail + "' card " + (c.card ? "present" : "absent"));
        host::boot_machine();
        install();
        const auto installed = host::arena().blocks();
        host::set_card_present(c.card);
        const host::ProgramResult r = start(c.tail);
        host::set_card_present(true);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_FALSE(r.resident);
        EXPECT_EQ(driver_answers(), !c.removes);
        if (!c.removes) {
            EXPECT_EQ(host::arena().blocks(), installed);
        }
    }
}

TEST_F(Resident, RemovalGivesBackVectorsRateAndEveryBlock)
{
    install();
    call(0xC002, 1);
    interrupts(200);
    ASSERT_TRUE(any_voice_channel_active());
    const host::ProgramResult r = start(" /U");
    EXPECT_EQ(r.exit_code, 0);
    expect_as_at_boot();
    EXPECT_TRUE(voices_silent());
    EXPECT_EQ(platform::dos_get_psp(), host::shell_psp());
    // Calls below C000h and C00Fh now reach the mouse driver.
    const size_t n = host::mouse_calls().size();
    EXPECT_EQ(call(0xC00F).ax, 0xC00F);
    call(0x0003);
    EXPECT_EQ(host::mouse_calls().size(), n + 2);
    // The BIOS clock gets the standard rate again.
    const uint32_t ticks = host::bios_ticks();
    host::run_until(host::now() + 10 * host::kMasterHz);
    EXPECT_EQ(host::bios_ticks() - ticks, 182u);

    // And the driver can be installed again, fresh.
    install();
    EXPECT_TRUE(driver_answers());
    EXPECT_EQ(timer_service.step_divider, kStepInterval);
    start(" /U");
    expect_as_at_boot();
}

// Each start that installs begins from the program file's statics, in
// every driver library, whatever an earlier copy left in them; the data
// space keeps what it holds.
TEST_F(Resident, AnInstallStartsFromTheLoadImageOfEveryLibrary)
{
    install();
    start(" /U");
    drums.drum_level[2] = 0x11;             // engine
    data_space_segment = 0x4321;            // engine
    converter.current_instrument = 0x22;    // music (the converter)
    converter.output_full = true;
    playback.sample_divisor = 0x3333;       // samples
    sample_table[7] = {0x4444, 5};
    resident.caller_psp = 0x5555;           // services
    timer_service.clock_divider = 1;
    space_write8(0x0100, 0x66);
    install();
    EXPECT_EQ(drums.drum_level[2], 0);
    EXPECT_NE(data_space_segment, 0x4321);
    EXPECT_EQ(converter.current_instrument, 0);
    EXPECT_FALSE(converter.output_full);
    EXPECT_EQ(playback.sample_divisor, kInitialSampleDivisor);
    EXPECT_EQ(sample_table[7].segment, 0);
    EXPECT_EQ(resident.caller_psp, 0);
    EXPECT_EQ(timer_service.clock_divider, kClockInterval);
    EXPECT_EQ(space_read8(0x0100), 0x66);
    EXPECT_EQ(opl_port, &port_opl_port);
}

TEST_F(Resident, RemovalAsksTheResidentCopyInOrder)
{
    install();
    const FarPtr driver = platform::dos_get_vector(0x33);
    std::vector<uint16_t> seen;
    const FarPtr hook{0x0100, 0x7000};
    host::place_code(hook, [&](Registers& r) {
        seen.push_back(r.ax);
        return driver;
    });
    platform::dos_set_vector(0x33, hook);
    start(" /U");
    // The check, then the block, the samples and last the vectors and timer.
    EXPECT_EQ(seen, (std::vector<uint16_t>{0xC00F, 0xC010, 0xC00E, 0xC001}));
    EXPECT_EQ(platform::dos_get_vector(0x33), host::kMouseDriverAddress);
}

TEST_F(Resident, DriverProcessIsCurrentOnlyInsideItsDosWork)
{
    install();
    // Uninstall and FreeDriverMemory run with the driver's PSP current and
    // give the caller's back.
    enter_driver_process();
    EXPECT_EQ(platform::dos_get_psp(), driver_psp);
    EXPECT_EQ(resident.caller_psp, host::shell_psp());
    leave_driver_process();
    EXPECT_EQ(platform::dos_get_psp(), host::shell_psp());
    call(0xC010);  // FreeDriverMemory alone: the block is released once
    EXPECT_EQ(platform::dos_get_psp(), host::shell_psp());
    EXPECT_EQ(host::arena().find(driver_psp)->owner, 0);
    call(0xC001);  // Uninstall does not release it a second time
    EXPECT_EQ(host::arena().blocks(), arena_at_boot);
}

TEST_F(Resident, NoMouseDriverAtInstallation)
{
    platform::dos_set_vector(0x33, {});
    install();
    EXPECT_TRUE(driver_answers());
    EXPECT_TRUE(previous_mouse_vector.is_null());
    const Registers r = call(0x0021, 0x9999);  // nowhere to go: returns unchanged
    EXPECT_EQ(r.ax, 0x0021);
    EXPECT_EQ(r.cx, 0x9999);
    EXPECT_EQ(host::stray_calls(), 0u);
    start(" /U");
    EXPECT_TRUE(platform::dos_get_vector(0x33).is_null());
    EXPECT_EQ(host::arena().blocks(), arena_at_boot);
    // With no handler at all the program does not call through the null
    // vector: it installs.
    EXPECT_TRUE(start("").resident);
    EXPECT_EQ(host::stray_calls(), 0u);
}

}  // namespace
}  // namespace driver_test
