// sdtool bank: list the songs and instruments of the built-in bank (or of a
// bank image file): number, position, channel, priority, role, bytes, and
// how long each Sequence plays before it first returns to its first event.
//
//   sdtool bank [IMAGE] [--base POS]
//
// The time is computed from the event stream: each event's length in channel
// ticks, and the channel's tempo accumulator (tempo 255: 255 ticks in every
// 256 steps), counted from the step in which the Sequence starts.
#include <cstdio>

#include "commands.h"
#include "driver/music/builtin_bank.h"
#include "tools/asm/bank_layout.h"
#include "tools/asm/bank_listing.h"
#include "tools/asm/image_input.h"
#include "tools/common/command_line.h"

int cmd_bank(const Args& args)
{
    std::string path;
    uint16_t base = kBankBase;
    tools::CommandLine cl("sdtool bank", "Lists the songs and instruments of the built-in bank or of a bank image.");
    cl.app().add_option("IMAGE", path, "a bank image (default: the built-in bank)")->type_name("FILE");
    cl.add_number("--base", base, 0xFFFF, "position of the image's first byte (0x9000)");
    if (auto done = cl.parse(args))
        return *done;
    sdasm::LoadedImage image;
    std::string message;
    if (!sdasm::load_image_or(path, base, builtin_bank_image, builtin_bank_size, kBankBase, image, message)) {
        std::fprintf(stderr, "sdtool bank: %s\n", message.c_str());
        return 2;
    }
    if (!sdasm::read_bank_tables(image.bytes, image.base)) {
        std::fprintf(stderr, "sdtool bank: the image has no bank tables at 0x%04X\n", image.base);
        return 2;
    }
    auto space = sdasm::space_with_image(image.bytes, image.base);
    std::printf("Bank of %zu bytes at 0x%04X, ending at 0x%04zX\n\n", image.bytes.size(), image.base,
                image.base + image.bytes.size());
    std::string listing = sdasm::bank_listing(space, static_cast<uint16_t>(image.base + sdasm::kInstrumentTableOffset),
                                              static_cast<uint16_t>(image.base + sdasm::kSongTableOffset));
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}
