// libFuzzer harness: any bytes as a raw image for the disassembler, which
// promises text that the assembler turns back into the same bytes. The
// first two bytes are the image's base (little-endian), the rest its
// bytes, cut where they would pass 64 KB; the third byte also picks one
// position whose Sequence is disassembled on its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/asm/assembler.h"
#include "tools/asm/disassembler.h"

namespace {

std::vector<uint8_t> reassemble(const std::string& text)
{
    const sdasm::FileLoader no_files = [](const std::string&, std::string&) { return false; };
    sdasm::AssembleOptions options;
    options.limit = 0x10000;
    const sdasm::AssembleResult result = sdasm::assemble_text("disassembly.sds", text, options, no_files);
    if (!result.ok())
        __builtin_trap();
    return result.image.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint16_t base = static_cast<uint16_t>(data[0] | data[1] << 8);
    const size_t room = 0x10000 - base;
    const std::vector<uint8_t> image(data + 2, data + 2 + std::min(size - 2, room));
    for (const bool as_bank : {true, false}) {
        sdasm::DisassembleOptions options;
        options.as_bank = as_bank;
        options.positions = !as_bank;
        if (reassemble(sdasm::disassemble_image(image, base, options)) != image)
            __builtin_trap();
    }
    const uint16_t header = static_cast<uint16_t>(base + data[2] % image.size());
    if (const auto text = sdasm::disassemble_sequence(image, base, header)) {
        const std::vector<uint8_t> again = reassemble(*text);
        const size_t at = header - base;
        if (at + again.size() > image.size() ||
            !std::equal(again.begin(), again.end(), image.begin() + static_cast<long>(at)))
            __builtin_trap();
    }
    return 0;
}
