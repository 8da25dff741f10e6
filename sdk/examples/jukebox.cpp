// JUKEBOX.COM: a small game that uses the sound driver through sounddrv.h
// and nothing else of the driver's. Copy from it.
//
//   1..9   play a piece of the driver's bank (the list on the screen)
//   S      play the sample SAMPLE.RAW (signed 8-bit bytes) at 8000 Hz
//   B      play a beep that the jukebox makes in its own memory
//   M      convert the music file MUSIC.MUS and play its first song
//   Q, Esc stop the music and leave; the driver stays installed
//
// While it runs, one bar per sequencer channel shows how many ticks the
// channel's current event has left (GetChannelTicks): a bar means the
// channel sounds. Messages go to DOS's standard output, so they can be
// redirected; the bars are written straight into the text screen.
//
// Built with g++ -m16 as the other DOS programs of this tree: a .COM
// program with CS = DS = ES = SS.
#include <stdint.h>

#include "../sounddrv.h"

extern "C" char __program_end[];  // the end of the image, from the linker script

namespace {

// ---- The game's own DOS and BIOS helpers (nothing of the driver) ---------

void print(const char* text)
{
    uint16_t length = 0;
    while (text[length] != 0)
        ++length;
    uint16_t ax = 0x4000;  // write to handle 1, standard output
    asm volatile("int $0x21" : "+a"(ax) : "b"(1), "c"(length), "d"((uint16_t)(uintptr_t)text) : "cc", "memory");
}

void print_number(uint16_t value)
{
    char digits[6];
    int at = 5;
    digits[at] = 0;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    print(digits + at);
}

void set_cursor(uint8_t row, uint8_t column)
{
    uint16_t ax = 0x0200;  // page 0
    asm volatile("int $0x10" : "+a"(ax) : "b"(0), "d"((row << 8) | column) : "cc");
}

void clear_screen()
{
    uint16_t ax = 0x0003;  // 80x25 colour text mode, which also clears it
    asm volatile("int $0x10" : "+a"(ax) : : "cc", "bx", "cx", "dx");
}

// One character cell of the colour text screen at B800:0000.
void put_cell(uint8_t row, uint8_t column, uint8_t character, uint8_t colour)
{
    const uint16_t cell = static_cast<uint16_t>(colour << 8 | character);
    const uint16_t offset = static_cast<uint16_t>((row * 80 + column) * 2);
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovw %w0, %%es:(%%di)\n\tpopw %%es"
                 : : "r"(cell), "r"(0xB800), "D"(offset) : "memory");
}

// The next key's character from the BIOS, or -1 when none is waiting.
int read_key()
{
    uint16_t ax = 0x0100;
    uint8_t none;
    asm volatile("int $0x16\n\tsetz %1" : "+a"(ax), "=q"(none) : : "cc");
    if (none)
        return -1;
    ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
    return ax & 0xFF;
}

bool file_exists(const char* name)
{
    uint16_t ax = 0x3D00;  // open for reading; the carry flag tells failure
    uint8_t failed;
    asm volatile("int $0x21\n\tsetc %1" : "+a"(ax), "=q"(failed) : "d"((uint16_t)(uintptr_t)name) : "cc", "memory");
    if (failed)
        return false;
    uint16_t handle = ax;
    ax = 0x3E00;  // close it again
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc");
    return true;
}

// A .COM program owns all free memory when it starts. The driver allocates
// its sample blocks and the music file's buffer from DOS, so give back
// everything beyond the program's own image (and stack) first.
void give_back_free_memory()
{
    uint16_t psp;
    asm volatile("int $0x21" : "=b"(psp) : "a"(0x6200) : "cc");
    uint16_t paragraphs = static_cast<uint16_t>((reinterpret_cast<uintptr_t>(__program_end) + 0x100 + 15) / 16);
    uint16_t ax = 0x4A00;  // resize the block at ES
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax), "+b"(paragraphs) : "r"(psp) : "cc", "memory");
}

// ---- The jukebox ---------------------------------------------------------

constexpr uint8_t kControlChannel = 9;   // starts the voices of a piece
constexpr uint8_t kListRow = 4;          // the pieces, one line
constexpr uint8_t kStatusRow = 6;        // what the last key did
constexpr uint8_t kFirstBarRow = 9;      // channels 0 to 9
constexpr uint8_t kSampleRow = 20;
constexpr uint16_t kSampleRate = 8000;
const char kSampleFile[] = "SAMPLE.RAW";
const char kMusicFile[] = "MUSIC.MUS";

// A 500 Hz square wave, a quarter of a second at 8000 Hz: the quiet half
// (127) first, then the loud one (-128).
uint8_t beep[2000];

void make_beep()
{
    for (uint16_t i = 0; i < sizeof beep; ++i)
        beep[i] = (i & 8) ? 0x80 : 0x7F;
}

uint16_t pieces[9];  // song numbers
uint16_t piece_count = 0;
bool sample_loaded = false;

// A piece is a Sequence on the control channel: its conductor. The first
// byte of a Sequence's header is its channel. Song 0 stops all music.
void find_pieces()
{
    const uint16_t segment = sd_get_data_address(0);  // the driver's data space
    const uint16_t song_table = sd_get_data_address(1);
    piece_count = 0;
    for (uint16_t song = 1; song < SD_SONG_TABLE_ENTRIES && piece_count < 9; ++song) {
        const uint16_t sequence = sd_peek16(segment, static_cast<uint16_t>(song_table + 2 * song));
        if (sequence != 0 && sd_peek8(segment, sequence) == kControlChannel)
            pieces[piece_count++] = song;
    }
}

void show_pieces()
{
    set_cursor(kListRow, 0);
    print("Pieces:");
    for (uint16_t i = 0; i < piece_count; ++i) {
        print("  ");
        print_number(static_cast<uint16_t>(i + 1));
        print("=song ");
        print_number(pieces[i]);
    }
    print("\r\n");
}

// What the last key did, on its own line of the screen.
void status(const char* text, int number = -1)
{
    set_cursor(kStatusRow, 0);
    print(text);
    if (number >= 0)
        print_number(static_cast<uint16_t>(number));
    print("                    \r\n");
}

void draw_bar(uint8_t row, const char* label, uint16_t value, uint16_t scale, uint8_t colour)
{
    uint8_t column = 0;
    for (; label[column] != 0; ++column)
        put_cell(row, column, static_cast<uint8_t>(label[column]), 0x07);
    const uint16_t length = static_cast<uint16_t>((value + scale - 1) / scale);
    for (uint16_t i = 0; column < 80; ++column, ++i)
        put_cell(row, column, i < length ? 0xDB : ' ', colour);
}

// One bar per channel: the ticks its current event has left (0 = silent).
void draw_channels()
{
    char label[] = "channel 0 ";
    for (uint8_t channel = 0; channel <= kControlChannel; ++channel) {
        label[8] = static_cast<char>('0' + channel);
        draw_bar(static_cast<uint8_t>(kFirstBarRow + channel), label, sd_get_channel_ticks(channel), 4,
                 channel == kControlChannel ? 0x0E : 0x0A);
    }
    // The sample's read position, 0 when none plays.
    draw_bar(kSampleRow, "sample    ", sd_get_sample_position(), 256, 0x0B);
}

bool music_playing()
{
    for (uint8_t channel = 0; channel < kControlChannel; ++channel) {
        if (sd_get_channel_ticks(channel) != 0)
            return true;
    }
    return false;
}

// A song starts only on channels where nothing of higher priority plays,
// and a new piece leaves the channels it does not use to the old one: stop
// the music and let the channels fall silent before the next song. (Song 0
// holds the control channel for the step in which it runs, so a piece
// requested in that same step would not start: nothing to stop, no song 0.)
void stop_music()
{
    if (!music_playing())
        return;
    sd_play_song0();              // song 0 stops all music, at the next step
    sd_wait_all_channels_idle();  // returns once it has
}

void play_music_file()
{
    if (!file_exists(kMusicFile)) {
        status("No MUSIC.MUS here.");
        return;
    }
    stop_music();
    sd_load_music_file(kMusicFile);  // song i of the file becomes 8 + 4 * i
    sd_queue_song(SD_FIRST_CONVERTED_SONG);
    status("Converted MUSIC.MUS, playing song ", SD_FIRST_CONVERTED_SONG);
    find_pieces();  // the conversion rewrote the songs from 8 on
    show_pieces();
}

}  // namespace

extern "C" int dos_main()
{
    give_back_free_memory();
    if (!sd_driver_present()) {
        print("The sound driver is not installed: start SOUNDDRV first.\r\n");
        return 1;
    }
    clear_screen();
    print("JUKEBOX - 1-9 play a piece, S sample, B beep, M music file, Q quit\r\n");
    make_beep();
    if (file_exists(kSampleFile)) {
        sd_load_sample(kSampleFile);  // the driver's sample 0
        sample_loaded = true;
    }
    find_pieces();
    show_pieces();
    for (;;) {
        draw_channels();
        const int key = read_key();
        if (key >= '1' && key < '1' + piece_count) {
            const uint16_t song = pieces[key - '1'];
            stop_music();
            sd_queue_song(song);  // starts at the driver's next step
            status("Playing song ", song);
        } else if ((key == 's' || key == 'S') && sample_loaded) {
            sd_play_loaded_sample(0, sd_divisor_for_rate(kSampleRate));
            status("Sample at Hz ", kSampleRate);
        } else if (key == 'b' || key == 'B') {
            // The bytes must stay where they are until the beep has ended.
            sd_play_sample(sd_data_segment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(beep)), sizeof beep,
                           sd_divisor_for_rate(kSampleRate));
            status("Beep from memory at Hz ", kSampleRate);
        } else if (key == 'm' || key == 'M') {
            play_music_file();
        } else if (key == 'q' || key == 'Q' || key == 27) {
            break;
        }
    }
    sd_play_song0();    // silence
    sd_free_samples();  // the sample blocks belong to the driver
    set_cursor(kSampleRow + 2, 0);
    print("Bye. The driver stays installed; SOUNDDRV /U removes it.\r\n");
    return 0;
}
