#include "platform/host/dos_program.h"

#include <vector>

#include "platform/host/dos_files.h"
#include "platform/host/dos_process.h"
#include "platform/host/pc_machine.h"
#include "platform/platform.h"

namespace host {
namespace {

struct Run {
    uint16_t psp;
    bool ended = false;
    uint8_t code = 0;
    bool resident = false;
    uint16_t keep = 0;
};

std::vector<Run>& runs()
{
    static std::vector<Run> r;
    return r;
}

void end_current(uint8_t code, bool resident, uint16_t keep)
{
    if (runs().empty() || runs().back().ended)
        return;
    Run& r = runs().back();
    r.ended = true;
    r.code = code;
    r.resident = resident;
    r.keep = keep;
}

}  // namespace

ProgramResult run_program(ProgramEntry entry, const std::string& tail)
{
    Process p;
    if (!create_process(tail, p))
        return {};
    runs().push_back({p.psp});
    push_data_segment(static_cast<uint16_t>(p.psp + 0x10));
    try {
        entry();
    } catch (...) {
        pop_data_segment();
        runs().pop_back();
        throw;
    }
    pop_data_segment();
    Run r = runs().back();
    runs().pop_back();
    if (!r.resident)
        end_of_process_files(p.psp);
    end_process(p.psp, r.resident, r.keep);
    return {true, r.code, r.resident, p.psp};
}

}  // namespace host

namespace platform {

void dos_terminate(uint8_t code) { host::end_current(code, false, 0); }

void dos_stay_resident(uint8_t code, uint16_t paragraphs) { host::end_current(code, true, paragraphs); }

}  // namespace platform
