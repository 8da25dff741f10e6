#include "platform/host/register_write_watch.h"

#include "chip/opl2_register_map.h"

namespace host {
namespace {
struct Record {
    uint8_t selected = 0;
    std::vector<opl2::TimedRegisterWrite> writes;
    RegisterWriteSink sink;
    bool keep = true;
};

Record& record()
{
    static Record r;
    return r;
}
}  // namespace

const std::vector<opl2::TimedRegisterWrite>& register_writes() { return record().writes; }

void keep_register_writes(bool on)
{
    Record& r = record();
    r.keep = on;
    if (!on)
        std::vector<opl2::TimedRegisterWrite>().swap(r.writes);
}

void watch_register_writes(RegisterWriteSink sink) { record().sink = std::move(sink); }

void record_register_port_write(SimTime t, uint16_t port, uint8_t value)
{
    Record& r = record();
    if (port == opl2::kIndexPort) {
        r.selected = value;
        return;
    }
    const opl2::TimedRegisterWrite write{t, r.selected, value};
    if (r.keep)
        r.writes.push_back(write);
    if (r.sink)
        r.sink(write);
}

void clear_register_writes()
{
    Record& r = record();
    r.selected = 0;
    r.writes.clear();
}

}  // namespace host
