/*
 * Splits a text into lines without their ends, as views into the caller's text, which must outlive
 * them.
 */
#include "tools/common/text_lines.h"

namespace tools {

std::vector<std::string_view> text_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        lines.push_back(text.substr(start, end - start));
        // CR LF is one end: a, CR, LF, b gives two lines, not three.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

}  // namespace tools
