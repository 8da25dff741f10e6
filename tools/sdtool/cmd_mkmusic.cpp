// sdtool mkmusic: build a music file from a readable description.
//
//   sdtool mkmusic DESC -o FILE
//
// DESC is the description (music_file_description.h lists its statements);
// FILE receives the music file, written whole or not at all.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "commands.h"
#include "music_file_builder.h"
#include "music_file_description.h"
#include "tools/common/command_line.h"
#include "tools/common/file_io.h"

int cmd_mkmusic(const Args& args)
{
    std::string in, out;
    tools::CommandLine cl("sdtool mkmusic", "Builds a music file from a readable description.");
    cl.app()
        .add_option("DESC", in, "the description (statements: tools/sdtool/music_file_description.h)")
        ->type_name("FILE")
        ->required();
    cl.app().add_option("-o", out, "the music file to write")->type_name("OUT")->required();
    if (auto done = cl.parse(args))
        return *done;
    std::string text;
    std::string error;
    if (!tools::read_whole_file(in, text, error)) {
        std::fprintf(stderr, "sdtool mkmusic: %s\n", error.c_str());
        return 2;
    }
    music_desc::MusicFileDesc desc;
    std::vector<uint8_t> bytes;
    if (!music_desc::parse_description(text, desc, error) || !music_desc::build_music_file(desc, bytes, error)) {
        std::fprintf(stderr, "sdtool mkmusic: %s: %s\n", in.c_str(), error.c_str());
        return 2;
    }
    if (!tools::write_file_atomically(out, std::string(bytes.begin(), bytes.end()), error)) {
        std::fprintf(stderr, "sdtool mkmusic: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
