/*
 * Turns a capture into text and back. The writer appends one line for each register write as it
 * comes, so finish() has nothing left to do. The reader checks each line's form and the order of
 * its index, then scales the index by kTicksPerSample to get a time in ticks.
 */
#include "tools/render/text_log_format.h"

#include <cstdio>
#include <sstream>

#include "tools/common/text_lines.h"

namespace render {

void TextLogWriter::add(const RegisterWrite& w)
{
    // The longest line is 27 characters: 20 digits, two spaces, two hex pairs and the newline.
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%llu %02X %02X\n", static_cast<unsigned long long>(sample_index(w.time)),
                                w.reg, w.value);
    out_.append(line, static_cast<size_t>(n));
}

std::vector<uint8_t> write_text_log(const Capture& capture) { return write_whole_capture<TextLogWriter>(capture); }

namespace {
bool parse_hex_byte(const std::string& s, uint8_t& out)
{
    // The prefix is skipped only when something follows it, so a bare "0x" fails at the 'x'.
    size_t i = (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? 2 : 0;
    if (i == s.size() || s.size() - i > 2)
        return false;
    unsigned v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        v = v * 16 + unsigned(d);
    }
    out = static_cast<uint8_t>(v);
    return true;
}

bool parse_index(const std::string& s, uint64_t& out)
{
    // Fifteen digits stay below 10^15, so the sum below cannot overflow.
    if (s.empty() || s.size() > 15)
        return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + uint64_t(c - '0');
    }
    return true;
}
}  // namespace

bool read_text_log(const std::vector<uint8_t>& bytes, Capture& capture, std::string& error)
{
    capture = Capture{};
    const std::string text(bytes.begin(), bytes.end());
    int number = 0;
    uint64_t last = 0;
    for (const std::string_view line : tools::text_lines(text)) {
        ++number;
        std::istringstream fields{std::string(line)};
        std::string index_text, reg_text, value_text, extra;
        if (!(fields >> index_text) || index_text[0] == '#')
            continue;
        uint64_t index;
        uint8_t reg, value;
        // A fourth field is an error too, so a comment cannot follow a write on its line.
        if (!(fields >> reg_text >> value_text) || (fields >> extra) || !parse_index(index_text, index) ||
            !parse_hex_byte(reg_text, reg) || !parse_hex_byte(value_text, value)) {
            error = "line " + std::to_string(number) + ": expected '<sample index> <register hex> <value hex>'";
            return false;
        }
        // Equal indexes pass: several writes may land before the same sample.
        if (index < last) {
            error = "line " + std::to_string(number) + ": sample index " + std::to_string(index) + " goes back (after " + std::to_string(last) + ")";
            return false;
        }
        last = index;
        capture.writes.push_back({index * kTicksPerSample, reg, value});
    }
    capture.end = last * kTicksPerSample;
    return true;
}

}  // namespace render
