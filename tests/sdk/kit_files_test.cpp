// The game programmer's header and include file in sdk/ are the ones the
// driver's function table gives, and the include file's macros load the
// registers that the table names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/file_io.h"
#include "tools/sdk/sdk_files.h"

namespace {

// The path is relative to the source tree. A failed read is reported here, and the caller still
// gets a string.
std::string read_source(const std::string& relative)
{
    std::string text, error;
    EXPECT_TRUE(tools::read_whole_file(std::string(SOURCE_DIR) + "/" + relative, text, error)) << error;
    return text;
}

TEST(KitFiles, AreTheOnesTheFunctionTableGives)
{
    for (const sdk::KitFile& file : sdk::kit_files()) {
        const std::string text = read_source("sdk/" + file.name);
        std::string updated;
        // The generated part is put into the text on disk and the result compared with that text,
        // so the parts outside the marker lines cannot cause a difference.
        ASSERT_TRUE(sdk::with_generated_part(file, text, updated)) << "sdk/" << file.name << ": no marker lines";
        // A plain comparison keeps a mismatch from printing both files in full.
        EXPECT_TRUE(updated == text) << "sdk/" << file.name << " is out of date: sdtool sdk --out sdk";
    }
}

TEST(KitFiles, PassesPointersAsTheDriverTakesThem)
{
    // Relies on the C header being the first of the kit files.
    const std::string header = sdk::kit_files()[0].generated;
    EXPECT_NE(header.find("static inline uint16_t sd_get_channel_ticks(uint16_t channel)\n"), std::string::npos);
    EXPECT_NE(header.find("static inline void sd_play_sample(uint16_t data_segment, uint16_t data_offset, "
                          "uint16_t length, uint16_t divisor)\n"),
              std::string::npos);
    EXPECT_NE(header.find("static inline void sd_load_sample(const char* file_name)\n"), std::string::npos);
}

// mov r16, imm16 is B8+r: AX 0, CX 1, DX 2, SI 6.
void mov_immediate(std::vector<uint8_t>& code, uint8_t reg, uint16_t value)
{
    code.push_back(static_cast<uint8_t>(0xB8 + reg));
    // The immediate goes low byte first: SI with 1001h becomes BE 01 10.
    code.push_back(static_cast<uint8_t>(value));
    code.push_back(static_cast<uint8_t>(value >> 8));
}

TEST(KitFiles, EveryMacroLoadsItsRegistersAndCallsItsFunction)
{
    if (std::string(NASM_PATH).empty() || !std::filesystem::exists(NASM_PATH))
        GTEST_SKIP() << "no nasm";
    const auto dir = std::filesystem::temp_directory_path() / ("sdk_macros_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string program = "bits 16\n%include \"" + std::string(SOURCE_DIR) + "/sdk/sounddrv.inc\"\n";
    std::vector<uint8_t> expected;
    // Each argument in the whole program gets a new value, the first being 1001h, so swapped
    // registers or arguments show up in the bytes.
    uint16_t argument = 0x1000;
    for (const FunctionSlot& slot : kFunctionSlots) {
        std::string name = sdk::snake_name(slot.name);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string call = "SD_" + name;
        // The macro's arguments in the header's order: pointer, CX, DX.
        const struct {
            const char* meaning;
            uint8_t reg;
        } inputs[] = {{slot.ds_si, 6}, {slot.ds_dx, 2}, {slot.cx, 1}, {slot.dx, 2}};
        bool first = true;
        for (const auto& input : inputs) {
            // A null entry means the function does not take that register, so it gets neither an
            // argument nor an instruction.
            if (input.meaning == nullptr)
                continue;
            // A slot with SI, CX and DX as inputs would start with "4097, 4098, 4099". For a
            // pointer only the offset is passed; the expected code has no load of DS.
            call += (first ? " " : ", ") + std::to_string(++argument);
            first = false;
            mov_immediate(expected, input.reg, argument);
        }
        program += call + "\n";
        // AX is loaded last with the function number, then CD 33 is int 33h.
        mov_immediate(expected, 0, slot.number);
        expected.insert(expected.end(), {0xCD, 0x33});
    }
    const auto source = dir / "macros.asm";
    const auto binary = dir / "macros.bin";
    std::string error;
    ASSERT_TRUE(tools::write_file_atomically(source.string(), program, error)) << error;
    // The flat binary format has no header, so the output is just the macros' instructions in
    // table order.
    const std::string command = std::string(NASM_PATH) + " -f bin -o " + binary.string() + " " + source.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << program;
    std::vector<uint8_t> code;
    ASSERT_TRUE(tools::read_whole_file(binary.string(), code, error)) << error;
    std::filesystem::remove_all(dir);
    // Comparing the whole output also catches an extra instruction in any macro.
    EXPECT_EQ(code, expected);
}

}  // namespace
