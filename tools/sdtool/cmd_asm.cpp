// sdtool asm: assemble Sequence text into an image file.
//
//   sdtool asm SOURCE -o OUT [--base POS] [--limit POS] [--max-size BYTES] [--cpp]
//
// The image is written as raw bytes (or, with --cpp, as the C++ source the
// driver embeds) only when the whole source assembled without errors.
#include <cstdio>

#include "commands.h"
#include "tools/asm/assembler.h"
#include "tools/asm/image_output.h"
#include "tools/common/command_line.h"

int cmd_asm(const Args& args)
{
    std::string source, out;
    bool cpp = false;
    sdasm::AssembleOptions options;
    tools::CommandLine cl("sdtool asm", "Assembles Sequence text into a data-space image.");
    cl.app().add_option("SOURCE", source, "the Sequence text")->type_name("FILE")->required();
    cl.app().add_option("-o", out, "the image file to write")->type_name("OUT")->required();
    cl.add_number("--base", options.base, 0xFFFF, "position of the image unless the source says org (0x9000)");
    cl.add_number("--limit", options.limit, 0xFFFF, "first position the image must not reach (0xF900; 0: none)");
    cl.add_number("--max-size", options.max_size, 0xFFFF, "largest image in bytes (0: no limit)");
    cl.app().add_flag("--cpp", cpp, "write the C++ source the driver embeds instead of raw bytes");
    if (auto done = cl.parse(args))
        return *done;
    if (options.limit == 0)
        options.limit = 0x10000;
    auto image = sdasm::assemble_reporting(source, options);
    if (!image)
        return 2;
    std::string message;
    if (!sdasm::write_image(*image, cpp ? sdasm::ImageForm::cpp : sdasm::ImageForm::raw, out, source, message))
        return cl.fail(message, 1);
    std::printf("%zu bytes at 0x%04X\n", image->bytes.size(), image->base);
    return 0;
}
