// Numbers typed on a command line or in a text input: decimal, or
// hexadecimal after 0x. A leading zero is still decimal ("010" is ten, never
// octal); no sign, no spaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tools {

// The value of `text`, or nothing when it is not a number or exceeds `max`.
std::optional<uint32_t> parse_number(const std::string& text, uint32_t max);

}  // namespace tools
