#include "install/installer.h"

#include <cstdint>

#include "install/command_tail.h"
#include "install/console_output.h"
#include "install/install_paths.h"
#include "install/messages.h"
#include "install/progress_bar.h"
#include "install/search_record.h"
#include "platform/platform.h"

namespace install {
namespace {

// The program keeps 64 KB; the copy buffers come from what that releases.
constexpr uint16_t kProgramParagraphs = 65536 / 16;
constexpr uint16_t kCopyBufferParagraphs = kChunkSize / 16;
constexpr uint16_t kOrdinaryFile = 0;  // attribute: no hidden, system, directory or label

// How a step ended. A failure ends the installation; which side failed
// decides the message.
enum class Outcome : uint8_t { done, source_failed, target_failed };

void terminate() { platform::dos_terminate(0); }

void abort_installation(Outcome failure)
{
    print_line_end();
    print_text(failure == Outcome::target_failed ? kTargetFailedMessage : kCorruptMessage);
    print_line_end();
    terminate();
}

// ---- The target directory ------------------------------------------------

// "." and ".." name a directory that is there already, never a new one.
bool names_dot_entry(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    }
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Only a directory of that name means an earlier installation; any other
// reason the directory cannot be made (a read-only or full disk, no
// permission, a parent that is not there, a name DOS refuses) is the hard
// disk's.
bool target_exists()
{
    const char* path = target_directory();
    return !names_dot_entry(path) && platform::dos_find_first(path, kDirectoryAttribute) &&
           (found_file().attributes & kDirectoryAttribute) != 0;
}

// ---- Disks ----------------------------------------------------------------

bool disk_present(char digit)
{
    char marker[] = "?.dsk";
    marker[0] = digit;
    return platform::dos_find_first(marker, kOrdinaryFile) && found_file().name[0] == digit;
}

void print_insert_disk(char digit)
{
    char message[sizeof kInsertDiskMessage];
    for (size_t i = 0; i < sizeof message; ++i)
        message[i] = kInsertDiskMessage[i];
    message[kInsertDiskDigit] = digit;
    print_text(message);
}

// Asks until the disk's marker is in the current directory; without limit.
void wait_for_disk(char digit)
{
    while (!disk_present(digit)) {
        print_line_end();
        print_insert_disk(digit);
        platform::dos_read_key();
    }
}

// ---- One file -------------------------------------------------------------

// A copy that failed half-way must not stay behind with part of the data
// under the file's name: it is cut back to 0 bytes, which also gives its
// space back when the target disk is full. (The results are not looked
// at; the installation ends either way.)
void empty_partial_copy()
{
    uint16_t handle = 0;
    if (platform::dos_create(install_paths.target_path, kOrdinaryFile, handle))
        platform::dos_close(handle);
}

// Reads the source in chunks into the buffer and writes each chunk to the
// target, one rectangle per read, until a read returns 0 bytes. The file
// must hold exactly the `size` bytes its directory entry gives: one that
// shrinks or grows under the copy is the disk's fault, and reading stops
// at the first byte too many.
Outcome copy_contents(uint16_t source, uint16_t target, platform::FarPtr buffer, uint32_t size)
{
    uint32_t left = size;
    for (;;) {
        uint16_t read = 0;
        if (!platform::dos_read(source, buffer, static_cast<uint16_t>(kChunkSize), read) || read > kChunkSize ||
            read > left)
            return Outcome::source_failed;
        if (read == 0 && left != 0)
            return Outcome::source_failed;
        left -= read;
        // A write of 0 bytes would cut the file at the current position, so
        // the final empty read writes nothing.
        if (read != 0) {
            uint16_t written = 0;
            if (!platform::dos_write(target, buffer, read, written) || written != read)
                return Outcome::target_failed;
        }
        mark_chunk_read();
        if (read == 0)
            return Outcome::done;
    }
}

Outcome copy_open_files(uint16_t source, uint16_t target, platform::FarPtr buffer, uint32_t size)
{
    const Outcome copied = copy_contents(source, target, buffer, size);
    if (copied != Outcome::done) {
        platform::dos_close(source);
        platform::dos_close(target);
        empty_partial_copy();
        return copied;
    }
    print_line_end();
    if (!platform::dos_close(source)) {
        platform::dos_close(target);  // the copy itself is complete
        return Outcome::source_failed;
    }
    if (!platform::dos_close(target)) {
        empty_partial_copy();
        return Outcome::target_failed;
    }
    return Outcome::done;
}

// The progress line: target path, a tab, the bar; then the copy.
Outcome copy_file(const FoundFile& file, platform::FarPtr buffer)
{
    set_file_name(file.name);
    print_text(install_paths.target_path);
    platform::dos_write_char('\t');
    draw_empty_bar(file.size);

    uint16_t source = 0;
    if (!platform::dos_open(install_paths.source_path, platform::kOpenReadOnly, source))
        return Outcome::source_failed;
    uint16_t target = 0;
    if (!platform::dos_create(install_paths.target_path, kOrdinaryFile, target)) {
        platform::dos_close(source);
        return Outcome::target_failed;
    }
    return copy_open_files(source, target, buffer, file.size);
}

// Each file has a buffer of its own, taken before its line and released
// after it.
Outcome copy_found_file()
{
    const FoundFile file = found_file();
    uint16_t segment = 0;
    if (!platform::dos_allocate(kCopyBufferParagraphs, segment))
        return Outcome::source_failed;
    const Outcome copied = copy_file(file, {0, segment});
    platform::dos_release(segment);
    return copied;
}

// Every ordinary file of the root, in the order the search returns them;
// the marker is one of them. A root without any is a corrupt disk.
Outcome install_disk(char digit)
{
    wait_for_disk(digit);
    if (!platform::dos_find_first("\\*.*", kOrdinaryFile))
        return Outcome::source_failed;
    do {
        const Outcome copied = copy_found_file();
        if (copied != Outcome::done)
            return copied;
    } while (platform::dos_find_next());
    return Outcome::done;
}

}  // namespace

void install_main()
{
    if (!take_target_directory()) {
        terminate();
        return;
    }
    print_text(kStartMessage);
    print_line_end();
    platform::dos_resize(platform::dos_get_psp(), kProgramParagraphs);
    use_search_record();
    if (names_dot_entry(target_directory()) || !platform::dos_make_directory(target_directory())) {
        print_text(target_exists() ? kAlreadyInstalledMessage : kTargetFailedMessage);
        terminate();
        return;
    }
    constexpr char kDisks[] = {'1', '2'};
    for (const char digit : kDisks) {
        const Outcome installed = install_disk(digit);
        if (installed != Outcome::done) {
            abort_installation(installed);
            return;
        }
    }
    print_text(kFinishMessage);
    print_line_end();
    terminate();
}

}  // namespace install
