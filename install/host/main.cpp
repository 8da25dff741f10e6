// install on this machine: the DOS program, run on the simulated DOS with
// drive A: standing for the floppy drive and drive C: for the hard disk,
// on the real terminal. See host_options.h for the command line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "install/host/floppy_drive.h"
#include "install/host/host_options.h"
#include "install/installer.h"
#include "install/progress_bar.h"
#include "platform/host/dos_files.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/host/terminal_console.h"

namespace fs = std::filesystem;
using namespace install::host_build;

namespace {

// A 1.44 MB drive reads about 45 KB a second: one 4,096-byte chunk in 89 ms.
constexpr auto kFloppyChunkTime = std::chrono::milliseconds(89);

bool is_inside(const fs::path& dir, const fs::path& path, fs::path& relative)
{
    relative = path.lexically_relative(dir);
    return !relative.empty() && *relative.begin() != "..";
}

// The working directory as a DOS directory of disk 1 (the root when it
// lies outside the disk).
bool start_directory(const fs::path& disk1, std::string& dos_dir, std::string& error)
{
    std::error_code ec;
    const fs::path here = fs::canonical(fs::current_path(), ec);
    fs::path relative;
    dos_dir = "\\";
    if (ec || !is_inside(disk1, here, relative) || relative == ".")
        return true;
    for (const auto& part : relative) {
        if (!is_dos_name(part.string())) {
            error = "the working directory " + here.string() + " is not a DOS path on disk 1";
            return false;
        }
        dos_dir += (dos_dir.size() > 1 ? "\\" : "") + part.string();
    }
    return true;
}

bool existing_directory(const std::string& typed, fs::path& out, std::string& error)
{
    std::error_code ec;
    out = fs::canonical(typed.empty() ? fs::current_path() : fs::path(typed), ec);
    if (ec || !fs::is_directory(out)) {
        error = "no such directory: " + (typed.empty() ? std::string(".") : typed);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    HostCommandLine command_line(options);
    if (auto done = command_line.parse(std::vector<std::string>(argv + 1, argv + argc)))
        return *done;
    const auto usage_error = [&command_line](const std::string& message) { return command_line.fail(message); };
    std::string error;

    fs::path target = fs::path(options.target).lexically_normal();
    if (!target.has_filename())
        target = target.parent_path();
    const std::string name = target.filename().string();
    if (!is_dos_name(name))
        return usage_error("the last name of TARGET must be a DOS name (8 characters, a dot and 3): " + name);
    fs::path hard_disk, disk1, disk2;
    const std::string parent = target.parent_path().string();
    if (!existing_directory(parent, hard_disk, error) || !existing_directory(options.disk1, disk1, error) ||
        (!options.disk2.empty() && !existing_directory(options.disk2, disk2, error)))
        return usage_error(error);
    std::string dos_dir;
    if (!start_directory(disk1, dos_dir, error))
        return usage_error(error);

    host::reset_dos();
    host::reset_files();
    host::set_drive_root('C', hard_disk.string());
    FloppyDrive drive(disk1.string(), disk2.string(), dos_dir);
    host::set_current_drive('A');

    const host::TerminalOutput screen(STDOUT_FILENO);
    const bool paced = options.floppy_speed;
    host::set_console_sink([&drive, &screen, paced](uint8_t c) {
        if (paced && c == install::kChunkReadChar)
            std::this_thread::sleep_for(kFloppyChunkTime);
        drive.saw_output(c);
        screen.put(c);
    });
    host::set_key_source([&drive]() -> uint8_t {
        const std::optional<uint8_t> key = host::read_key_without_echo(STDIN_FILENO);
        if (!key) {
            // Keys from a file or a pipe that has ended: waiting would last forever.
            std::fputs("\ninstall: end of input while waiting for a key\n", stderr);
            std::exit(1);
        }
        drive.key_pressed();
        return *key;
    });

    const host::ProgramResult result = host::run_program(install::install_main, " C:\\" + name);
    if (!result.started) {
        std::fputs("install: not enough memory to start\n", stderr);
        return 1;
    }
    return result.exit_code;
}
