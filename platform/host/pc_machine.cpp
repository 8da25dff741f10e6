#include "platform/host/pc_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/host/dos_fault_hook.h"
#include "platform/host/fiber.h"
#include "platform/host/opl_device.h"
#include "platform/host/pit.h"
#include "platform/host/register_write_watch.h"
#include "platform/host/sim_memory.h"
#include "platform/pc_ports.h"

namespace host {
namespace {

// A chain of far jumps longer than this is a loop of handlers: it is cut.
constexpr int kMaxChain = 64;

struct AddressLess {
    bool operator()(FarPtr a, FarPtr b) const
    {
        return (uint32_t{a.segment} << 16 | a.offset) < (uint32_t{b.segment} << 16 | b.offset);
    }
};

struct Machine {
    MachineConfig config;
    SimTime now = 0;
    SimTime deadline = kNoDeadline;
    uint16_t flags = 0x0202;
    Registers cpu{};
    Pit pit;
    SimTime next_edge = Pit::kNever;
    bool irq0_requested = false;
    bool irq0_in_service = false;
    uint8_t pic_mask = 0;
    uint8_t port61 = 0x30;
    bool card_present = true;
    std::map<FarPtr, HostCode, AddressLess> code;
    std::vector<FarPtr> running;
    std::vector<uint16_t> data_segments;
    uint64_t stray = 0;
    bool logging = false;
    std::vector<InterruptRecord> log;
    uint64_t timer_interrupts = 0;
    InterruptRecord* current_interrupt = nullptr;
    PortObserver observer;
    MachineObserver machine_observer;
    std::map<FarPtr, platform::Entry, AddressLess> entries;
};

Machine& m()
{
    static Machine s;
    return s;
}

void run_chain(FarPtr target, Registers& regs, InterruptRecord* record);

void deliver_timer_interrupt()
{
    Machine& s = m();
    s.irq0_requested = false;
    s.irq0_in_service = true;
    ++s.timer_interrupts;
    if (s.machine_observer.interrupt)
        s.machine_observer.interrupt(s.now);
    InterruptRecord record{s.now, {}, {}, false};
    InterruptRecord* outer = s.current_interrupt;
    s.current_interrupt = &record;
    Registers frame = s.cpu;
    frame.flags = s.flags;
    const Registers before = frame;
    s.flags = static_cast<uint16_t>(s.flags & ~(platform::kInterruptFlag | 0x0100));
    run_chain(platform::read_vector_table(pc::kTimerVector), frame, &record);
    s.flags = frame.flags;  // IRET
    record.registers_changed = std::memcmp(&before, &frame, sizeof frame) != 0;
    s.current_interrupt = outer;
    if (s.logging)
        s.log.push_back(std::move(record));
}

// Takes the pending timer interrupt if the processor and the 8259 allow it.
void take_interrupts()
{
    Machine& s = m();
    while (s.irq0_requested && !s.irq0_in_service && (s.flags & platform::kInterruptFlag) &&
           !(s.pic_mask & 1)) {
        deliver_timer_interrupt();
    }
}

void note_edges()
{
    Machine& s = m();
    while (s.next_edge <= s.now) {
        s.irq0_requested = true;
        s.next_edge = s.pit.next_edge_after(s.next_edge);
    }
}

void advance(SimTime ticks)
{
    Machine& s = m();
    s.now += ticks;
    note_edges();
    take_interrupts();
}

void run_chain(FarPtr target, Registers& regs, InterruptRecord* record)
{
    Machine& s = m();
    for (int hop = 0; hop < kMaxChain && !target.is_null(); ++hop) {
        auto it = s.code.find(target);
        if (record)
            record->handlers.push_back(target);
        if (it == s.code.end()) {
            ++s.stray;
            return;
        }
        s.running.push_back(target);
        s.data_segments.push_back(target.segment);
        const HostCode routine = it->second;  // a copy: the routine may replace itself
        FarPtr next{};
        try {
            next = routine(regs);
        } catch (...) {
            s.running.pop_back();
            s.data_segments.pop_back();
            throw;
        }
        s.running.pop_back();
        s.data_segments.pop_back();
        target = next;
    }
    if (!target.is_null())
        ++s.stray;
}

void reprogram_edges()
{
    Machine& s = m();
    s.next_edge = s.pit.next_edge_after(s.now);
}

}  // namespace

void power_on_machine(const MachineConfig& config)
{
    Machine& s = m();
    PortObserver observer = s.observer;
    MachineObserver machine_observer = s.machine_observer;
    s = Machine{};
    s.config = config;
    s.observer = observer;
    s.machine_observer = machine_observer;
    s.pit.power_on(0);
    reprogram_edges();
    clear_register_writes();
    opl_device().power_on();
}

SimTime now() { return m().now; }

void run_until(SimTime t)
{
    Machine& s = m();
    const uint16_t saved = s.flags;
    s.flags |= platform::kInterruptFlag;
    while (s.now < t) {
        const SimTime step = s.next_edge < t ? s.next_edge : t;
        advance(step > s.now ? step - s.now : 0);
        if (step == s.now)
            take_interrupts();
    }
    s.flags = saved;
}

void set_deadline(SimTime t) { m().deadline = t; }

bool run_to_deadline(const std::function<void()>& body)
{
    Machine& s = m();
    const size_t running = s.running.size();
    const size_t segments = s.data_segments.size();
    InterruptRecord* const interrupt = s.current_interrupt;
    if (run_on_own_stack(body))
        return true;
    s.running.resize(running);
    s.data_segments.resize(segments);
    s.current_interrupt = interrupt;
    return false;
}

Registers& cpu() { return m().cpu; }
uint16_t flags() { return m().flags; }

void place_code(FarPtr at, HostCode code) { m().code[at] = std::move(code); }
FarPtr running_code() { return m().running.empty() ? FarPtr{} : m().running.back(); }
uint64_t stray_calls() { return m().stray; }

void set_card_present(bool present) { m().card_present = present; }
bool card_present() { return m().card_present; }
uint32_t pit_divisor() { return m().pit.divisor(); }
bool pit_counting() { return m().pit.counting(); }
uint8_t pit_mode() { return m().pit.mode(); }
void set_port61(uint8_t value) { m().port61 = value; }
uint8_t port61() { return m().port61; }
bool irq0_in_service() { return m().irq0_in_service; }
void set_port_observer(PortObserver observer) { m().observer = std::move(observer); }
void set_machine_observer(MachineObserver observer) { m().machine_observer = std::move(observer); }

bool bound_entry_at(FarPtr at, platform::Entry& entry)
{
    const auto it = m().entries.find(at);
    if (it == m().entries.end())
        return false;
    entry = it->second;
    return true;
}
void set_interrupt_logging(bool on) { m().logging = on; }
const std::vector<InterruptRecord>& interrupt_log() { return m().log; }
uint64_t timer_interrupts() { return m().timer_interrupts; }

uint16_t running_data_segment() { return m().data_segments.empty() ? 0 : m().data_segments.back(); }
void push_data_segment(uint16_t segment) { m().data_segments.push_back(segment); }
void pop_data_segment()
{
    if (!m().data_segments.empty())
        m().data_segments.pop_back();
}

}  // namespace host

namespace platform {

using host::m;

uint16_t save_flags() { return m().flags; }

void restore_flags(uint16_t flags)
{
    m().flags = flags;
    host::take_interrupts();
}

void disable_interrupts() { m().flags = static_cast<uint16_t>(m().flags & ~kInterruptFlag); }

void enable_interrupts()
{
    m().flags |= kInterruptFlag;
    host::take_interrupts();
}

void poll_pause()
{
    if (m().now >= m().deadline) {
        if (!host::on_own_stack()) {
            std::fprintf(stderr, "a wait went on past the run's deadline outside host::run_to_deadline\n");
            std::abort();
        }
        host::leave_own_stack();
    }
    host::advance(m().config.poll_cost);
}

uint8_t in_port(uint16_t port)
{
    host::Machine& s = m();
    uint8_t value = 0xFF;
    switch (port) {
    case pc::kPitChannel0Port:
    case pc::kPitControlPort:
        value = s.pit.read(s.now, port);
        break;
    case pc::kPicCommandPort:
        value = s.irq0_in_service ? 1 : 0;
        break;
    case pc::kPicMaskPort:
        value = s.pic_mask;
        break;
    case pc::kSystemControlPort:
        value = s.port61;
        break;
    case opl2::kIndexPort:
    case opl2::kDataPort:
        value = s.card_present ? host::opl_device().read_port(s.now, port) : 0xFF;
        break;
    default:
        break;
    }
    if (s.observer)
        s.observer({s.now, port, value, false});
    host::advance(s.config.port_cost);
    return value;
}

void out_port(uint16_t port, uint8_t value)
{
    host::Machine& s = m();
    if (s.observer)
        s.observer({s.now, port, value, true});
    switch (port) {
    case pc::kPitChannel0Port:
    case pc::kPitControlPort: {
        const uint64_t loads = s.pit.loads();
        s.pit.write(s.now, port, value);
        host::reprogram_edges();
        if (s.pit.loads() != loads && s.machine_observer.timer_programmed)
            s.machine_observer.timer_programmed(s.now, s.pit.divisor());
        break;
    }
    case pc::kPicCommandPort:
        if (value == pc::kEndOfInterrupt && s.irq0_in_service) {
            s.irq0_in_service = false;
            if (s.current_interrupt && s.current_interrupt->eoi_from.is_null())
                s.current_interrupt->eoi_from = host::running_code();
            if (s.machine_observer.end_of_interrupt)
                s.machine_observer.end_of_interrupt(s.now, host::running_code());
        }
        break;
    case pc::kPicMaskPort:
        s.pic_mask = value;
        break;
    case pc::kSystemControlPort:
        s.port61 = value;
        break;
    case opl2::kIndexPort:
    case opl2::kDataPort:
        if (s.card_present) {
            host::record_register_port_write(s.now, port, value);
            host::opl_device().write_port(s.now, port, value);
        }
        break;
    default:
        break;
    }
    host::advance(s.config.port_cost);
}

void io_pause() { host::advance(m().config.port_cost); }

void end_of_interrupt() { out_port(pc::kPicCommandPort, pc::kEndOfInterrupt); }

void in_port_repeat(uint16_t port, uint8_t count)
{
    for (uint8_t i = 0; i < count; ++i)
        in_port(port);
}

void out_port_then_read(uint16_t out, uint8_t value, uint16_t in, uint8_t count)
{
    out_port(out, value);
    in_port_repeat(in, count);
}

namespace {
// Where the driver's interrupt entries sit in its code segment.
constexpr uint16_t kEntryOffset[] = {0x0010, 0x0020, 0x0030};
static_assert(sizeof kEntryOffset / sizeof kEntryOffset[0] == static_cast<size_t>(Entry::count));
}  // namespace

FarPtr bind_entry(Entry entry, InterruptRoutine routine)
{
    const FarPtr at{kEntryOffset[static_cast<size_t>(entry)], data_segment()};
    host::place_code(at, routine);
    m().entries[at] = entry;
    return at;
}

void software_interrupt(uint8_t vector, Registers& regs)
{
    host::Machine& s = m();
    regs.flags = s.flags;
    s.flags = static_cast<uint16_t>(s.flags & ~(kInterruptFlag | 0x0100));
    host::run_chain(read_vector_table(vector), regs, nullptr);
    s.flags = regs.flags;  // IRET
    host::take_interrupts();
}

void write_vector_table(uint8_t vector, FarPtr handler)
{
    const uint16_t at = static_cast<uint16_t>(vector * 4);
    far_write8({at, 0}, static_cast<uint8_t>(handler.offset));
    far_write8({static_cast<uint16_t>(at + 1), 0}, static_cast<uint8_t>(handler.offset >> 8));
    far_write8({static_cast<uint16_t>(at + 2), 0}, static_cast<uint8_t>(handler.segment));
    far_write8({static_cast<uint16_t>(at + 3), 0}, static_cast<uint8_t>(handler.segment >> 8));
    if (m().machine_observer.vector_written)
        m().machine_observer.vector_written(m().now, vector, handler);
}

// The simulated DOS answers from the vector table itself.
FarPtr dos_get_vector(uint8_t vector)
{
    host::dos_call_fails(host::DosService::get_vector);  // it cannot fail; the hook may watch it
    return read_vector_table(vector);
}

// DOS sets the vector with interrupts disabled: no interrupt finds half of it.
void dos_set_vector(uint8_t vector, FarPtr handler)
{
    host::dos_call_fails(host::DosService::set_vector);  // it cannot fail; the hook may act inside DOS
    write_vector_table(vector, handler);
}

uint16_t data_segment() { return host::running_data_segment(); }

}  // namespace platform
