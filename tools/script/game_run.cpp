/*
 * Plays a parsed game script against the simulated PC and prints what happens. run() sets up the
 * machine, reserves the game's memory block and then takes the commands in order, letting
 * simulated time pass to each one's moment before perform() carries it out. A deadline at the
 * script's end can break off a call that does not return. The card, the write watch, the deadline
 * and the record of writes are state outside this object, so run() puts them back at the end.
 */
#include "tools/script/game_run.h"

#include <algorithm>
#include <cstdio>

#include "driver/engine/data_space.h"
#include "driver/services/resident.h"
#include "platform/host/dos_files.h"
#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/host/pc_machine.h"
#include "platform/host/register_write_watch.h"
#include "platform/host/sim_memory.h"
#include "tools/script/machine_view.h"

namespace host {
namespace {

constexpr char kFileDrive = 'H';

std::string hex4(uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

struct RegisterName {
    const char* name;
    uint16_t Registers::*field;
};
// AX is not in the table because its value is printed for every call.
constexpr RegisterName kReported[] = {{"bx", &Registers::bx}, {"cx", &Registers::cx}, {"dx", &Registers::dx},
                                      {"si", &Registers::si}, {"di", &Registers::di}, {"bp", &Registers::bp},
                                      {"ds", &Registers::ds}, {"es", &Registers::es}, {"flags", &Registers::flags}};

class GameRun {
public:
    GameRun(const GameRunOptions& options, std::ostream& out) : options_(options), out_(out), view_(out) {}

    void run(const GameScript& script)
    {
        set_opl_device(options_.card);
        boot_machine();
        // Nothing reads the record of the writes here (the trace and the
        // render watch them): without it a long run's memory stays flat.
        keep_register_writes(false);
        uint16_t largest = 0;
        arena().allocate(kGameParagraphs, shell_psp(), game_segment_, largest);
        if (options_.trace)
            watch_register_writes([this](const opl2::TimedRegisterWrite& w) { trace(w.time, w.reg, w.value); });
        if (options_.machine)
            view_.start();
        end_ = script.end;
        set_deadline(end_);
        // False means the deadline came while a command was still busy. int33() is the one that
        // notes what it waits for, as exec runs without a deadline.
        const bool ended = run_to_deadline([&] {
            for (const GameCommand& c : script.commands) {
                run_until(c.at);
                perform(c);
            }
            run_until(script.end);
        });
        if (!ended)
            out_ << format_seconds(waiting_since_) << ' ' << waiting_what_ << " -> still waiting at END\n";
        view_.finish(now());
        watch_register_writes({});
        set_deadline(kNoDeadline);
        set_opl_device(nullptr);
        keep_register_writes(true);
    }

private:
    void perform(const GameCommand& c)
    {
        const SimTime start = now();
        switch (c.kind) {
        case GameCommand::Kind::exec: {
            // The program waits on nothing but the card test's short pause:
            // a start at the run's end still runs to its exit.
            set_deadline(kNoDeadline);
            const ProgramResult r = run_program(sounddrv_main, c.tail);
            // The deadline is put back at once, so that the commands after this one are bound by
            // the script's end again.
            set_deadline(end_);
            out_ << format_seconds(start) << " exec sounddrv" << c.tail << " -> ";
            if (!r.started)
                out_ << "not enough memory\n";
            else
                out_ << "exit " << int(r.exit_code) << (r.resident ? " resident" : "") << '\n';
            break;
        }
        case GameCommand::Kind::card:
            set_card_present(c.card_present);
            break;
        case GameCommand::Kind::int33:
            int33(c, start);
            break;
        case GameCommand::Kind::show_memory:
            view_.show_memory(start);
            break;
        case GameCommand::Kind::poke:
            // Relies on the parser having checked that position plus size stays within 64 KiB;
            // there is no check here.
            std::copy(c.data.begin(), c.data.end(), data_space + c.position);
            break;
        }
    }

    void int33(const GameCommand& c, SimTime start)
    {
        Registers& r = cpu();
        // Each call starts from cleared registers, so nothing returned by the call before leaks
        // into it. DS and ES then point to the game's block, where names and data are placed.
        r = Registers{};
        r.ax = c.ax;
        r.ds = r.es = game_segment_;
        r.cx = c.cx;
        r.dx = c.dx;
        r.si = c.si;
        if (!c.file_name.empty()) {
            set_drive_root(kFileDrive, c.file_dir);
            const std::string dos_name = std::string(1, kFileDrive) + ":\\" + c.file_name;
            // A DX given in the script decides where the name goes; otherwise it goes to FF00h,
            // above the largest data block the parser accepts at offset 0.
            r.dx = c.has_dx ? c.dx : kGameNameOffset;
            // The extra byte is the terminating zero that DOS expects after a file name.
            copy_to_memory({r.dx, game_segment_}, dos_name.c_str(), dos_name.size() + 1);
        }
        if (c.has_data)
            copy_to_memory({static_cast<uint16_t>(c.has_si ? c.si : 0), game_segment_}, c.data.data(), c.data.size());
        // The state to compare with after the call. The flags are read separately because r.flags
        // was just cleared and is not what the interrupt starts with.
        Registers before = r;
        before.flags = platform::save_flags();  // what the interrupt takes
        // Has to be set before the interrupt: if the deadline strikes inside it, the lines below
        // do not run and run() reports from these two fields.
        waiting_since_ = start;
        waiting_what_ = hex4(c.ax);
        Registers call = r;
        platform::software_interrupt(0x33, call);
        out_ << format_seconds(start) << ' ' << hex4(c.ax) << " -> ax=" << hex4(call.ax);
        for (const auto& reg : kReported) {
            if (call.*reg.field != before.*reg.field)
                out_ << ' ' << reg.name << '=' << hex4(call.*reg.field);
        }
        // kMasterHz / 1000 is one millisecond in ticks; shorter calls get no end time.
        if (now() - start >= kMasterHz / 1000)
            out_ << " done at " << format_seconds(now());
        out_ << '\n';
        r = call;
    }

    void trace(SimTime t, uint8_t reg, uint8_t value)
    {
        char buf[40];
        std::snprintf(buf, sizeof buf, " %02X %02X\n", reg, value);
        out_ << format_seconds(t) << buf;
    }

    const GameRunOptions& options_;
    std::ostream& out_;
    uint16_t game_segment_ = 0;
    SimTime end_ = 0;
    SimTime waiting_since_ = 0;
    std::string waiting_what_;
    MachineView view_;
};

}  // namespace

void run_game_script(const GameScript& script, const GameRunOptions& options, std::ostream& out)
{
    GameRun(options, out).run(script);
}

}  // namespace host
