// Imports arbitrary bytes as a Standard MIDI File and checks what the
// import promises for every input: it refuses with a message or makes
// Sequence text that assembles (or is refused only for its size), with
// every song label present.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/asm/assembler.h"
#include "tools/midi/midi_file.h"
#include "tools/midi/midi_import.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

// libsmf leaves its own allocations behind when it refuses a file; those
// are not the import's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsmf.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    midi::MidiFile file;
    std::string error;
    if (!midi::read_midi(bytes, file, error)) {
        check(!error.empty());
        return 0;
    }
    midi::ImportOptions options;
    options.base = 0xA000;
    options.loop = size % 2 == 1;
    midi::ImportResult result;
    if (!midi::import_midi(file, options, result, error)) {
        check(!error.empty());
        return 0;
    }
    sdasm::AssembleOptions assemble;
    assemble.base = options.base;
    const sdasm::AssembleResult assembled = sdasm::assemble_text("import.sds", result.text, assemble);
    if (!assembled.ok()) {
        check(assembled.errors.size() == 1 &&
              assembled.errors.front().message.find("does not fit") != std::string::npos);
        return 0;
    }
    for (const std::string& label : result.labels)
        check(assembled.image.labels.count(label) == 1);
    return 0;
}
