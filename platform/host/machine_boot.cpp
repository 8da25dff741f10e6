// Booting the simulated PC: the machine powered on, then DOS in memory, then
// the handlers that own interrupts before any program runs.
#include "platform/host/dos_process.h"
#include "platform/host/pc_machine.h"
#include "platform/host/previous_owners.h"

namespace host {

void boot_machine(const MachineConfig& config)
{
    power_on_machine(config);
    reset_dos();
    install_previous_owners();
}

}  // namespace host
