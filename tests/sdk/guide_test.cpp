// docs/programmers-guide.md describes every slot of the function table:
// its table has one row per slot whose number, name, inputs, result and
// waits are the driver's, and every slot has a section of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/file_io.h"
#include "tools/sdk/sdk_files.h"

namespace {

// A failed read is recorded but does not stop the caller, which then works on whatever text came
// back.
std::string guide()
{
    std::string text, error;
    EXPECT_TRUE(tools::read_whole_file(std::string(SOURCE_DIR) + "/docs/programmers-guide.md", text, error)) << error;
    return text;
}

// Strips spaces only, not tabs. A cell of nothing but spaces gives an empty string.
std::string trimmed(const std::string& s)
{
    const size_t begin = s.find_first_not_of(' ');
    const size_t end = s.find_last_not_of(' ');
    return begin == std::string::npos ? "" : s.substr(begin, end - begin + 1);
}

// Accepts cells such as C01Eh and so passes over the heading and ruler rows of a table. The length
// is tested first, which keeps the indexes in range.
bool is_function_number(const std::string& cell)
{
    return cell.size() == 5 && cell.compare(0, 2, "C0") == 0 && cell[4] == 'h' &&
           std::isxdigit(static_cast<unsigned char>(cell[2])) && std::isxdigit(static_cast<unsigned char>(cell[3]));
}

// The table rows of the guide whose first cell is a function number.
std::multimap<std::string, std::vector<std::string>> function_rows(const std::string& text)
{
    // A multimap keeps repeated rows, so that a function listed twice can be noticed by its count.
    std::multimap<std::string, std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 2 || line[0] != '|')
            continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes the first column cell 0. The closing bar adds no cell: "|
        // a | b |" gives just a and b.
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');)
            cells.push_back(trimmed(cell));
        if (!cells.empty() && is_function_number(cells[0]))
            rows.emplace(cells[0], cells);
    }
    return rows;
}

TEST(ProgrammersGuide, TableHasOneRowPerSlotWithTheDriversRegisters)
{
    const auto rows = function_rows(guide());
    // The total together with one row per slot below rules out rows for functions that the table
    // lacks.
    EXPECT_EQ(rows.size(), kFunctionSlotCount);
    for (const FunctionSlot& slot : kFunctionSlots) {
        const std::vector<std::string> expected = sdk::guide_columns(slot);
        ASSERT_EQ(rows.count(expected[0]), 1u) << expected[0] << " " << slot.name;
        std::vector<std::string> cells = rows.find(expected[0])->second;
        // Columns beyond the checked ones are ignored; a row that is too short is padded with
        // empty cells.
        cells.resize(expected.size());
        EXPECT_EQ(cells, expected) << expected[0] << " " << slot.name;
    }
}

TEST(ProgrammersGuide, EverySlotHasASection)
{
    std::string headings;
    std::istringstream lines(guide());
    for (std::string line; std::getline(lines, line);) {
        // The space matters: a heading with four # signs does not count as a section.
        if (line.rfind("### ", 0) == 0)
            headings += line + "\n";
    }
    for (const FunctionSlot& slot : kFunctionSlots) {
        const std::string title = sdk::guide_columns(slot)[0] + " " + slot.name;
        // A heading may carry more text after the number and name, because the title is searched
        // for as a substring.
        EXPECT_NE(headings.find(title), std::string::npos) << "no section for " << title;
    }
}

}  // namespace
