#include "tools/asm/operand_rules.h"

#include <cstdio>

namespace sdasm {

ValueRange operand_range(const Operand& operand)
{
    if (operand.kind == OperandKind::position)
        return {0, 0xFFFF};
    if (operand.kind == OperandKind::word_be)
        return {-0x8000, 0xFFFF};
    switch (operand.role) {
    case OperandRole::signed_value:
        return {-128, 255};
    case OperandRole::note:
        return {0, 0x7F};
    case OperandRole::channel:
        return {0, 9};
    case OperandRole::instrument:
        return {0, 31};
    case OperandRole::song:
        return {0, 255};  // 136..254 are refused separately
    default:
        return {0, 255};
    }
}

bool operand_in_range(const Operand& operand, long value)
{
    ValueRange r = operand_range(operand);
    if (value < r.min || value > r.max)
        return false;
    if (operand.role == OperandRole::song)
        return value < kSongCount || value == kNoSong;
    return true;
}

std::string describe_range(const Operand& operand)
{
    if (operand.role == OperandRole::song)
        return "0..135 or 255";
    ValueRange r = operand_range(operand);
    return std::to_string(r.min) + ".." + std::to_string(r.max);
}

namespace {
// Semitone of each letter A..G above C.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};
constexpr const char* kSemitoneName[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// The driver's FNumberTable starts at A#/Bb: semitone 0 of octave nibble n
// sounds Bb of octave n - 1 (0x40 at block 4 is 233.6 Hz, Bb3), so the note
// C of octave n is semitone 2 of octave nibble n.
constexpr int kSemitonesBelowC = 2;
constexpr int kNoteBytes = 8 * 12;  // octave nibbles 0..7, semitones 0..11

// Semitones of the note byte counted from semitone 0 of octave nibble 0.
int table_index(uint8_t note) { return (note >> 4) * 12 + (note & 0x0F); }
}  // namespace

bool looks_like_note_name(const std::string& text)
{
    if (text.size() < 2 || text.size() > 3 || text[0] < 'A' || text[0] > 'G')
        return false;
    size_t i = 1;
    if (text[i] == '#' || text[i] == 'b')
        ++i;
    return i + 1 == text.size() && text[i] >= '0' && text[i] <= '9';
}

std::optional<uint8_t> parse_note_name(const std::string& text)
{
    if (!looks_like_note_name(text))
        return std::nullopt;
    int semitone = kLetterSemitone[text[0] - 'A'];
    if (text[1] == '#')
        ++semitone;
    else if (text[1] == 'b')
        --semitone;
    const int index = (text.back() - '0') * 12 + semitone + kSemitonesBelowC;
    if (index < 0 || index >= kNoteBytes)
        return std::nullopt;
    return static_cast<uint8_t>((index / 12) << 4 | (index % 12));
}

std::optional<std::string> note_name(uint8_t note)
{
    if (note >= 0x80 || (note & 0x0F) >= 12)
        return std::nullopt;
    const int from_c0 = table_index(note) - kSemitonesBelowC;
    if (from_c0 < 0)
        return std::nullopt;
    return std::string(kSemitoneName[from_c0 % 12]) + static_cast<char>('0' + from_c0 / 12);
}

std::string note_out_of_range(const std::string& name)
{
    return "note " + name + " is outside the notes the driver plays, C0..A7";
}

std::string format_operand(const Operand& operand, long value)
{
    char text[16];
    switch (operand.role) {
    case OperandRole::signed_value:
    case OperandRole::step:
        if (operand.kind == OperandKind::word_be)
            std::snprintf(text, sizeof text, "%d", static_cast<int16_t>(value));
        else
            std::snprintf(text, sizeof text, "%d", static_cast<int8_t>(value));
        return text;
    case OperandRole::note:
        if (auto name = note_name(static_cast<uint8_t>(value)))
            return *name;
        std::snprintf(text, sizeof text, "0x%02lX", value);
        return text;
    case OperandRole::reg:
    case OperandRole::mask:
    case OperandRole::wide_mask:
        std::snprintf(text, sizeof text, operand.kind == OperandKind::word_be ? "0x%04lX" : "0x%02lX", value);
        return text;
    case OperandRole::address:
        std::snprintf(text, sizeof text, "0x%04lX", value);
        return text;
    default:
        return std::to_string(value);
    }
}

}  // namespace sdasm
