#include "dos_faults.h"

#include <cstdint>

#include "chip/opl2_register_map.h"
#include "platform/host/dos_fault_hook.h"
#include "platform/platform.h"

namespace dos_faults {
bool fail_read = false;
bool fail_resize = false;
bool chip_write_inside_set_vector = false;
unsigned get_vector_calls = 0;

void install()
{
    clear();
    host::set_dos_fault_hook([](host::DosService service, uint16_t&) {
        switch (service) {
        case host::DosService::get_vector:
            ++get_vector_calls;
            return false;
        case host::DosService::set_vector:
            if (chip_write_inside_set_vector) {
                platform::out_port(opl2::kIndexPort, opl2::kFNumberLow);
                platform::out_port(opl2::kDataPort, 0x00);
            }
            return false;
        case host::DosService::read:
            return fail_read;
        case host::DosService::resize:
            return fail_resize;
        default:
            return false;
        }
    });
}

void clear()
{
    fail_read = fail_resize = chip_write_inside_set_vector = false;
    get_vector_calls = 0;
    host::set_dos_fault_hook({});
}
}  // namespace dos_faults
