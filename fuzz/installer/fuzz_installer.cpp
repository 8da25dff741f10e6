// libFuzzer harness: the installer against a simulated DOS that misbehaves.
//
// The input lays out two floppy disks (up to six files each, their sizes,
// whether each marker is there) and then, through the simulated DOS's
// fault hook, decides for each DOS call the installer makes whether it
// goes through, comes back short (reads and writes), fails, or first finds
// the disk changed: a file deleted, cut short, grown or added, or the other
// disk put into the drive. At most one call is failed on purpose; its
// failure must end the installation. Each key press may put the other
// disk in; after four the person at the keyboard gives up.
//
// What every run must show:
// - the installer ends (exit code 0) with one of its closing messages, or
//   is still asking for a disk when the keys run out;
// - it says the game is installed only when no file, buffer or write
//   failed, and then, if the disks did not change under it, every file of
//   both disks is on the hard disk with the same bytes;
// - when it stops during a file, no partial copy of that file keeps data
//   (except after a failed close of the source, when the copy is whole).
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "install/installer.h"
#include "platform/host/dos_fault_hook.h"
#include "platform/host/dos_files.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"

namespace fs = std::filesystem;

namespace {

const std::string kFinish = "\r\nVelmoran is now installed on hard disk.\r\nTo run, change directory, type VELMORAN and "
                            "press enter.\r\n";
const std::string kCorrupt = "\r\nSource disk corrupt. Installation terminated.\r\n\r\n";
const std::string kCannotWrite = "\r\nCannot write to hard disk. Installation terminated.\r\n\r\n";
const std::string kCannotMakeTarget = "\r\n\r\nCannot write to hard disk. Installation terminated.\r\n";
const std::string kAlreadyInstalled = "\r\n\r\nVelmoran has already been installed.\r\n";
// The files of each disk; no name is on both.
const char* const kNames[2][6] = {{"A.DAT", "B.DAT", "GAME.EXE", "Z", "MUSIC.MUS", "X.1"},
                                  {"C.DAT", "D.DAT", "DATA.DAT", "Y", "SOUND.MUS", "X.2"}};

struct NoMoreKeys {};

const fs::path& root()
{
    static const fs::path r = fs::temp_directory_path() / ("fuzz_installer." + std::to_string(::getpid()));
    return r;
}

std::string contents(size_t size, unsigned seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 4096 * 7 + seed) & 0xFF);
    return s;
}

void put(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

std::string get(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ends_with(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

struct Run {
    Run(FuzzedDataProvider& in, const fs::path& disk1, const fs::path& disk2) : input(in), disks{disk1, disk2} {}

    FuzzedDataProvider& input;
    fs::path disks[2];
    int in_drive = 0;
    bool failed_on_purpose = false;
    host::DosService failed_service{};
    bool short_write = false;
    bool disks_changed = false;
    std::string screen;
    int keys = 0;

    fs::path any_file()
    {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(disks[in_drive]))
            files.push_back(e.path());
        if (files.empty())
            return {};
        return files[input.ConsumeIntegralInRange<size_t>(0, files.size() - 1)];
    }

    void change_disk(uint8_t what)
    {
        disks_changed = true;
        const fs::path file = any_file();
        std::error_code ec;
        switch (what % 5) {
        case 0:
            fs::remove(file, ec);
            break;
        case 1:
            if (!file.empty())
                fs::resize_file(file, input.ConsumeIntegralInRange<uintmax_t>(0, 9000), ec);
            break;
        case 2:
            if (!file.empty())
                fs::resize_file(file, fs::file_size(file, ec) + input.ConsumeIntegralInRange<uintmax_t>(1, 9000), ec);
            break;
        case 3:
            put(disks[in_drive] / kNames[in_drive][what % 6], contents(input.ConsumeIntegralInRange<size_t>(0, 9000), what));
            break;
        case 4:
            in_drive = 1 - in_drive;
            host::set_drive_root('A', disks[in_drive].string());
            break;
        }
    }

    bool call(host::DosService service, uint16_t& count)
    {
        if (input.remaining_bytes() == 0)
            return false;
        const uint8_t what = input.ConsumeIntegral<uint8_t>();
        if (what < 160)
            return false;
        if (what < 200) {
            if (service == host::DosService::read || service == host::DosService::write) {
                const uint16_t shorter = count == 0 ? 0 : static_cast<uint16_t>(what % count);
                short_write = short_write || (service == host::DosService::write && shorter < count);
                count = shorter;
            }
            return false;
        }
        if (what < 240) {
            change_disk(what);
            return false;
        }
        if (failed_on_purpose)
            return false;
        failed_on_purpose = true;
        failed_service = service;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::error_code ec;
    fs::remove_all(root(), ec);
    Run run(input, root() / "disk1", root() / "disk2");
    const fs::path hard = root() / "hard";
    for (const fs::path& d : {run.disks[0], run.disks[1], hard})
        fs::create_directories(d);
    for (int disk = 0; disk < 2; ++disk) {
        if (input.ConsumeIntegralInRange<int>(0, 15) != 0)
            put(run.disks[disk] / (std::to_string(disk + 1) + ".DSK"), std::to_string(disk + 1));
        const int files = input.ConsumeIntegralInRange<int>(0, 6);
        for (int i = 0; i < files; ++i)
            put(run.disks[disk] / kNames[disk][i], contents(input.ConsumeIntegralInRange<size_t>(0, 20000), 10u * disk + i));
    }
    const bool installed_before = input.ConsumeIntegralInRange<int>(0, 15) == 0;
    if (installed_before)
        fs::create_directories(hard / "VEL");
    std::vector<std::pair<fs::path, std::string>> originals;
    for (const fs::path& d : run.disks)
        for (const auto& e : fs::directory_iterator(d))
            originals.emplace_back(e.path().filename(), get(e.path()));

    host::reset_dos();
    host::reset_files();
    host::set_drive_root('A', run.disks[0].string());
    host::set_drive_root('C', hard.string());
    host::set_current_drive('A');
    host::set_console_sink([&](uint8_t c) { run.screen += static_cast<char>(c); });
    host::set_key_source([&]() -> uint8_t {
        if (++run.keys > 4)
            throw NoMoreKeys{};
        if (input.ConsumeBool()) {
            run.in_drive = 1 - run.in_drive;
            host::set_drive_root('A', run.disks[run.in_drive].string());
        }
        return 'y';
    });
    host::set_dos_fault_hook([&](host::DosService service, uint16_t& count) { return run.call(service, count); });

    bool asking = false;
    host::ProgramResult result;
    try {
        result = host::run_program(install::install_main, " C:\\VEL");
    } catch (const NoMoreKeys&) {
        asking = true;
    }
    host::set_dos_fault_hook({});
    host::reset_files();

    using S = host::DosService;
    const S failed = run.failed_service;
    if (!asking) {
        if (!result.started || result.exit_code != 0)
            __builtin_trap();
        bool closed = false;
        for (const std::string& end : {kFinish, kCorrupt, kCannotWrite, kCannotMakeTarget, kAlreadyInstalled})
            closed = closed || ends_with(run.screen, end);
        if (!closed)
            __builtin_trap();
    }
    if (ends_with(run.screen, kFinish)) {
        if (run.short_write || installed_before ||
            (run.failed_on_purpose && (failed == S::open || failed == S::create || failed == S::read ||
                                       failed == S::write || failed == S::close || failed == S::allocate ||
                                       failed == S::make_directory)))
            __builtin_trap();
        // A failed find next is DOS's "no more files": the rest of that
        // disk is not copied, as on a disk that holds no more.
        if (!run.disks_changed && !(run.failed_on_purpose && failed == S::find_next)) {
            for (const auto& [name, bytes] : originals) {
                std::string upper = name.string();
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (get(hard / "VEL" / upper) != bytes)
                    __builtin_trap();
            }
        }
    }
    // Stopped in the middle of a progress line (the message follows the
    // bar directly): that file's copy keeps no data. A failed create or
    // close may be the cut-back's own, which is not looked at.
    for (const std::string& stop : {kCorrupt, kCannotWrite}) {
        if (asking || !ends_with(run.screen, stop) || (run.failed_on_purpose && (failed == S::create || failed == S::close)))
            continue;
        const size_t message = run.screen.size() - stop.size();
        const size_t line = run.screen.rfind("C:\\VEL\\", message);
        const size_t tab = line == std::string::npos ? line : run.screen.find('\t', line);
        if (tab == std::string::npos || tab > message || run.screen.find("\r\n", tab) != message)
            continue;
        // (A file of the same name copied earlier, from a disk put in
        // twice, is whole.)
        const std::string path = run.screen.substr(line, tab + 1 - line);
        if (run.screen.find(path) != line)
            continue;
        const fs::path copy = hard / "VEL" / path.substr(7, path.size() - 8);
        if (fs::is_regular_file(copy) && fs::file_size(copy) != 0)
            __builtin_trap();
    }
    fs::remove_all(root(), ec);
    return 0;
}
