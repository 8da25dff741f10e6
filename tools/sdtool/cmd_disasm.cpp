// sdtool disasm: turn an image, or one Sequence in it, back into Sequence text.
//
//   sdtool disasm [IMAGE] [--base POS] [--at POS | --song N] [--raw] [--no-positions] [-o OUT]
//
// Without IMAGE the built-in bank is read. An IMAGE of 65,536 bytes without
// --base is a whole data space (sdtool convert --out, sdtool trace
// --dump-space): the bank at its position and what follows it, up to the
// last non-zero byte, is listed. --at lists the Sequence whose
// header lies at POS, --song the one the bank's SongTable names for song N; --raw ignores the bank's tables and lists the image as
// one stream. Assembling the text of a whole image gives the same bytes.
#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "driver/music/builtin_bank.h"
#include "tools/asm/bank_layout.h"
#include "tools/asm/disassembler.h"
#include "tools/asm/image_input.h"
#include "tools/common/command_line.h"
#include "tools/common/file_io.h"

int cmd_disasm(const Args& args)
{
    std::string path, out;
    uint16_t base = kBankBase, at = 0, song = 0;
    bool raw = false, no_positions = false;
    sdasm::DisassembleOptions options;
    tools::CommandLine cl("sdtool disasm", "Turns an image, or one Sequence in it, back into Sequence text.");
    cl.app()
        .add_option("IMAGE", path, "an image, or a whole data space (default: the built-in bank)")
        ->type_name("FILE");
    CLI::Option* base_option = cl.add_number("--base", base, 0xFFFF, "position of the image's first byte (0x9000)");
    CLI::Option* at_option = cl.add_number("--at", at, 0xFFFF, "list the Sequence whose header lies at POS");
    at_option->type_name("POS");
    CLI::Option* song_option = cl.add_number("--song", song, sdasm::kSongEntries - 1,
                                             "list the Sequence the bank's SongTable names for song N");
    at_option->excludes(song_option);
    cl.app().add_flag("--raw", raw, "ignore the bank's tables: list the image as one stream");
    cl.app().add_flag("--no-positions", no_positions, "leave out the position comments");
    cl.app().add_option("-o", out, "write the text to OUT instead of stdout")->type_name("OUT");
    if (auto done = cl.parse(args))
        return *done;
    options.as_bank = !raw;
    options.positions = !no_positions;
    bool have_at = at_option->count() > 0;
    const bool have_song = song_option->count() > 0, have_base = base_option->count() > 0;
    sdasm::LoadedImage image;
    std::string message;
    std::error_code size_error;
    const bool whole_space = !path.empty() && !have_base && std::filesystem::file_size(path, size_error) == 0x10000;
    if (!sdasm::load_image_or(path, whole_space ? 0 : base, builtin_bank_image, builtin_bank_size, kBankBase, image,
                              message)) {
        std::fprintf(stderr, "sdtool disasm: %s\n", message.c_str());
        return 2;
    }
    if (whole_space) {
        size_t end = image.bytes.size();
        while (end > kBankBase && image.bytes[end - 1] == 0)
            --end;
        image.bytes.assign(image.bytes.begin() + kBankBase, image.bytes.begin() + static_cast<std::ptrdiff_t>(end));
        image.base = kBankBase;
        if (image.bytes.empty()) {
            std::fprintf(stderr, "sdtool disasm: '%s' holds nothing from position 0x%04X on\n", path.c_str(), kBankBase);
            return 2;
        }
    }
    if (have_song) {
        auto tables = sdasm::read_bank_tables(image.bytes, image.base);
        if (!tables || !tables->song_positions[song]) {
            std::fprintf(stderr, "sdtool disasm: the image has no song %u\n", song);
            return 2;
        }
        at = tables->song_positions[song];
        have_at = true;
    }
    std::string text;
    if (have_at) {
        auto listing = sdasm::disassemble_sequence(image.bytes, image.base, at, options);
        if (!listing) {
            std::fprintf(stderr, "sdtool disasm: position 0x%04X holds no Sequence header of the image\n", at);
            return 2;
        }
        text = *listing;
    } else {
        text = sdasm::disassemble_image(image.bytes, image.base, options);
    }
    if (out.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (!tools::write_file_atomically(out, text, message)) {
        std::fprintf(stderr, "sdtool disasm: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
