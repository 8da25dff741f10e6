#include "driver/services/resident.h"

#include "chip/opl2_register_map.h"
#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/opl_port.h"
#include "driver/music/builtin_bank.h"
#include "driver/samples/sample_voice.h"
#include "driver/services/driver_functions.h"
#include "driver/services/function_table.h"
#include "driver/services/port_opl_port.h"
#include "driver/services/timer_service.h"

using namespace platform;

namespace {
constexpr uint16_t kEnvironmentField = 0x2C;
constexpr uint16_t kTailLength = 0x80;
constexpr uint16_t kOptionAt = 0x82;  // after the blank that follows the program name
constexpr uint16_t kDataSpaceOffsetParagraphs = 0x10;  // the data space begins 256 bytes after the PSP
constexpr int kDetectWaitLoops = 1000;

// The timer-control values of the card test.
constexpr uint8_t kMaskBothTimers = opl2::kMaskTimer1 | opl2::kMaskTimer2;
constexpr uint8_t kStartTimer1Alone = opl2::kMaskTimer2 | opl2::kStartTimer1;
constexpr uint8_t kTimer1Expired = opl2::kStatusAnyFlag | opl2::kStatusTimer1;

bool tail_option(uint16_t psp, char option)
{
    return far_read8({kTailLength, psp}) != 0 && far_read8({kOptionAt, psp}) == '/' &&
           far_read8({kOptionAt + 1, psp}) == static_cast<uint8_t>(option);
}

// Issues int 33h from the transient copy. A null vector has no handler to
// call: the call is not made, and the result is false.
bool call_driver(uint16_t function, Registers& regs)
{
    if (dos_get_vector(kDriverInterrupt).is_null())
        return false;
    regs = {};
    regs.ax = function;
    software_interrupt(kDriverInterrupt, regs);
    return true;
}

bool copy_resident()
{
    Registers regs;
    return call_driver(0xC00F, regs) && (regs.ax & 0xFF) == kInstalledAnswer;
}

void release_resident_block()
{
    if (resident.block_released)
        return;
    resident.block_released = 1;
    dos_release(resident.own_psp);
}

// The copy that becomes the resident one starts from the program file's
// statics (restore_load_image: on DOS they are, on the host they are put
// back), so the chip is named again after the card test, and the bank put
// in its place in the data space.
void become_fresh_image()
{
    restore_load_image();
    opl_port = &port_opl_port;
    place_builtin_bank();
}

}  // namespace

constinit ResidentState resident = kResidentStateAtLoad;

// A resident copy's timer interrupt writes the chip too, and while it plays
// a sample it writes the data port alone on every interrupt, to whatever
// register the index port selects. So the card test runs with interrupts
// disabled from its first write to its last, and it ends with the sample's
// register 0x40 selected again; nothing else relies on the selection.
bool detect_opl2()
{
    const uint16_t flags = save_flags();
    disable_interrupts();
    write_register(opl2::kTimerControl, kMaskBothTimers);
    write_register(opl2::kTimerControl, opl2::kResetFlags);
    const uint8_t first = read_status();
    write_register(opl2::kTimer1Count, 0xFF);
    write_register(opl2::kTimerControl, kStartTimer1Alone);
    for (int i = 0; i < kDetectWaitLoops; ++i)
        poll_pause();
    const uint8_t second = read_status();
    write_register(opl2::kTimerControl, kMaskBothTimers);
    write_register(opl2::kTimerControl, opl2::kResetFlags);
    write_index(kSampleLevelRegister);
    restore_flags(flags);
    return (first & opl2::kStatusFlags) == 0 && (second & opl2::kStatusFlags) == kTimer1Expired;
}

// The PSP and the environment are read at the start but become the
// driver's records only when this copy installs: a transient copy that
// finds one resident leaves the resident copy's records alone.
void sounddrv_main()
{
    const uint16_t psp = dos_get_psp();
    const uint16_t environment = far_read16({kEnvironmentField, psp});
    if (tail_option(psp, '?')) {
        dos_terminate(0);
        return;
    }
    opl_port = &port_opl_port;
    if (!detect_opl2()) {
        dos_terminate(0);
        return;
    }
    if (copy_resident()) {
        if (tail_option(psp, 'U')) {
            Registers regs;
            call_driver(0xC010, regs);  // FreeDriverMemory
            call_driver(0xC00E, regs);  // FreeSamples
            call_driver(0xC001, regs);  // Uninstall
        }
        dos_terminate(0);
        return;
    }
    if (tail_option(psp, 'U')) {
        dos_terminate(0);
        return;
    }
    become_fresh_image();
    resident.own_psp = psp;
    resident.environment_segment = environment;
    data_space_segment = static_cast<uint16_t>(psp + kDataSpaceOffsetParagraphs);
    Install();
    dos_stay_resident(0, kResidentParagraphs);
}

void Install()
{
    StartTimer();
    SelectBank(0);
    previous_mouse_vector = dos_get_vector(kDriverInterrupt);
    dos_set_vector(kDriverInterrupt, bind_entry(Entry::driver_call, dispatch_interrupt));
    empty_sample_table();
}

// The resident block is released once in the removal sequence, by whichever
// of FreeDriverMemory and Uninstall comes first (FreeDriverMemory, in the
// order the program entry uses).
void Uninstall(Registers&)
{
    enter_driver_process();
    dos_set_vector(kDriverInterrupt, previous_mouse_vector);
    StopTimer();
    leave_driver_process();
    release_resident_block();
    dos_release(resident.environment_segment);
}

void FreeDriverMemory(Registers&)
{
    enter_driver_process();
    release_resident_block();
    leave_driver_process();
}

void enter_driver_process()
{
    resident.caller_psp = dos_get_psp();
    dos_set_psp(resident.own_psp);
}

void leave_driver_process() { dos_set_psp(resident.caller_psp); }
