// sdasm: the build's Sequence assembler.
//
//   sdasm SOURCE [--base POS] [--max-size BYTES] [--cpp OUT.cpp] [--bin OUT.bin] [--timbres OUT.cpp]
//
// Assembles SOURCE (and the files it includes) for the image position POS
// (default 0x9000, the bank's place) and writes the image as the C++ source
// the driver embeds and/or as raw bytes, and the names of its timbres for
// the host tools. Errors go to stderr as
// file:line:column: message, and nothing is written.
#include <cstdio>
#include <string>
#include <utility>

#include "tools/asm/assembler.h"
#include "tools/asm/image_output.h"
#include "tools/common/command_line.h"

int main(int argc, char** argv)
{
    std::string source, cpp_out, bin_out, timbres_out;
    sdasm::AssembleOptions options;
    tools::CommandLine cl("sdasm", "The build's Sequence assembler.");
    cl.app().add_option("SOURCE", source, "the Sequence text")->type_name("FILE")->required();
    cl.add_number("--base", options.base, 0xFFFF, "position of the image (0x9000)");
    cl.add_number("--max-size", options.max_size, 0x10000, "largest image in bytes (0: no limit)");
    cl.app().add_option("--cpp", cpp_out, "write the image as the C++ source the driver embeds")->type_name("OUT.cpp");
    cl.app().add_option("--bin", bin_out, "write the image as raw bytes")->type_name("OUT.bin");
    cl.app().add_option("--timbres", timbres_out, "write the timbres' names and register sets as C++ source")
        ->type_name("OUT.cpp");
    if (auto done = cl.parse(std::vector<std::string>(argv + 1, argv + argc)))
        return *done;
    auto image = sdasm::assemble_reporting(source, options);
    if (!image)
        return 1;
    std::string message;
    for (auto [path, form] : {std::pair{cpp_out, sdasm::ImageForm::cpp}, std::pair{bin_out, sdasm::ImageForm::raw},
                               std::pair{timbres_out, sdasm::ImageForm::timbres}}) {
        if (!path.empty() && !sdasm::write_image(*image, form, path, source, message))
            return cl.fail(message, 1);
    }
    return 0;
}
