#include "tools/sdk/sdk_files.h"

#include <cctype>
#include <cstdio>

namespace sdk {

namespace {

std::string hex_number(uint16_t number)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", number);
    return text;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The inputs in call order: the pointer (DS:SI or DS:DX), then CX, then DX.
struct Input {
    const char* reg;
    const char* meaning;
};

std::vector<Input> inputs_of(const FunctionSlot& slot)
{
    std::vector<Input> inputs;
    const Input all[] = {{"DS:SI", slot.ds_si}, {"DS:DX", slot.ds_dx}, {"CX", slot.cx}, {"DX", slot.dx}};
    for (const Input& input : all) {
        if (input.meaning != nullptr)
            inputs.push_back(input);
    }
    return inputs;
}

std::string slot_comment(const FunctionSlot& slot)
{
    std::string text = hex_number(slot.number) + "h " + slot.name + ". In: " + inputs_text(slot) +
                       ". Out: " + result_text(slot) + ".";
    if (slot.waits)
        text += " Waits.";
    return text;
}

// ---- C header ------------------------------------------------------------

// A call of the header's sd_call (CX, DX; DS:DX for a file name) or
// sd_call_far (DS:SI, CX, DX), with 0 for a register the slot does not read.
std::string c_function(const FunctionSlot& slot)
{
    std::string parameters;
    std::string far_data;
    std::string cx = "0";
    std::string dx = "0";
    for (const Input& input : inputs_of(slot)) {
        if (!parameters.empty())
            parameters += ", ";
        const std::string name = input.meaning;
        const std::string reg = input.reg;
        if (reg == "DS:SI") {
            parameters += "uint16_t " + name + "_segment, uint16_t " + name + "_offset";
            far_data = name + "_segment, " + name + "_offset, ";
        } else if (reg == "DS:DX") {
            parameters += "const char* " + name;
            dx = "(uint16_t)(uintptr_t)" + name;
        } else {
            parameters += "uint16_t " + name;
            (reg == "CX" ? cx : dx) = name;
        }
    }
    const std::string call = (far_data.empty() ? "sd_call(0x" : "sd_call_far(0x") + hex_number(slot.number) + ", " +
                             far_data + cx + ", " + dx + ")";
    std::string text = "/* " + slot_comment(slot) + " */\n";
    text += "static inline " + std::string(slot.ax != nullptr ? "uint16_t" : "void") + " sd_" + snake_name(slot.name) +
            "(" + (parameters.empty() ? "void" : parameters) + ")\n";
    text += "{\n    " + std::string(slot.ax != nullptr ? "return " : "") + call + ";\n}\n";
    return text;
}

// ---- nasm include ----------------------------------------------------------

std::string nasm_macro(const FunctionSlot& slot)
{
    const std::vector<Input> inputs = inputs_of(slot);
    const std::string name = upper(snake_name(slot.name));
    std::string text = "; " + slot_comment(slot) + "\n";
    text += "SDF_" + name + " equ 0" + hex_number(slot.number) + "h\n";
    text += "%macro SD_" + name + " " + std::to_string(inputs.size()) + "\n";
    int argument = 1;
    for (const Input& input : inputs) {
        const std::string reg = input.reg;
        const std::string target = reg == "DS:SI" ? "si" : reg == "DS:DX" ? "dx" : reg == "CX" ? "cx" : "dx";
        text += "    mov " + target + ", %" + std::to_string(argument++) + "\n";
    }
    text += "    mov ax, SDF_" + name + "\n";
    text += "    int SD_INTERRUPT\n";
    text += "%endmacro\n\n";
    return text;
}

}  // namespace

std::string snake_name(const char* camel_name)
{
    std::string out;
    for (const char* p = camel_name; *p != 0; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isupper(c)) {
            if (!out.empty())
                out += '_';
            out += static_cast<char>(std::tolower(c));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string inputs_text(const FunctionSlot& slot)
{
    std::string text;
    for (const Input& input : inputs_of(slot)) {
        if (!text.empty())
            text += ", ";
        text += std::string(input.reg) + " = " + input.meaning;
    }
    return text.empty() ? "none" : text;
}

std::string result_text(const FunctionSlot& slot)
{
    return slot.ax != nullptr ? std::string("AX = ") + slot.ax : "none";
}

std::vector<std::string> guide_columns(const FunctionSlot& slot)
{
    return {hex_number(slot.number) + "h", slot.name, inputs_text(slot), result_text(slot), slot.waits ? "yes" : "no"};
}

std::string c_functions()
{
    std::string text;
    for (const FunctionSlot& slot : kFunctionSlots)
        text += "\n" + c_function(slot);
    return text + "\n";
}

std::string nasm_macros()
{
    std::string text = "\n";
    for (const FunctionSlot& slot : kFunctionSlots)
        text += nasm_macro(slot);
    return text;
}

const std::vector<KitFile>& kit_files()
{
    static const std::vector<KitFile> files = {
        {"sounddrv.h", "/* ---- Generated by sdtool sdk from the driver's function table: do not edit ---- */\n",
         "/* ---- End of the generated functions ---- */\n", c_functions()},
        {"sounddrv.inc", "; ---- Generated by sdtool sdk from the driver's function table: do not edit ----\n",
         "; ---- End of the generated macros ----\n", nasm_macros()},
    };
    return files;
}

bool with_generated_part(const KitFile& file, const std::string& text, std::string& updated)
{
    const size_t begin = text.find(file.begin_marker);
    if (begin == std::string::npos)
        return false;
    const size_t from = begin + file.begin_marker.size();
    const size_t end = text.find(file.end_marker, from);
    if (end == std::string::npos)
        return false;
    updated = text.substr(0, from) + file.generated + text.substr(end);
    return true;
}

}  // namespace sdk
