// sdtool sdk: the game programmer's header and include file from the
// driver's function table.
//
//   sdtool sdk --out DIR     rewrites the generated part of DIR/sounddrv.h
//                            and DIR/sounddrv.inc
//   sdtool sdk --check DIR   exit 1 when that part of a file in DIR differs
//                            from what the table gives (out of date)
//   sdtool sdk --table       the first columns of the guide's function table
#include <cstdio>

#include "commands.h"
#include "tools/common/command_line.h"
#include "tools/common/file_io.h"
#include "tools/sdk/sdk_files.h"

namespace {

// The file in DIR with its generated part as the table gives it.
bool updated_file(const std::string& path, const sdk::KitFile& file, std::string& text, std::string& updated)
{
    std::string error;
    if (!tools::read_whole_file(path, text, error)) {
        std::fprintf(stderr, "sdtool sdk: %s\n", error.c_str());
        return false;
    }
    if (!sdk::with_generated_part(file, text, updated)) {
        std::fprintf(stderr, "sdtool sdk: %s: the marker lines of the generated part are missing\n", path.c_str());
        return false;
    }
    return true;
}

int write_kit(const std::string& dir)
{
    for (const sdk::KitFile& file : sdk::kit_files()) {
        const std::string path = dir + "/" + file.name;
        std::string text, updated, error;
        if (!updated_file(path, file, text, updated))
            return 2;
        if (updated != text && !tools::write_file_atomically(path, updated, error)) {
            std::fprintf(stderr, "sdtool sdk: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

int check_kit(const std::string& dir)
{
    int status = 0;
    for (const sdk::KitFile& file : sdk::kit_files()) {
        const std::string path = dir + "/" + file.name;
        std::string text, updated;
        if (!updated_file(path, file, text, updated))
            return 2;
        if (updated != text) {
            std::fprintf(stderr, "sdtool sdk: %s differs from the function table (sdtool sdk --out %s)\n",
                         path.c_str(), dir.c_str());
            status = 1;
        }
    }
    return status;
}

int print_table()
{
    for (const FunctionSlot& slot : kFunctionSlots) {
        std::string row = "|";
        for (const std::string& column : sdk::guide_columns(slot))
            row += " " + column + " |";
        std::printf("%s\n", row.c_str());
    }
    return 0;
}

}  // namespace

int cmd_sdk(const Args& args)
{
    std::string out_dir, check_dir;
    bool table = false;
    tools::CommandLine cl("sdtool sdk", "Writes or checks the game programmer's header and include file.");
    auto* out = cl.app().add_option("--out", out_dir, "rewrite the generated part of DIR/sounddrv.h and DIR/sounddrv.inc")
                   ->type_name("DIR");
    auto* check = cl.app().add_option("--check", check_dir, "exit 1 when that part differs from the function table")
                     ->type_name("DIR");
    auto* rows = cl.app().add_flag("--table", table, "print the first columns of the guide's function table");
    out->excludes(check)->excludes(rows);
    check->excludes(rows);
    cl.app().require_option(1);
    if (auto done = cl.parse(args))
        return *done;
    if (table)
        return print_table();
    return out_dir.empty() ? check_kit(check_dir) : write_kit(out_dir);
}
