/*
 * Puts the card on the bus before booting, so sounddrv's start-up test meets it, and returns with
 * interrupts off.
 */
#include "tools/script/installed_driver.h"

#include "driver/services/resident.h"
#include "platform/host/dos_program.h"
#include "platform/host/pc_machine.h"
#include "platform/platform.h"

namespace host {

bool boot_with_driver_installed(OplDevice* card)
{
    set_opl_device(card);
    boot_machine();
    const ProgramResult r = run_program(sounddrv_main, "");
    platform::disable_interrupts();
    return r.resident;
}

}  // namespace host
