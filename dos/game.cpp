// GAME.COM: the game's stand-in for the DOS tests. It calls the driver
// through int 33h as the game does and writes what it sees into a report
// file; the host side of each test compares the reports.
//
//   GAME state FILE            vectors 08h and 33h, largest free block,
//                              timer rate, InstallCheck's answer
//   GAME recorder              stays resident as the "previous" int 33h
//                              owner: records every call it receives
//   GAME mouse FILE            calls below C000h (through the driver) and
//                              what the recorder saw of them
//   GAME play FILE SONG        QueueSong, WaitAnyChannelActive, PlaySong0,
//                              WaitAllChannelsIdle
//   GAME channels FILE SONG    QueueSong, then every channel's ticks_left
//                              (GetChannelTicks) at eight moments 4 BIOS
//                              ticks apart, then PlaySong0
//   GAME convert FILE MUSIC    LoadMusicFile, then song 8 as with play
//   GAME sample FILE NAME DIV  LoadSample, PlayLoadedSample at divisor DIV,
//                              WaitSampleStart, WaitSampleEnd; then the
//                              sample again, its length measured in timer
//                              input clocks on PIT channel 2; FreeSamples
//   GAME clock FILE SECONDS [SONG]  BIOS clock ticks over SECONDS of
//                              emulated time counted on PIT channel 2 (while
//                              SONG plays, if given)
//   GAME cpushare FILE SECONDS [SONG]  a foreground loop's passes over
//                              SECONDS of emulated time (while SONG plays,
//                              if given) and when the BIOS clock ticks came
//   GAME timerorder FILE NAME  LoadSample, StopTimer, PlayLoadedSample at
//                              divisor 1193 (1 kHz), StartTimer 0.2 s into
//                              it; then int 08h's owner, BIOS clock ticks
//                              over 5 s (as clock), and channel 0's
//                              ticks_left a second after QueueSong 1 and
//                              again a second after another StartTimer
//   GAME samplestart FILE NAME DIV  LoadSample, PlayLoadedSample at DIV,
//                              and exit while it plays
//   GAME sampleend FILE        the sample position, WaitSampleEnd, then the
//                              OPL2 status (timer flags); FreeSamples
//   GAME random FILE SECONDS SEED  a hostile game: random driver calls
//                              (random CX, DX, SI, DS; the files GOOD.MUS,
//                              BAD.MUS, SMALL.RAW, BIG.RAW and NONE.RAW or
//                              a random DS:DX) for SECONDS of BIOS ticks;
//                              not the calls that end the residence (C001h,
//                              C010h) nor the music waits that may never
//                              end (C003h, C006h, C007h); sample waits only
//                              for short samples. The number of calls made
//   GAME waitfile NAME         waits until a file of that name exists (the
//                              host creates it)
//   GAME hold FILE SONG TICKS  QueueSong, then TICKS BIOS clock ticks of
//                              playing; the report is written at the end
//   GAME stack FILE BOTTOM TOP how much of the resident driver's stack
//                              (offsets BOTTOM..TOP in its segment) was
//                              ever used: the start-up fills it with 5Ah
//   GAME oplclear              writes 0 to every OPL2 register, so that the
//                              card starts as the host's simulated one does
//   GAME diskswap              stays resident on int 21h: the first key
//                              read makes drive B: the current drive, as
//                              if the floppy in the drive had been changed
//   GAME tickcaller            stays resident on int 1Ch, as a game's timer
//                              hook on a stack of its own: while a waiter
//                              is marked, every tick calls the driver
//                              (NoOperation, and AX=0003h passed on), and
//                              the 18th queues song 1
//   GAME keys D:K [D:K]...     stays resident on int 1Ch and types the
//                              key K (one character, or "esc") into the
//                              BIOS keyboard buffer D BIOS ticks after the
//                              previous one (after the start, for the first)
//   GAME screen FILE           the text screen (B800h), one line per row
//   GAME dosstack              stays resident on int 21h, as DOS itself
//                              behaves: every call moves to a stack of its
//                              own and runs 2 ms there with interrupts
//                              enabled before it goes on to DOS
//   GAME waitactive FILE       marks itself as the waiter, then
//                              WaitAnyChannelActive with nothing playing:
//                              the tick caller's song ends the wait
#include <cstdint>

#include "chip/opl2_register_map.h"
#include "dos/report_file.h"
#include "platform/pc_ports.h"
#include "platform/platform.h"

extern "C" char __program_end[];

using namespace platform;

namespace {

ReportFile report;

constexpr uint16_t kRecorderQuery = 0xB0B0;
constexpr uint16_t kRecorderAnswer = 0x5EC0;

// ---- command line --------------------------------------------------------

constexpr int kMaxWords = 8;
char words[kMaxWords][32];
int word_count = 0;

void split_command_tail()
{
    uint16_t psp = dos_get_psp();
    uint8_t length = far_read8(FarPtr{0x80, psp});
    int used = 0;
    for (uint16_t i = 0; i < length && word_count < kMaxWords; ++i) {
        char c = static_cast<char>(far_read8(FarPtr{static_cast<uint16_t>(0x81 + i), psp}));
        if (c == ' ') {
            if (used > 0) {
                words[word_count++][used] = 0;
                used = 0;
            }
        } else if (used < 31) {
            words[word_count][used++] = c;
        }
    }
    if (used > 0 && word_count < kMaxWords) {
        words[word_count++][used] = 0;
    }
}

bool same_word(const char* a, const char* b)
{
    while (*a != 0 && (*a | 0x20) == (*b | 0x20)) {
        ++a;
        ++b;
    }
    return *a == 0 && *b == 0;
}

uint16_t number(const char* s)
{
    uint16_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = static_cast<uint16_t>(value * 10 + (*s - '0'));
    }
    return value;
}

// ---- machine state -------------------------------------------------------

// The offset of one of this program's objects in its data segment.
uint16_t offset_of(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

Registers call_driver(uint16_t function, uint16_t cx = 0, uint16_t dx = 0)
{
    Registers regs{};
    regs.ax = function;
    regs.cx = cx;
    regs.dx = dx;
    regs.ds = data_segment();
    regs.es = regs.ds;
    software_interrupt(0x33, regs);
    return regs;
}

void line_vector(const char* name, FarPtr p)
{
    report.text(name);
    report.text(" ");
    report.hex16(p.segment);
    report.text(":");
    report.hex16(p.offset);
    report.end_line();
}

void line_value(const char* name, uint16_t value)
{
    report.text(name);
    report.text(" ");
    report.hex16(value);
    report.end_line();
}

void line_registers(const char* name, const Registers& r)
{
    report.text(name);
    const uint16_t values[] = {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp, r.ds, r.es};
    for (uint16_t v : values) {
        report.text(" ");
        report.hex16(v);
    }
    report.end_line();
}

// The count of PIT channel 0 or 2, latched and read low byte first.
uint16_t pit_count(uint8_t channel)
{
    uint16_t flags = save_flags();
    disable_interrupts();
    out_port(pc::kPitControlPort, static_cast<uint8_t>(channel << 6));
    uint8_t low = in_port(static_cast<uint16_t>(pc::kPitChannel0Port + channel));
    uint8_t high = in_port(static_cast<uint16_t>(pc::kPitChannel0Port + channel));
    restore_flags(flags);
    return static_cast<uint16_t>(low | (high << 8));
}

// The largest count PIT channel 0 shows over a few thousand reads: just
// under the divisor (mode 3 counts down by 2 from it, twice a period).
uint16_t timer_divisor_seen()
{
    uint16_t largest = 0;
    for (int i = 0; i < 4000; ++i) {
        uint16_t count = pit_count(0);
        if (count > largest) {
            largest = count;
        }
    }
    return largest;
}

uint16_t largest_free_block()
{
    uint16_t segment = 0;
    uint16_t largest = 0;
    if (dos_allocate(0xFFFF, segment, &largest)) {
        dos_release(segment);
    }
    return largest;
}

uint16_t bios_ticks() { return far_read16(FarPtr{0x6C, 0x40}); }

void wait_ticks(uint16_t ticks)
{
    uint16_t start = bios_ticks();
    while (static_cast<uint16_t>(bios_ticks() - start) < ticks) {
        poll_pause();
    }
}

// ---- commands --------------------------------------------------------------

void command_state()
{
    line_vector("int08", dos_get_vector(pc::kTimerVector));
    line_vector("int33", dos_get_vector(0x33));
    line_value("free", largest_free_block());
    uint16_t divisor = timer_divisor_seen();
    report.text(divisor > 30000 ? "timer standard" : (divisor > 1300 && divisor < 1366 ? "timer 1365" : "timer other"));
    report.end_line();
    FarPtr mouse = dos_get_vector(0x33);
    if (!mouse.is_null()) {
        line_value("check", call_driver(0xC00F).ax);
    }
}

// The recorder: the last call received below the query number, and how many.
Registers recorded{};
uint16_t recorded_calls = 0;

FarPtr record_call(Registers& regs)
{
    if (regs.ax == kRecorderQuery) {
        regs.ax = kRecorderAnswer;
        regs.bx = offset_of(&recorded);
        regs.cx = recorded_calls;
        regs.es = data_segment();
        return FarPtr{};
    }
    recorded = regs;
    recorded_calls = static_cast<uint16_t>(recorded_calls + 1);
    return FarPtr{};
}

void stay_resident();

void command_recorder()
{
    dos_set_vector(0x33, bind_entry(Entry::driver_call, record_call));
    stay_resident();
}

// What the recorder saw: its call count and the registers of the last call.
void line_recorded(const char* name)
{
    Registers query = call_driver(kRecorderQuery);
    if (query.ax != kRecorderAnswer) {
        report.text(name);
        report.text(" no recorder");
        report.end_line();
        return;
    }
    Registers seen{};
    uint16_t* fields = &seen.ax;
    for (uint16_t i = 0; i < 10; ++i) {
        fields[i] = far_read16(FarPtr{static_cast<uint16_t>(query.bx + 2 * i), query.es});
    }
    report.text(name);
    report.text(" calls ");
    report.hex16(query.cx);
    report.end_line();
    line_registers(name, seen);
    report.text(name);
    report.text(" flags ");
    report.hex16(seen.flags);
    report.end_line();
}

void command_mouse()
{
    Registers regs{0xBFFF, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0};
    software_interrupt(0x33, regs);
    line_registers("back", regs);
    report.text("back flags ");
    report.hex16(regs.flags);
    report.end_line();
    line_recorded("seen");
    Registers low{0x0003, 0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E, 0x0F10, 0};
    software_interrupt(0x33, low);
    line_recorded("seen");
    // Driver functions never reach the recorder, and keep every register
    // but AX.
    Registers check{0xC00F, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0};
    software_interrupt(0x33, check);
    line_registers("check", check);
    Registers nop{0xC00A, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0};
    software_interrupt(0x33, nop);
    nop.ax = 0;
    line_registers("nop", nop);
    line_recorded("after");
}

void play_and_stop(uint16_t song)
{
    Registers queued{0xC002, 0x1111, song, 0x3333, 0x4444, 0x5555, 0x6666, data_segment(), data_segment(), 0};
    software_interrupt(0x33, queued);
    queued.ax = 0;
    line_registers("queued", queued);
    line_value("active", call_driver(0xC006).ax);
    // Still playing a moment later: the piece loops.
    wait_ticks(10);
    line_value("still", call_driver(0xC006).ax);
    call_driver(0xC011);
    line_value("idle", call_driver(0xC007).ax);
}

void command_play() { play_and_stop(number(words[2])); }

void command_channels()
{
    call_driver(0xC002, number(words[2]));
    for (int moment = 0; moment < 8; ++moment) {
        wait_ticks(4);
        report.text("ticks");
        for (uint16_t channel = 0; channel < 10; ++channel) {
            report.text(" ");
            report.hex16(call_driver(0xC01D, channel).ax);
        }
        report.end_line();
    }
    call_driver(0xC011);
}

void command_convert()
{
    call_driver(0xC00B, 0, offset_of(words[2]));
    line_value("loaded", 0);
    play_and_stop(8);
}

// PIT channel 2 (the speaker's, gate on, speaker off) free-running in mode
// 2 from 65536: one count per timer input clock in emulated time, whatever
// the host's load.
void start_channel2()
{
    out_port(pc::kSystemControlPort, static_cast<uint8_t>((in_port(pc::kSystemControlPort) & ~0x02) | 0x01));
    out_port(pc::kPitControlPort, 0xB4);
    out_port(pc::kPitChannel2Port, 0);
    out_port(pc::kPitChannel2Port, 0);
}

// Timer input clocks on channel 2 since the counter was made: polled far
// more often than channel 2 wraps (every 55 ms).
struct InputClocks {
    uint16_t previous = pit_count(2);
    uint32_t count = 0;

    void poll()
    {
        uint16_t now = pit_count(2);
        count += static_cast<uint16_t>(previous - now);
        previous = now;
    }
};

// The loaded sample 0 played at the divisor: the timer input clocks from
// its first interrupt (position 1) until its position is 0 again.
uint32_t sample_clocks(uint16_t divisor)
{
    start_channel2();
    call_driver(0xC013, 0, divisor);
    call_driver(0xC008);
    InputClocks elapsed;
    while (call_driver(0xC01E).ax != 0) {
        elapsed.poll();
    }
    return elapsed.count;
}

void command_sample()
{
    FarPtr music = dos_get_vector(pc::kTimerVector);
    call_driver(0xC00C, 0, offset_of(words[2]));
    uint16_t divisor = number(words[3]);
    uint16_t ticks = bios_ticks();
    call_driver(0xC013, 0, divisor);
    FarPtr during = dos_get_vector(pc::kTimerVector);
    line_value("position", call_driver(0xC008).ax);
    line_value("end", call_driver(0xC009).ax);
    uint16_t ticks_during = static_cast<uint16_t>(bios_ticks() - ticks);
    report.text(during == music ? "handler unchanged" : "handler replaced");
    report.end_line();
    report.text(dos_get_vector(pc::kTimerVector) == music ? "music handler back" : "music handler missing");
    report.end_line();
    report.text("clocks ");
    report.decimal(sample_clocks(divisor));
    report.end_line();
    report.text("bios ticks ");
    report.decimal(ticks_during);
    report.end_line();
    uint16_t seen = timer_divisor_seen();
    report.text(seen > 1300 && seen < 1366 ? "timer 1365" : "timer other");
    report.end_line();
    call_driver(0xC00E);
}

void command_waitfile()
{
    uint16_t handle = 0;
    while (!dos_open(words[1], 0, handle)) {
        wait_ticks(1);
    }
    dos_close(handle);
}

void command_hold()
{
    call_driver(0xC002, number(words[2]));
    wait_ticks(number(words[3]));
    line_value("held", number(words[3]));
}

void command_stack()
{
    uint16_t segment = dos_get_vector(0x33).segment;
    uint16_t bottom = number(words[2]);
    uint16_t top = number(words[3]);
    uint16_t untouched = bottom;
    while (untouched < top && far_read8(FarPtr{untouched, segment}) == 0x5A) {
        ++untouched;
    }
    report.text("used ");
    report.decimal(static_cast<uint16_t>(top - untouched));
    report.text(" of ");
    report.decimal(static_cast<uint16_t>(top - bottom));
    report.end_line();
}

// Index write, the card's 3.3 and 23 microsecond waits as status reads,
// data write.
void write_card_register(uint8_t index, uint8_t value)
{
    out_port(opl2::kIndexPort, index);
    for (int i = 0; i < 6; ++i) {
        in_port(opl2::kStatusPort);
    }
    out_port(opl2::kDataPort, value);
    for (int i = 0; i < 35; ++i) {
        in_port(opl2::kStatusPort);
    }
}

void command_oplclear()
{
    for (unsigned index = 0x01; index <= 0xF5; ++index) {
        write_card_register(static_cast<uint8_t>(index), 0);
    }
}

constexpr uint32_t kTimerInputHz = 1193182;

// BIOS clock ticks over SECONDS counted in timer input clocks on PIT
// channel 2, from the edge of a tick on. Emulated time on both sides, so a
// busy host changes neither figure.
void report_bios_ticks_over(uint16_t seconds)
{
    start_channel2();
    uint16_t start = bios_ticks();
    while (bios_ticks() == start) {
        poll_pause();
    }
    start = bios_ticks();
    InputClocks elapsed;
    while (elapsed.count < static_cast<uint32_t>(seconds) * kTimerInputHz) {
        elapsed.poll();
    }
    report.text("ticks ");
    report.decimal(static_cast<uint16_t>(bios_ticks() - start));
    report.end_line();
    report.text("clocks ");
    report.decimal(elapsed.count);
    report.end_line();
}

void command_clock()
{
    if (word_count > 3) {
        call_driver(0xC002, number(words[3]));
    }
    report_bios_ticks_over(number(words[2]));
    if (word_count > 3) {
        call_driver(0xC011);
    }
}

void wait_clocks(uint32_t clocks)
{
    start_channel2();
    InputClocks elapsed;
    while (elapsed.count < clocks) {
        elapsed.poll();
    }
}

// StartTimer while a sample begun with the timer stopped plays: the music
// handler must pass on to the BIOS clock, not to the sample's handler.
void command_timerorder()
{
    FarPtr music = dos_get_vector(pc::kTimerVector);
    call_driver(0xC00C, 0, offset_of(words[2]));
    call_driver(0xC019);
    call_driver(0xC013, 0, 1193);
    call_driver(0xC008);
    wait_clocks(kTimerInputHz / 5);
    call_driver(0xC018);
    report.text(dos_get_vector(pc::kTimerVector) == music ? "music handler back" : "music handler missing");
    report.end_line();
    report_bios_ticks_over(5);
    call_driver(0xC002, 1);
    wait_ticks(18);
    line_value("playing", call_driver(0xC01D, 0).ax);
    call_driver(0xC018);
    wait_ticks(18);
    line_value("still", call_driver(0xC01D, 0).ax);
    call_driver(0xC011);
    call_driver(0xC00E);
}

void command_samplestart()
{
    call_driver(0xC00C, 0, offset_of(words[2]));
    call_driver(0xC013, 0, number(words[3]));
    line_value("started", call_driver(0xC008).ax);
}

void command_sampleend()
{
    line_value("position", call_driver(0xC01E).ax);
    call_driver(0xC009);
    line_value("status", static_cast<uint16_t>(in_port(opl2::kStatusPort) & opl2::kStatusFlags));
    call_driver(0xC00E);
}

uint16_t random_state = 1;

// xorshift16: every state but 0 in turn.
uint16_t random16()
{
    random_state ^= static_cast<uint16_t>(random_state << 7);
    random_state ^= static_cast<uint16_t>(random_state >> 9);
    random_state ^= static_cast<uint16_t>(random_state << 8);
    return random_state;
}

const char* const kRandomFiles[] = {"GOOD.MUS", "BAD.MUS", "SMALL.RAW", "BIG.RAW", "NONE.RAW"};

bool ends_residence_or_may_wait_for_ever(uint16_t ax)
{
    return ax == 0xC001 || ax == 0xC010 || ax == 0xC003 || ax == 0xC006 || ax == 0xC007;
}

void command_random()
{
    const uint16_t ticks = static_cast<uint16_t>(number(words[2]) * 18);
    random_state = static_cast<uint16_t>(number(words[3]) | 1);
    constexpr uint16_t kDivisors[] = {30, 60, 120, 170, 239, 400, 1193};
    uint16_t calls = 0;
    const uint16_t start = bios_ticks();
    while (static_cast<uint16_t>(bios_ticks() - start) < ticks && calls < 60000) {
        uint16_t ax = static_cast<uint16_t>(0xC000 + random16() % 0x26);
        if (ends_residence_or_may_wait_for_ever(ax)) {
            continue;
        }
        Registers regs{};
        regs.ax = ax;
        regs.bx = random16();
        regs.cx = random16() % 4 == 0 ? random16() : static_cast<uint16_t>(random16() % 41);
        regs.dx = random16();
        regs.si = random16();
        regs.di = random16();
        regs.ds = random16() % 4 == 0 ? random16() : data_segment();
        regs.es = data_segment();
        if ((ax == 0xC00B || ax == 0xC00C) && random16() % 5 != 0) {
            regs.ds = data_segment();
            regs.dx = offset_of(kRandomFiles[random16() % 5]);
        }
        if (ax == 0xC004 || ax == 0xC005 || ax == 0xC00D || ax == 0xC013 || ax == 0xC01C) {
            regs.dx = kDivisors[random16() % 7];
        }
        // A waiting call only for a sample of at most 3,000 bytes (at most
        // 3 s at these rates); the others start longer ones.
        if (ax == 0xC005 || ax == 0xC004 || ax == 0xC01C) {
            regs.cx = static_cast<uint16_t>(regs.cx % 3000);
        }
        if (ax == 0xC00D || ax == 0xC008 || ax == 0xC009) {
            call_driver(0xC021, 0);  // ends a playing sample first
        }
        software_interrupt(0x33, regs);
        ++calls;
        wait_ticks(static_cast<uint16_t>(random16() % 3));
    }
    call_driver(0xC011);
    report.text("calls ");
    report.decimal(calls);
    report.end_line();
}

FarPtr dos_entry;
bool disk_swapped = false;

FarPtr swap_disk_on_key(Registers& regs)
{
    if ((regs.ax >> 8) == 0x08 && !disk_swapped) {
        disk_swapped = true;
        Registers select{};
        select.ax = 0x0E00;
        select.dx = 1;  // drive B:
        select.ds = data_segment();
        select.es = select.ds;
        software_interrupt(0x21, select);
    }
    return dos_entry;
}

// The paragraphs from the PSP to the end of the program's image.
uint16_t program_paragraphs() { return static_cast<uint16_t>((offset_of(__program_end) + 0x100 + 15) / 16); }

void stay_resident()
{
    report.close();
    dos_stay_resident(0, program_paragraphs());
}

void command_diskswap()
{
    dos_entry = dos_get_vector(0x21);
    dos_set_vector(0x21, bind_entry(Entry::driver_call, swap_disk_on_key));
    stay_resident();
}

// The waiter's mark and the tick caller's count, in the BIOS data area's
// inter-application words (0040:00F0).
constexpr FarPtr kWaiterMark{0xF0, 0x40};
constexpr FarPtr kTickCount{0xF2, 0x40};
constexpr uint16_t kWaiting = 0x7E57;
constexpr uint16_t kTicksBeforeSong = 18;

FarPtr previous_tick_hook;

FarPtr call_driver_on_tick(Registers&)
{
    if (far_read16(kWaiterMark) == kWaiting) {
        call_driver(0xC00A);
        call_driver(0x0003);
        uint16_t count = static_cast<uint16_t>(far_read16(kTickCount) + 1);
        far_write16(kTickCount, count);
        if (count >= kTicksBeforeSong) {
            far_write16(kWaiterMark, 0);
            call_driver(0xC002, 1);
        }
    }
    return previous_tick_hook;
}

void command_tickcaller()
{
    far_write16(kWaiterMark, 0);
    previous_tick_hook = dos_get_vector(0x1C);
    dos_set_vector(0x1C, bind_entry(Entry::driver_call, call_driver_on_tick));
    stay_resident();
}

void command_waitactive()
{
    far_write16(kTickCount, 0);
    far_write16(kWaiterMark, kWaiting);
    Registers wait{0xC006, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, data_segment(), data_segment(), 0};
    software_interrupt(0x33, wait);
    far_write16(kWaiterMark, 0);
    line_value("active", wait.ax);
    wait.ax = 0;
    line_registers("back", wait);
    line_value("ticks", far_read16(kTickCount));
    call_driver(0xC011);
    line_value("idle", call_driver(0xC007).ax);
}

// A foreground loop for SECONDS of emulated time (PIT channel 2), with
// SONG playing if given: its passes are what the driver leaves of the
// processor. The loop also notes when each BIOS clock tick arrives, in
// timer input clocks, from the first tick after the first second on (the
// first step of a piece, which starts every voice, lies before it): the
// driver passes every 48th of its interrupts on, so each interrupt it loses
// makes every later tick, and the music, 1365 clocks late.
void command_cpushare()
{
    const uint32_t end = static_cast<uint32_t>(number(words[2])) * kTimerInputHz;
    if (word_count > 3) {
        call_driver(0xC002, number(words[3]));
    }
    start_channel2();
    InputClocks elapsed;
    uint32_t passes = 0;
    uint16_t ticks = bios_ticks();
    uint16_t ticks_timed = 0;
    uint32_t first_tick_at = 0;
    uint32_t last_tick_at = 0;
    while (elapsed.count < end) {
        elapsed.poll();
        const uint16_t now = bios_ticks();
        if (now != ticks) {
            ticks = now;
            if (elapsed.count >= kTimerInputHz) {
                if (ticks_timed == 0) {
                    first_tick_at = elapsed.count;
                }
                last_tick_at = elapsed.count;
                ++ticks_timed;
            }
        }
        ++passes;
    }
    report.text("passes ");
    report.decimal(passes);
    report.end_line();
    report.text("clocks ");
    report.decimal(elapsed.count);
    report.end_line();
    report.text("ticks ");
    report.decimal(ticks_timed);
    report.text(" ");
    report.decimal(first_tick_at);
    report.text(" ");
    report.decimal(last_tick_at);
    report.end_line();
}

// About 2 ms of port reads (one microsecond each) with interrupts enabled:
// the driver's timer interrupts arrive meanwhile.
FarPtr dos_on_own_stack(Registers&)
{
    enable_interrupts();
    for (int i = 0; i < 2000; ++i) {
        poll_pause();
    }
    disable_interrupts();
    return dos_entry;
}

void command_dosstack()
{
    dos_entry = dos_get_vector(0x21);
    dos_set_vector(0x21, bind_entry(Entry::driver_call, dos_on_own_stack));
    stay_resident();
}

// The typist: key words "D:K" of the command line, and the BIOS ticks
// left until the next one.
constexpr int kMaxKeys = kMaxWords - 1;
uint16_t key_delays[kMaxKeys];
uint8_t key_codes[kMaxKeys];
int key_total = 0;
int keys_typed = 0;
uint16_t ticks_to_next_key = 0;

// The BIOS keyboard ring in the BIOS data area: head and tail offsets at
// 1Ah and 1Ch, the ring's bounds at 80h and 82h.
void type_key(uint8_t code)
{
    const uint16_t tail = far_read16(FarPtr{0x1C, 0x40});
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next == far_read16(FarPtr{0x82, 0x40}))
        next = far_read16(FarPtr{0x80, 0x40});
    if (next == far_read16(FarPtr{0x1A, 0x40}))
        return;  // full
    far_write16(FarPtr{tail, 0x40}, code);
    far_write16(FarPtr{0x1C, 0x40}, next);
}

FarPtr type_on_tick(Registers&)
{
    if (keys_typed < key_total && --ticks_to_next_key == 0) {
        type_key(key_codes[keys_typed++]);
        if (keys_typed < key_total)
            ticks_to_next_key = key_delays[keys_typed];
    }
    return previous_tick_hook;
}

void command_keys()
{
    for (int i = 1; i < word_count && key_total < kMaxKeys; ++i) {
        const char* word = words[i];
        const char* key = word;
        while (*key != 0 && *key != ':')
            ++key;
        if (*key == 0 || key[1] == 0)
            continue;
        ++key;
        key_delays[key_total] = number(word) == 0 ? 1 : number(word);
        key_codes[key_total] = same_word(key, "esc") ? 27 : static_cast<uint8_t>(*key);
        ++key_total;
    }
    if (key_total == 0)
        return;
    ticks_to_next_key = key_delays[0];
    previous_tick_hook = dos_get_vector(0x1C);
    dos_set_vector(0x1C, bind_entry(Entry::driver_call, type_on_tick));
    stay_resident();
}

void command_screen()
{
    char row[81];
    for (uint16_t r = 0; r < 25; ++r) {
        uint16_t end = 0;
        for (uint16_t c = 0; c < 80; ++c) {
            row[c] = static_cast<char>(far_read8(FarPtr{static_cast<uint16_t>((r * 80 + c) * 2), 0xB800}));
            if (row[c] == 0)
                row[c] = ' ';
            if (row[c] != ' ' && row[c] != 0)
                end = static_cast<uint16_t>(c + 1);
        }
        row[end] = 0;
        report.text(row);
        report.end_line();
    }
}

struct Command {
    const char* name;
    void (*run)();
};

constexpr Command kCommands[] = {
    {"state", command_state},     {"recorder", command_recorder}, {"mouse", command_mouse},
    {"play", command_play},       {"channels", command_channels},     {"convert", command_convert},   {"sample", command_sample},
    {"clock", command_clock},     {"diskswap", command_diskswap}, {"waitfile", command_waitfile},
    {"hold", command_hold},       {"stack", command_stack},       {"oplclear", command_oplclear},
    {"tickcaller", command_tickcaller}, {"waitactive", command_waitactive}, {"dosstack", command_dosstack},
    {"timerorder", command_timerorder}, {"samplestart", command_samplestart}, {"sampleend", command_sampleend},
    {"keys", command_keys},       {"screen", command_screen},     {"random", command_random},
    {"cpushare", command_cpushare},
};

}  // namespace

extern "C" int dos_main()
{
    // Give back the memory a .COM program is handed beyond its image.
    dos_resize(dos_get_psp(), program_paragraphs());
    split_command_tail();
    if (word_count == 0) {
        return 1;
    }
    bool writes_report = word_count > 1 && !same_word(words[0], "waitfile") && !same_word(words[0], "keys");
    if (writes_report && !report.create(words[1])) {
        return 1;
    }
    for (const Command& c : kCommands) {
        if (same_word(c.name, words[0])) {
            c.run();
            report.close();
            return 0;
        }
    }
    report.close();
    return 1;
}
