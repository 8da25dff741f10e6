// The lines of a text input: each ends at LF, CR LF or a lone CR (files from
// any system), the last one also at the end of the text.
#pragma once

#include <string_view>
#include <vector>

namespace tools {

std::vector<std::string_view> text_lines(std::string_view text);

}  // namespace tools
