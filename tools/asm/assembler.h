// The Sequence assembler: turns Sequence text into a data-space image.
//
// A source with `song` or `instrument` directives is a bank: the image starts
// with the InstrumentTable, the 32 Instrument records, the BankTable and the
// 136-entry SongTable, and the Sequences follow. Any other source is a plain
// stream of events and bytes from the image's first position. Every position
// in the image is resolved for the place the image is assembled for (the
// `org` directive, or the base the caller gives). The text format itself is
// described in driver/music/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sdasm {

struct SourceLocation {
    std::string file;
    int line = 0;
    int column = 0;
};

struct Diagnostic {
    SourceLocation where;
    std::string message;
    // "file:line:column: message"
    std::string text() const;
};

struct AssembleOptions {
    uint16_t base = 0x9000;    // where the image goes unless the source says `org`
    uint32_t limit = 0xF900;   // first position the image must not reach
    uint32_t max_size = 0;     // largest image in bytes; 0 for no limit
};

struct SongEntry {
    int number = 0;
    uint8_t channel = 0;
    int8_t priority = 0;
    uint16_t position = 0;  // of the 2-byte header
};

struct Image {
    uint16_t base = 0;
    std::vector<uint8_t> bytes;
    bool bank = false;
    std::vector<SongEntry> songs;            // in source order
    std::map<std::string, uint16_t> labels;  // global labels and their positions
    std::map<std::string, std::array<uint8_t, 11>> timbres;  // the `timbre` register sets by name
};

struct AssembleResult {
    Image image;
    std::vector<Diagnostic> errors;
    bool ok() const { return errors.empty(); }
};

// Reads a file for `include`; false when it cannot be read.
using FileLoader = std::function<bool(const std::string& path, std::string& text)>;
bool read_text_file(const std::string& path, std::string& text);

// Assembles the file at `path` (includes are relative to the including file).
AssembleResult assemble_file(const std::string& path, const AssembleOptions& options,
                             const FileLoader& loader = read_text_file);
// Assembles `text` as if it were the file `name`.
AssembleResult assemble_text(const std::string& name, const std::string& text, const AssembleOptions& options,
                             const FileLoader& loader = read_text_file);

}  // namespace sdasm
