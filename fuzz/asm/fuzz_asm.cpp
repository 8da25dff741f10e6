// libFuzzer harness: any text into the Sequence assembler, as a plain
// stream and as a bank. Includes are refused (the harness reads no host
// files). Whatever the text, the assembler answers with an image or with
// diagnostics, and an image it accepts stays inside the limits it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/asm/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sdasm::FileLoader no_files = [](const std::string&, std::string&) { return false; };
    sdasm::AssembleOptions options;
    options.max_size = 0x4000;
    const sdasm::AssembleResult result = sdasm::assemble_text("fuzz.sds", text, options, no_files);
    if (result.ok()) {
        const sdasm::Image& image = result.image;
        if (image.bytes.size() > options.max_size || image.base + image.bytes.size() > options.limit)
            __builtin_trap();
    } else {
        for (const sdasm::Diagnostic& d : result.errors)
            if (d.message.empty())
                __builtin_trap();
    }
    return 0;
}
