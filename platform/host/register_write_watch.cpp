#include "platform/host/register_write_watch.h"

#include <memory>

#include "platform/host/opl_device.h"
#include "platform/host/pc_machine.h"

namespace host {

void watch_register_writes(RegisterWriteSink sink)
{
    if (!sink) {
        set_port_observer({});
        return;
    }
    auto selected = std::make_shared<uint8_t>(0);
    set_port_observer([sink = std::move(sink), selected](const PortAccess& a) {
        if (!a.write || !card_present())
            return;
        if (a.port == opl2::kIndexPort)
            *selected = a.value;
        else if (a.port == opl2::kDataPort)
            sink(a.time, *selected, a.value);
    });
}

}  // namespace host
