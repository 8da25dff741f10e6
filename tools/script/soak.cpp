/*
 * Puts the driver through random use for a set stretch of simulated time and stops at the first
 * broken rule. Each round waits a random while, then makes an int 33h call, changes the card,
 * starts sounddrv or waits longer. Meanwhile an interrupt observer checks the timer's divisor and
 * counts music interrupts, and a write watch reports driver writes outside its memory. After each
 * call or start the data space beyond the resident part is compared with a saved copy. One
 * generator, seeded from the options, supplies the random choices.
 */
#include "tools/script/soak.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "driver/engine/data_space.h"
#include "driver/engine/engine_state.h"
#include "driver/samples/sample_bank.h"
#include "driver/samples/sample_playback.h"
#include "driver/services/function_table.h"
#include "driver/services/resident.h"
#include "platform/host/dos_files.h"
#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/host/pc_machine.h"
#include "platform/host/previous_owners.h"
#include "platform/host/register_write_watch.h"
#include "platform/host/sim_memory.h"
#include "platform/pc_ports.h"
#include "tools/script/driver_write_watch.h"
#include "tools/script/game_run.h"

namespace fs = std::filesystem;

namespace host {
namespace {

constexpr char kFileDrive = 'H';
constexpr uint16_t kLastSlotTried = 0xC025;
constexpr SimTime kMomentBound = kMasterHz / 2;  // a function that does not wait
// The waits poll every few simulated microseconds: a game here waits for
// samples of up to this long, and starts longer ones without waiting.
constexpr SimTime kLongestSampleWait = 10 * kMasterHz;

// The game's files: samples and music files, good, corrupt, empty, too big
// and missing.
const char* const kFileNames[] = {"SMALL.RAW", "BIG.RAW", "EMPTY.RAW", "HUGE.RAW", "NONE.RAW",
                                  "GOOD.MUS",  "BAD.MUS", "CUT.MUS",   "NONE.MUS"};

// A music file whose song 0 plays a long note on voice 1 (the layout the
// converter reads: marker, directory, song header, three voice streams).
std::vector<uint8_t> good_music_file()
{
    std::vector<uint8_t> f = {0x13, 0x49, 0x01, 0x57, 0, 0};
    std::vector<uint8_t> directory(128);
    directory[0] = 0;
    // The entry is stored high byte first and gives 134: 6 bytes in front plus 128 of directory,
    // where the song header starts.
    directory[1] = 6 + 128;
    f.insert(f.end(), directory.begin(), directory.end());
    // 12, 20 and 22 are byte offsets from the start of these words. Six header words take 12
    // bytes, the first stream's four words end at 12 + 8 = 20, and the second stream's single word
    // ends at 22.
    const uint16_t words[] = {0, 0, 0x0040, 12, 20, 22, 0xC300, 16, 0x0919, 0x8000, 0x8000, 0x8000};
    for (uint16_t w : words) {
        f.push_back(static_cast<uint8_t>(w >> 8));
        f.push_back(static_cast<uint8_t>(w));
    }
    return f;
}

std::string hex4(uint16_t v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

bool is_voice_active()
{
    for (unsigned c = 0; c < 9; ++c)
        if (channel_table[c].ticks_left != 0)
            return true;
    return false;
}

bool driver_entry(FarPtr p, platform::Entry& entry) { return !p.is_null() && bound_entry_at(p, entry); }

// rng_, end_, before_boot_ and result_ last for the whole run. The saved vectors, arena listing
// and game segment are taken anew at each boot, the interrupt counts and tail_ each time sounddrv
// stays resident.
class Soak {
public:
    Soak(const SoakOptions& options) : rng_(options.seed), end_(options.duration) {}

    SoakResult run()
    {
        // The process id keeps apart runs with the same seed, whose first random number is equal.
        dir_ = fs::temp_directory_path() / ("soak." + std::to_string(::getpid()) + "." + std::to_string(rng_()));
        fs::create_directories(dir_);
        write_files();
        boot();
        while (!result_.failed && elapsed() < end_)
            act();
        if (!result_.failed)
            check_period_end();
        write_watch_.stop();
        set_machine_observer({});
        set_deadline(kNoDeadline);
        keep_register_writes(true);
        fs::remove_all(dir_);
        return result_;
    }

    // ---- the watches ------------------------------------------------------
    // The divisors are checked between calls only: StopTimer gives int 08h
    // back before it sets the standard rate, so the BIOS clock may take a
    // few interrupts at the fast rate meanwhile, as documented.
    void interrupt_taken(SimTime)
    {
        ++result_.interrupts;
        // This runs before the handlers of the new interrupt, so the BIOS clock's count still
        // shows only what the previous one led to.
        settle_interrupt();
        const bool between_calls = call_.empty();
        const FarPtr handler = platform::read_vector_table(pc::kTimerVector);
        platform::Entry entry;
        if (driver_entry(handler, entry) && entry == platform::Entry::music_timer) {
            if (between_calls && pit_divisor() != 1365)
                fail("the music handler takes an interrupt at divisor " + std::to_string(pit_divisor()));
            ++music_interrupts_;
            music_interrupt_open_ = true;
            bios_calls_at_open_ = bios_clock_calls();
        } else if (between_calls && handler == kBiosClockAddress && pit_divisor() != 65536) {
            fail("the BIOS clock takes interrupts directly at divisor " + std::to_string(pit_divisor()));
        }
    }

private:
    // ---- set-up -------------------------------------------------------------
    void write_files()
    {
        auto random_bytes = [this](size_t n) {
            std::vector<uint8_t> v(n);
            for (auto& b : v)
                b = static_cast<uint8_t>(rng_());
            return v;
        };
        auto put = [this](const char* name, const std::vector<uint8_t>& bytes) {
            std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                static_cast<std::streamsize>(bytes.size()));
        };
        put("SMALL.RAW", random_bytes(300));
        put("BIG.RAW", random_bytes(20000));
        put("EMPTY.RAW", {});
        put("HUGE.RAW", random_bytes(70000));
        const std::vector<uint8_t> good = good_music_file();
        put("GOOD.MUS", good);
        put("BAD.MUS", random_bytes(500));
        put("CUT.MUS", std::vector<uint8_t>(good.begin(), good.begin() + 100));
    }

    void boot()
    {
        // The clock is saved before boot_machine() sets it back to 0; the first boot has no
        // earlier time to add.
        if (result_.boots++ > 0)
            before_boot_ += now();
        write_watch_.stop();
        set_machine_observer({});
        boot_machine();
        keep_register_writes(false);
        set_drive_root(kFileDrive, dir_.string());
        uint16_t largest = 0;
        // Allocated before the arena listing is saved, so the comparison after /U expects this
        // block to be there.
        arena().allocate(kGameParagraphs, shell_psp(), game_segment_, largest);
        for (uint32_t i = 0; i < 0x10000; ++i)
            memory()[linear({static_cast<uint16_t>(i), game_segment_})] = static_cast<uint8_t>(rng_());
        arena_at_boot_ = arena().blocks();
        timer_at_boot_ = platform::read_vector_table(pc::kTimerVector);
        mouse_at_boot_ = platform::read_vector_table(kDriverInterrupt);
        installed_ = false;
        write_watch_.start([this](size_t at) {
            char what[96];
            std::snprintf(what, sizeof what, "driver code wrote linear address %05zX, outside its memory", at);
            fail(what);
        });
        MachineObserver observer;
        observer.interrupt = [this](SimTime t) { interrupt_taken(t); };
        set_machine_observer(std::move(observer));
        exec("");
    }

    // ---- one action -----------------------------------------------------------
    // Simulated time since the first boot: each boot starts the PC's clock
    // at 0 again.
    SimTime elapsed() const { return before_boot_ + now(); }
    // With 100 s asked for and 30 s used by earlier boots, this is 70 s on the present clock.
    // act() is entered only while elapsed() is below end_, so the subtraction cannot wrap.
    SimTime end_of_this_boot() const { return end_ - before_boot_; }

    void act()
    {
        const SimTime gap = std::uniform_int_distribution<SimTime>(0, kMasterHz / 2)(rng_);
        run_until(std::min(end_of_this_boot(), now() + gap));
        if (elapsed() >= end_)
            return;
        // Of 100 rolls, 82 make an int 33h call, 3 concern the card, 4 start sounddrv with an
        // empty tail, 2 run /U, 1 runs /? or /u and 8 wait up to five seconds more. An absent card
        // always comes back; a present one is taken off half the time.
        const unsigned roll = rng_() % 100;
        if (roll < 82)
            int33();
        else if (roll < 85)
            set_card_present(!card_present() || rng_() % 2 == 0 ? true : false);
        else if (roll < 89)
            exec("");
        else if (roll < 91)
            exec(" /U");
        else if (roll < 92)
            exec(rng_() % 2 ? " /?" : " /u");
        else
            run_until(std::min(end_of_this_boot(), now() + std::uniform_int_distribution<SimTime>(0, 5 * kMasterHz)(rng_)));
    }

    // Any slot; the two that end the driver's residence (Uninstall and
    // FreeDriverMemory) a tenth as often as the others.
    uint16_t driver_function()
    {
        for (;;) {
            const uint16_t ax = static_cast<uint16_t>(0xC000 + rng_() % (kLastSlotTried - 0xC000 + 1));
            if ((ax != 0xC001 && ax != 0xC010) || rng_() % 10 == 0)
                return ax;
        }
    }

    uint16_t random_divisor()
    {
        static const uint16_t kDivisors[] = {1, 2, 30, 60, 120, 170, 239, 400, 1193, 1365};
        const unsigned roll = rng_() % 20;
        if (roll == 0)
            return 0;  // 65536
        if (roll == 1)
            return static_cast<uint16_t>(rng_());
        return kDivisors[rng_() % std::size(kDivisors)];
    }

    uint16_t random_count()
    {
        switch (rng_() % 4) {
        case 0:
            return static_cast<uint16_t>(rng_() % 41);
        case 1:
            return static_cast<uint16_t>(rng_() % 256);
        case 2:
            return static_cast<uint16_t>(rng_() % 2000);
        default:
            return static_cast<uint16_t>(rng_());
        }
    }

    // Upper bound for playing a sample: one timer period per byte, two periods to spare and a
    // second of margin. 20,000 bytes at divisor 120 take 20,002 * 120 PIT clocks, about 2.0 s, so
    // the bound is about 3.0 s. Divisor 0 counts as 65536, as in the PIT itself.
    static SimTime sample_time(uint32_t length, uint16_t divisor)
    {
        const SimTime period = SimTime{divisor == 0 ? 65536u : divisor} * kTicksPerPitClock;
        return (SimTime{length} + 2) * period + kMasterHz;
    }

    void int33()
    {
        Registers r{};
        const unsigned kind = rng_() % 20;
        if (kind == 0)
            r.ax = static_cast<uint16_t>(rng_() % 0xC000);
        else if (kind == 1)
            r.ax = static_cast<uint16_t>(0xC000 | rng_());
        else
            r.ax = driver_function();
        r.cx = random_count();
        r.dx = static_cast<uint16_t>(rng_());
        r.si = rng_() % 2 ? 0 : static_cast<uint16_t>(rng_());
        r.ds = rng_() % 4 ? game_segment_ : static_cast<uint16_t>(rng_());
        r.bx = static_cast<uint16_t>(rng_());
        r.di = static_cast<uint16_t>(rng_());
        r.bp = static_cast<uint16_t>(rng_());
        r.es = static_cast<uint16_t>(rng_());
        // Four in five of these calls get a name from kFileNames, copied with its ending zero; the
        // fifth keeps its random DS:DX.
        if ((r.ax == 0xC00B || r.ax == 0xC00C) && rng_() % 5) {
            const std::string name = std::string(1, kFileDrive) + ":\\" + kFileNames[rng_() % std::size(kFileNames)];
            r.ds = game_segment_;
            r.dx = kGameNameOffset;
            copy_to_memory({r.dx, r.ds}, name.c_str(), name.size() + 1);
        }
        if (r.ax == 0xC004 || r.ax == 0xC005 || r.ax == 0xC00D || r.ax == 0xC013)
            r.dx = random_divisor();
        if (r.ax == 0xC005 || r.ax == 0xC00D || r.ax == 0xC008 || r.ax == 0xC009) {
            // Too long a wait becomes the call that starts without waiting. C005h with CX=2000 and
            // DX=0 would need about 111 s, so it goes out as C004h with the same CX and DX.
            if (bound_of(r) > kLongestSampleWait)
                r.ax = r.ax == 0xC005 ? 0xC004 : r.ax == 0xC00D ? 0xC013 : 0xC01E;
        }
        call_ = "int 33h AX=" + hex4(r.ax) + " CX=" + hex4(r.cx) + " DX=" + hex4(r.dx) + " SI=" + hex4(r.si) +
                " DS=" + hex4(r.ds);
        ++result_.calls;
        // Taken after AX may have been exchanged, and before the call, which can change the sample
        // table and playback that the bound is worked out from.
        const SimTime bound = bound_of(r);
        const bool was_installed = installed_;
        const uint16_t saved_flags = platform::save_flags();
        set_deadline(now() + bound);
        Registers call = r;
        const bool returned = run_to_deadline([&call] { platform::software_interrupt(kDriverInterrupt, call); });
        set_deadline(kNoDeadline);
        if (!returned) {
            // An abandoned call never reaches its return from interrupt, so the flags it was
            // entered with are put back here.
            platform::restore_flags(saved_flags);
            judge_wait(r.ax, bound);
        }
        check_data_space_tail();
        // Before an installation int 33h is the mouse handler as well, so the vector alone would
        // not show that this call removed the driver; was_installed settles it.
        if (was_installed && r.ax == 0xC001 && platform::read_vector_table(kDriverInterrupt) == mouse_at_boot_)
            direct_uninstall();
        call_.clear();
    }

    SimTime bound_of(const Registers& r) const
    {
        switch (r.ax) {
        case 0xC005:
            return sample_time(r.cx, r.dx);
        case 0xC00D:
            return sample_time(r.cx < sample_count ? sample_table[r.cx].length : 0, r.dx);
        case 0xC008:
        case 0xC009:
            return sample_time(playback.sample_length, playback.sample_divisor);
        default:
            return kMomentBound;
        }
    }

    // A call that did not return by its bound: the music waits may wait for
    // ever, as documented, while their condition does not hold.
    void judge_wait(uint16_t ax, SimTime bound)
    {
        // With a voice active, C003h and C006h have to return in time and only C007h may hang;
        // with all nine channels at zero it is the other way round.
        const bool endless = ((ax == 0xC003 || ax == 0xC006) && !is_voice_active()) || (ax == 0xC007 && is_voice_active());
        if (endless) {
            ++result_.abandoned_waits;
            return;
        }
        fail("the call did not return within " + format_seconds(bound) + " s");
    }

    void exec(const std::string& tail)
    {
        call_ = "exec sounddrv" + tail;
        ++result_.starts;
        const bool card = card_present();
        const ProgramResult r = run_program(sounddrv_main, tail);
        if (r.resident) {
            installed_ = true;
            music_interrupts_ = passed_on_ = 0;
            music_interrupt_open_ = false;
            // Beyond kResidentEnd the memory is no longer the resident driver's, so these bytes
            // must stay as they are now until it is removed.
            std::copy(data_space + kResidentEnd, data_space + 0x10000, tail_.begin());
        } else if (installed_ && tail == " /U" && card) {
            // Reached only with a driver installed and the card on the bus; otherwise /U is run
            // but not judged, and installed_ stays as it was.
            ++result_.removals;
            check_period_end();
            installed_ = false;
            if (arena().blocks() != arena_at_boot_)
                fail("after /U the DOS memory blocks differ from those at boot");
            check_vectors_and_timer("after /U");
        }
        check_data_space_tail();
        call_.clear();
    }

    void direct_uninstall()
    {
        // Unlike after /U, the memory blocks are not compared here. The reboot then starts a fresh
        // driver and clears installed_, which is why int33() checks the data space before it comes
        // here.
        check_period_end();
        check_vectors_and_timer("after a direct Uninstall");
        if (!result_.failed)
            boot();
    }

    void check_vectors_and_timer(const std::string& when)
    {
        if (platform::read_vector_table(pc::kTimerVector) != timer_at_boot_)
            fail(when + " int 08h is not the handler found at boot");
        if (platform::read_vector_table(kDriverInterrupt) != mouse_at_boot_)
            fail(when + " int 33h is not the handler found at boot");
        if (pit_divisor() != 65536)
            fail(when + " the PIT runs at divisor " + std::to_string(pit_divisor()));
    }

    // The music handler passes every 48th of its interrupts on.
    void check_period_end()
    {
        settle_interrupt();
        const uint64_t expected = music_interrupts_ / 48;
        // One either way is allowed for where the count of 48 stood: after 480 interrupts 10 are
        // expected and 9 to 11 accepted. Adding 1 on the left, not subtracting it on the right,
        // keeps an expected 0 from wrapping.
        if (passed_on_ + 1 < expected || passed_on_ > expected + 1)
            fail("the music handler passed " + std::to_string(passed_on_) + " of " + std::to_string(music_interrupts_) +
                 " interrupts on to the BIOS clock");
    }

    void settle_interrupt()
    {
        if (!music_interrupt_open_)
            return;
        passed_on_ += bios_clock_calls() - bios_calls_at_open_;
        music_interrupt_open_ = false;
    }

    void check_data_space_tail()
    {
        // tail_ matches the data space only while the driver is resident; after a removal other
        // programs may use that memory.
        if (!installed_ || result_.failed)
            return;
        const auto changed = std::mismatch(tail_.begin(), tail_.end(), data_space + kResidentEnd);
        if (changed.first != tail_.end()) {
            fail("data space position " + hex4(static_cast<uint16_t>(kResidentEnd + (changed.first - tail_.begin()))) +
                 ", outside the resident block, changed");
        }
    }

    void fail(const std::string& what)
    {
        // Only the first failure is kept, as later ones may just follow from it. Nothing is
        // unwound: the call in progress goes on, and run() sees the flag once act() returns.
        if (result_.failed)
            return;
        result_.failed = true;
        result_.failure = format_seconds(elapsed()) + ": " + what + (call_.empty() ? " (timer interrupt)" : ", during " + call_);
    }

    std::mt19937 rng_;
    SimTime end_;
    SimTime before_boot_ = 0;
    SoakResult result_;
    fs::path dir_;
    uint16_t game_segment_ = 0;
    std::vector<MemoryBlock> arena_at_boot_;
    DriverWriteWatch write_watch_;
    FarPtr timer_at_boot_, mouse_at_boot_;
    bool installed_ = false;
    std::string call_;
    uint64_t music_interrupts_ = 0, passed_on_ = 0, bios_calls_at_open_ = 0;
    bool music_interrupt_open_ = false;
    std::array<uint8_t, 0x10000 - kResidentEnd> tail_{};
};

}  // namespace

SoakResult run_soak(const SoakOptions& options) { return Soak(options).run(); }

}  // namespace host
