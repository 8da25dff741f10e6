// The game programmer's kit, made from the driver's one description of its
// int 33h functions (driver/services/function_slots.h): the functions of
// the C/C++ header sdk/sounddrv.h, the macros of the nasm include file
// sdk/sounddrv.inc, and the columns of the function table in
// docs/programmers-guide.md.
#pragma once

#include <string>
#include <vector>

#include "driver/services/function_slots.h"

namespace sdk {

// "QueueSongAndWaitStart" -> "queue_song_and_wait_start".
std::string snake_name(const char* camel_name);

// The inputs as "DS:SI = data, CX = length, DX = divisor", or "none".
std::string inputs_text(const FunctionSlot& slot);
// The result as "AX = channel", or "none".
std::string result_text(const FunctionSlot& slot);

// The function table's first columns for one slot, as the guide holds
// them: "C004h", "PlaySample", inputs, result, "yes" or "no" (waits).
std::vector<std::string> guide_columns(const FunctionSlot& slot);

// The kit's files. Each is written by hand but for the part between its
// two marker lines, which the function table gives: one function (or
// macro) per slot.
struct KitFile {
    std::string name;
    std::string begin_marker;
    std::string end_marker;
    std::string generated;
};
const std::vector<KitFile>& kit_files();

// `text` with its generated part replaced by the current one; false when a
// marker line is missing.
bool with_generated_part(const KitFile& file, const std::string& text, std::string& updated);

}  // namespace sdk
