/*
 * Reads a game script line by line into a list of timed commands, or stops at the first mistake
 * with its line, column and message. parse_game_script feeds each line to one Parser, which strips
 * the comment, splits the rest into tokens and hands it to the method for its verb. That method
 * fills a GameCommand and appends it only when everything in it has been accepted. The parser
 * carries the last time and whether 'until' was seen from line to line, so lines must arrive in
 * order, and finish() must come after the last one to settle the end time.
 */
#include "tools/script/game_script.h"

#include <cctype>
#include <iterator>

#include "tools/common/file_io.h"
#include "tools/common/text_lines.h"

namespace host {
namespace {

struct Token {
    std::string text;
    int column;  // 1-based
};

// Splits at spaces and tabs and keeps where each token began, for error messages: "at 1.5 exec"
// gives columns 1, 4 and 8.
std::vector<Token> tokens_of(const std::string& line, size_t from = 0)
{
    std::vector<Token> out;
    size_t i = from;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        out.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return out;
}

std::string lower(std::string s)
{
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
    // byte above 7Fh can be.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Seconds with up to nine decimals, exactly to master-clock ticks.
bool parse_time(const std::string& s, SimTime& t)
{
    // Without a dot, find returns npos and substr(0, npos) is the whole text, so "5" works as well
    // as "5.0".
    const size_t dot = s.find('.');
    const std::string whole = s.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    // Refuses ".5" and "5." alike. Nine digits on each side also bound the products below to a
    // thousand million times kMasterHz.
    if (whole.empty() || whole.size() > 9 || frac.size() > 9 || (dot != std::string::npos && frac.empty()))
        return false;
    for (char c : whole + frac) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    // The fraction is kept as f / scale in integers and rounded to the nearest tick by adding half
    // the scale. "1.5" has f = 5 and scale = 10, so it adds (5 * kMasterHz + 5) / 10 to one whole
    // second.
    uint64_t scale = 1, f = 0;
    for (char c : frac) {
        f = f * 10 + static_cast<uint64_t>(c - '0');
        scale *= 10;
    }
    t = std::stoull(whole) * kMasterHz + (f * kMasterHz + scale / 2) / scale;
    return true;
}

bool parse_hex(const std::string& s, uint16_t& v)
{
    // One to four digits cannot exceed FFFFh, so the cast below loses nothing. On failure v is
    // left as it was.
    if (s.empty() || s.size() > 4)
        return false;
    uint32_t x = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        x = x * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    v = static_cast<uint16_t>(x);
    return true;
}

// Removes one 0x prefix or h suffix and tells whether there was one. The size tests leave at least
// one character, so a lone "h" or "0x" stays and is refused later; "0x1Fh" loses just its prefix
// and fails as hexadecimal.
bool strip_hex_marks(std::string& s)
{
    if (s.size() > 2 && (s.compare(0, 2, "0x") == 0 || s.compare(0, 2, "0X") == 0)) {
        s = s.substr(2);
        return true;
    }
    if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H')) {
        s.pop_back();
        return true;
    }
    return false;
}

// A function number is hexadecimal with or without a mark, so the result of the strip is not
// needed: "33" means 33h.
bool parse_function(std::string s, uint16_t& v)
{
    strip_hex_marks(s);
    return parse_hex(s, v);
}

bool parse_number(std::string s, uint16_t& v)
{
    // Here the mark decides the base: "10" is ten, "10h" is sixteen, and "C0" without a mark is
    // refused.
    if (strip_hex_marks(s))
        return parse_hex(s, v);
    if (s.empty() || s.size() > 5)
        return false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    const unsigned long x = std::stoul(s);
    // Five digits reach 99999, so the length test alone does not keep the value within 16 bits.
    if (x > 0xFFFF)
        return false;
    v = static_cast<uint16_t>(x);
    return true;
}

bool valid_83(const std::string& name)
{
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // The split is at the first dot, so a second one ends up in ext and is refused: "A.B.C" gives
    // ext "B.C".
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
        return false;
    for (unsigned char c : base + ext) {
        if (c < 0x21 || c > 0x7E || std::string("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) != std::string::npos)
            return false;
    }
    return true;
}

// Each command method follows one contract: it returns true after appending its command, or false
// through fail(), which has then filled the error. The script and the error belong to the caller
// and must outlive the parser.
class Parser {
public:
    Parser(const std::string& base, GameScript& script, ScriptError& error) : base_(base), script_(script), error_(error) {}

    bool line(const std::string& raw, int number)
    {
        line_ = number;
        std::string text = raw;
        // A # starts a comment wherever it stands, even inside a file name.
        if (const size_t hash = text.find('#'); hash != std::string::npos)
            text.resize(hash);
        // Besides blanks this drops the carriage return of a CRLF file. It has to happen before
        // end_of() is used, which puts a missing token's column right after the remaining text.
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.pop_back();
        const std::vector<Token> t = tokens_of(text);
        // Blank and comment lines are accepted before the test for 'until', so they may still
        // follow it.
        if (t.empty())
            return true;
        if (ended_)
            return fail(t[0], "nothing may follow 'until'");
        const std::string verb = lower(t[0].text);
        if (verb == "until") {
            if (t.size() != 2)
                return fail(t.size() < 2 ? end_of(text) : t[2], "'until' takes one time");
            SimTime at = 0;
            if (!time(t[1], at))
                return false;
            script_.end = at;
            ended_ = true;
            return true;
        }
        if (verb != "at")
            return fail(t[0], "expected 'at' or 'until'");
        if (t.size() < 3)
            return fail(end_of(text), "expected a time and a command");
        GameCommand c{};
        c.line = number;
        if (!time(t[1], c.at))
            return false;
        const std::string what = lower(t[2].text);
        // Caught ahead of the command names, so that a forgotten 'exec' gets a message of its own.
        if (what.compare(0, 8, "sounddrv") == 0)
            return fail(t[2], "expected 'exec' before the program name");
        if (what == "exec")
            return exec(text, t, c);
        if (what == "int33")
            return int33(t, c);
        if (what == "card")
            return card(text, t, c);
        if (what == "show")
            return show(text, t, c);
        if (what == "poke")
            return poke(text, t, c);
        if (what == "load")
            return load(text, t, c);
        return fail(t[2], "unknown command '" + t[2].text + "' (exec, int33, card, show, poke, load)");
    }

    void finish()
    {
        // Without 'until' the run ends at the time of the last command, or at 0 for an empty
        // script.
        if (!ended_)
            script_.end = last_;
    }

private:
    Token end_of(const std::string& text) const { return {"", static_cast<int>(text.size()) + 1}; }

    bool fail(const Token& at, const std::string& message)
    {
        error_ = {line_, at.column, message};
        return false;
    }

    bool time(const Token& tok, SimTime& at)
    {
        if (!parse_time(tok.text, at))
            return fail(tok, "bad time '" + tok.text + "' (seconds, e.g. 0 or 1.5)");
        // Equal times pass, so several commands may share a moment and run in the order written.
        // 'until' goes through the same test and cannot lie before the last command.
        if (at < last_)
            return fail(tok, "time goes back (the commands must be in time order)");
        if (at > kLongestScript)
            return fail(tok, "a script lasts at most a day (86400 s), not " + tok.text + " s");
        last_ = at;
        return true;
    }

    bool exec(const std::string& text, const std::vector<Token>& t, GameCommand& c)
    {
        const std::string name = t.size() < 4 ? "" : lower(t[3].text);
        // The name may be followed directly by a slash: "sounddrv/x" is the program with the tail
        // "/x", while "sounddrvx" is refused. This test also stops a missing name, so t[3] exists
        // below.
        if (name.compare(0, 8, "sounddrv") != 0 || (name.size() > 8 && name[8] != '/'))
            return fail(t.size() < 4 ? end_of(text) : t[3], "only 'sounddrv' can be started");
        const size_t name_at = static_cast<size_t>(t[3].column - 1);
        c.kind = GameCommand::Kind::exec;
        // The tail is cut from the line and not joined from tokens, because its blanks and letter
        // case must reach the program unchanged: "sounddrv  /A" gives "  /A".
        c.tail = text.substr(name_at + 8);
        // DOS keeps the tail in 128 bytes of the PSP, of which the length byte and the closing
        // carriage return take two.
        if (c.tail.size() > 126)
            return fail({"", t[3].column + 8}, "command tail longer than 126 characters");
        script_.commands.push_back(std::move(c));
        return true;
    }

    bool card(const std::string& text, const std::vector<Token>& t, GameCommand& c)
    {
        if (t.size() != 4)
            return fail(t.size() < 4 ? end_of(text) : t[4], "expected 'card absent' or 'card present'");
        const std::string state = lower(t[3].text);
        if (state != "absent" && state != "present")
            return fail(t[3], "expected 'absent' or 'present'");
        c.kind = GameCommand::Kind::card;
        c.card_present = state == "present";
        script_.commands.push_back(std::move(c));
        return true;
    }

    bool show(const std::string& text, const std::vector<Token>& t, GameCommand& c)
    {
        if (t.size() != 4 || lower(t[3].text) != "memory")
            return fail(t.size() == 3 ? end_of(text) : t[3], "expected 'show memory'");
        c.kind = GameCommand::Kind::show_memory;
        script_.commands.push_back(std::move(c));
        return true;
    }

    // The position of a poke or a load, and room in the data space for
    // `size` bytes from it.
    bool position(const Token& tok, GameCommand& c)
    {
        if (!parse_number(tok.text, c.position))
            return fail(tok, "bad position '" + tok.text + "' (0..65535, or hexadecimal with 0x or h)");
        return true;
    }

    bool fits(const Token& at, const GameCommand& c)
    {
        // The sum is formed in size_t, so it does not wrap at 16 bits. One byte at position 65535
        // just fits; two do not.
        if (c.position + c.data.size() > 0x10000)
            return fail(at, std::to_string(c.data.size()) + " bytes from position " + std::to_string(c.position) +
                                " pass the end of the data space");
        return true;
    }

    bool poke(const std::string& text, const std::vector<Token>& t, GameCommand& c)
    {
        if (t.size() < 5)
            return fail(end_of(text), "expected a position and bytes");
        c.kind = GameCommand::Kind::poke;
        if (!position(t[3], c))
            return false;
        for (size_t i = 4; i < t.size(); ++i) {
            const std::string& hex = t[i].text;
            // Digits are taken in pairs within a token, so "0102" and "01 02" are the same two
            // bytes, while "012" fails because its last digit has no partner.
            for (size_t k = 0; k < hex.size(); k += 2) {
                uint16_t byte = 0;
                if (k + 1 >= hex.size() || !parse_hex(hex.substr(k, 2), byte))
                    return fail(t[i], "bad bytes '" + hex + "' (pairs of hexadecimal digits)");
                c.data.push_back(static_cast<uint8_t>(byte));
            }
        }
        if (!fits(t[3], c))
            return false;
        script_.commands.push_back(std::move(c));
        return true;
    }

    bool load(const std::string& text, const std::vector<Token>& t, GameCommand& c)
    {
        if (t.size() != 5)
            return fail(t.size() < 5 ? end_of(text) : t[5], "expected a position and one file");
        // A load becomes a poke whose bytes come from a file, read now, so the run needs no
        // separate command for it.
        c.kind = GameCommand::Kind::poke;
        if (!position(t[3], c))
            return false;
        std::string read_error;
        if (!tools::read_whole_file(host_path(t[4].text), c.data, read_error))
            return fail(t[4], read_error);
        if (!fits(t[3], c))
            return false;
        script_.commands.push_back(std::move(c));
        return true;
    }

    bool int33(const std::vector<Token>& t, GameCommand& c)
    {
        c.kind = GameCommand::Kind::int33;
        // "int33" is five characters long, so the column points just past it, where the number was
        // expected.
        if (t.size() < 4)
            return fail({"", t[2].column + 5}, "expected the function number in AX");
        if (!parse_function(t[3].text, c.ax))
            return fail(t[3], "bad function number '" + t[3].text + "' (hexadecimal, e.g. C002)");
        for (size_t i = 4; i < t.size(); ++i) {
            const size_t eq = t[i].text.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == t[i].text.size())
                return fail(t[i], "expected NAME=VALUE");
            const std::string key = lower(t[i].text.substr(0, eq));
            const std::string value = t[i].text.substr(eq + 1);
            // The value's own column, for errors about it: in "cx=5" at column 12 the equals sign
            // has index 2, so the value is at 15.
            const Token value_tok{value, t[i].column + static_cast<int>(eq) + 1};
            // The two pointers let the three registers share the checks for duplicates and bad
            // numbers; reg stays null for file, data and unknown names.
            bool* seen = nullptr;
            uint16_t* reg = nullptr;
            if (key == "cx")
                seen = &c.has_cx, reg = &c.cx;
            else if (key == "dx")
                seen = &c.has_dx, reg = &c.dx;
            else if (key == "si")
                seen = &c.has_si, reg = &c.si;
            if (reg) {
                if (*seen)
                    return fail(t[i], key + " given twice");
                if (!parse_number(value, *reg))
                    return fail(value_tok, "bad number '" + value + "' (0..65535, or hexadecimal with 0x or h)");
                *seen = true;
            } else if (key == "file") {
                if (!c.file_name.empty())
                    return fail(t[i], "file given twice");
                if (!file(value, value_tok, c))
                    return false;
            } else if (key == "data") {
                if (c.has_data)
                    return fail(t[i], "data given twice");
                if (!data(value, value_tok, c))
                    return false;
            } else {
                return fail(t[i], "unknown register or item '" + key + "' (cx, dx, si, file, data)");
            }
        }
        // CX defaults to the number of data bytes. This waits until all items are read, so that an
        // explicit cx= wins whether it stands before or after data=.
        if (c.has_data && !c.has_cx) {
            c.cx = static_cast<uint16_t>(c.data.size());
            c.has_cx = true;
        }
        script_.commands.push_back(std::move(c));
        return true;
    }

    std::string host_path(const std::string& p) const
    {
        // Relative names are taken from the base directory; absolute ones, or any when no base is
        // given, stay as written.
        return p.empty() || p[0] == '/' || base_.empty() ? p : base_ + "/" + p;
    }

    bool file(const std::string& value, const Token& at, GameCommand& c)
    {
        const std::string path = host_path(value);
        const size_t slash = path.rfind('/');
        // The directory and the name are kept apart because the directory becomes the root of a
        // DOS drive. "x/A.BIN" gives "x", "/A.BIN" gives "/" and a bare name gives ".".
        c.file_dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
        c.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!valid_83(c.file_name))
            return fail(at, "'" + c.file_name + "' is not a DOS 8.3 file name");
        return true;
    }

    bool data(const std::string& value, const Token& at, GameCommand& c)
    {
        std::string read_error;
        if (!tools::read_whole_file(host_path(value), c.data, read_error))
            return fail(at, read_error);
        // FF00h is where the run puts a file name by default, so data at offset 0 ends below it.
        // The limit also lets the size fit in CX.
        if (c.data.size() > 0xFF00)
            return fail(at, "'" + value + "' is longer than 65,280 bytes");
        c.has_data = true;
        return true;
    }

    std::string base_;
    GameScript& script_;
    ScriptError& error_;
    int line_ = 0;
    SimTime last_ = 0;
    bool ended_ = false;
};

}  // namespace

bool parse_game_script(std::istream& in, const std::string& base_dir, GameScript& script, ScriptError& error)
{
    // Cleared first, so nothing from an earlier parse remains. After a failure the script holds
    // the commands accepted before the bad line and its end may not be set, so it is complete only
    // when the result is true.
    script = GameScript{};
    Parser parser(base_dir, script, error);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    int number = 0;
    for (const std::string_view line : tools::text_lines(text)) {
        // The number goes up for every line, blank ones too, so errors name the line as an editor
        // counts it.
        if (!parser.line(std::string(line), ++number))
            return false;
    }
    parser.finish();
    return true;
}

}  // namespace host
