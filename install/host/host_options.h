// The command line of the host build of install:
//
//   install [--disk1 DIR] [--disk2 DIR] [--floppy-speed] TARGET
//
// TARGET is a directory on this machine whose last name is a DOS name; the
// installer sees its parent as the root of drive C: and installs into
// C:\NAME. The floppy drive A: holds disk 1 (DIR, or the working directory)
// and, with --disk2, disk 2 once the installer asks for it and a key is
// pressed. --floppy-speed paces the copy like a floppy drive, so that the
// progress bars can be watched.
#pragma once

#include <string>
#include <vector>

#include "tools/common/command_line.h"

namespace install::host_build {

struct HostOptions {
    std::string disk1;   // host directory of disk 1; empty: the working directory
    std::string disk2;   // host directory of disk 2; empty: the person swaps the files
    bool floppy_speed = false;
    std::string target;  // as typed
};

// The command line of `install`, its options stored into `options`.
class HostCommandLine : public tools::CommandLine {
public:
    explicit HostCommandLine(HostOptions& options);
};

// Whether `name` is a valid DOS file name: 1 to 8 characters, optionally a
// dot and 1 to 3 more, of the characters DOS allows in names.
bool is_dos_name(const std::string& name);

}  // namespace install::host_build
