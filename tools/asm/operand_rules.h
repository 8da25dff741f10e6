// What the Sequence text accepts and prints for each operand role, shared by
// the assembler and the disassembler so that every listing the disassembler
// writes is one the assembler takes back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/common/command_info.h"

namespace sdasm {

// The values an operand of this role may take in source text. Signed roles
// accept -128..255 (stored modulo 256); 16-bit roles -32768..65535.
struct ValueRange {
    long min;
    long max;
};
ValueRange operand_range(const Operand& operand);
bool operand_in_range(const Operand& operand, long value);
// "0..9", "-128..255", "0..135 or 255" for messages.
std::string describe_range(const Operand& operand);

// Song numbers: the SongTable has 136 entries.
constexpr long kSongCount = 136;
constexpr uint8_t kNoSong = 0xFF;  // START_SEQUENCE 255 starts nothing

// Note names: letter A..G, optional '#' or 'b', octave digit: "C4", "F#3",
// "Bb2". A name is the pitch the driver plays for it, with A4 = 440 Hz in
// equal temperament (the driver's FNumberTable makes every note 4 to 8 cents
// sharp). The table starts at Bb, so C4 is note byte 0x42, A4 is 0x4B and
// A#4 0x50; "Cb4" is B3 and "B#3" is C4. The driver plays C0 (0x02) to A7
// (0x7B); the bytes 0x00 and 0x01 below C0 have no name. Returns nothing when
// the text is no note name or lies outside that range.
bool looks_like_note_name(const std::string& text);
std::optional<uint8_t> parse_note_name(const std::string& text);
// The name of a note byte whose semitone nibble is 0..11 ("C#4"); nothing
// for bytes 0x80.., 0x00 and 0x01 and semitone nibbles 12..15.
std::optional<std::string> note_name(uint8_t note);
// "note A#7 is outside ..." for names parse_note_name refuses.
std::string note_out_of_range(const std::string& name);

// An operand value as the disassembler prints it for its role.
std::string format_operand(const Operand& operand, long value);

}  // namespace sdasm
