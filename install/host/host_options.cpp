#include "install/host/host_options.h"

#include <cstring>

namespace install::host_build {

HostCommandLine::HostCommandLine(HostOptions& options)
    : tools::CommandLine("install",
                         "Installs Velmoran from its two floppy disks into TARGET, a new directory whose last name is "
                         "a DOS name (e.g. ~/dos/VELMORAN; it becomes C:\\VELMORAN, with the parent directory as "
                         "drive C:).")
{
    app().add_option("--disk1", options.disk1, "disk 1 in drive A: (default: the working directory)")
        ->type_name("DIR");
    app().add_option("--disk2", options.disk2,
                     "disk 2, put into drive A: when asked for and a key is pressed (without it, put disk 2's "
                     "files into the drive's directory yourself, then press a key)")
        ->type_name("DIR");
    app().add_flag("--floppy-speed", options.floppy_speed, "read at a floppy drive's speed, to watch the bars grow");
    app().add_option("TARGET", options.target, "the new directory")->type_name("DIR")->required();
}

namespace {

bool allowed_name_char(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return true;
    if (c >= 'a' && c <= 'z')
        return true;
    if (c >= '0' && c <= '9')
        return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool is_name_part(const std::string& part, size_t longest)
{
    if (part.empty() || part.size() > longest)
        return false;
    for (const unsigned char c : part) {
        if (!allowed_name_char(c))
            return false;
    }
    return true;
}

}  // namespace

bool is_dos_name(const std::string& name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return is_name_part(name, 8);
    return is_name_part(name.substr(0, dot), 8) && is_name_part(name.substr(dot + 1), 3);
}

}  // namespace install::host_build
