/*
 * Assembles a line-based music source into a byte image in two passes. The first pass splits lines
 * into tokens, runs directives, and turns events, headers and data into Items made of Fields, each
 * Item getting its offset at once; patterns are kept as text and fed back through the same line
 * path when played. Expressions that name something not yet known wait for the second pass,
 * `finish`, which checks the size, resolves labels to addresses, tests ranges and writes the
 * bytes. Errors collect in one list while assembly goes on, and an image comes out only if that
 * list stays empty. Constants, scope, velocity mode and the pending rest follow the order in which
 * lines run, so the order of calls in the handlers matters.
 */
#include "tools/asm/assembler.h"

#include <array>
#include <cctype>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "driver/engine/opcodes.h"
#include "tools/asm/bank_layout.h"
#include "tools/asm/expression.h"
#include "tools/asm/operand_rules.h"
#include "tools/common/command_info.h"
#include "tools/common/file_io.h"
#include "tools/common/text_lines.h"

namespace sdasm {

std::string Diagnostic::text() const
{
    return where.file + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " + message;
}

// The reader's own error text is dropped: callers learn only that the read failed and word the
// message themselves.
bool read_text_file(const std::string& path, std::string& text)
{
    std::string error;
    return tools::read_whole_file(path, text, error);
}

namespace {

// One word of a source line. `column` counts from 1; for a quoted string `text` has lost its
// quotes, and `quoted` keeps it from being taken as a label or an event.
struct Token {
    std::string text;
    int column;
    bool quoted = false;
};

// One value the second pass writes: an expression (or a fixed value), its
// width and byte order, and the rule its value must meet.
struct Field {
    std::string expr;       // empty: `value` is fixed
    long value = 0;
    bool resolved = false;  // the expression was evaluated in the first pass
    SourceLocation where;
    uint8_t width = 1;      // 1 or 2 bytes
    bool big_endian = false;
    Operand rule{OperandKind::byte, OperandRole::value};
    std::string what;       // "operand 2 of SLIDE", for messages
};

// The bytes of one event, header or data line, which stay together in the image. `scope` records
// the sequence the line belongs to, so that the second pass can find the right local labels for
// its expressions.
struct Item {
    SourceLocation where;
    int scope = 0;
    uint32_t offset = 0;  // from the start of the Sequence area
    std::vector<Field> fields;
    uint32_t size() const
    {
        // Widths are fixed when a field is made, even if its value is still unknown. That is what
        // lets the first pass lay out offsets before labels are resolved.
        uint32_t n = 0;
        for (const auto& f : fields)
            n += f.width;
        return n;
    }
};

// `offset` counts from the start of the Sequence area, as in Item; `where` serves the message
// about a duplicate.
struct LabelDef {
    uint32_t offset;
    SourceLocation where;
};

// Keeps the trailing slash, so the result can be put straight in front of a relative name:
// "songs/main.txt" gives "songs/", and "main.txt" gives an empty string.
std::string directory_of(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A leading '.' is accepted because it marks a local label. Callers that want no local names, such
// as the constant and pattern directives, test for the dot themselves.
bool is_identifier(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_' || s[0] == '.'))
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'))
            return false;
    return true;
}

// Name to opcode, built from the command table on the first call. It stops at 0x7F because an
// event is written as 0x80 | opcode, which leaves seven bits for the opcode; opcodes without a
// name are left out.
const std::map<std::string, uint8_t>& mnemonics()
{
    static const std::map<std::string, uint8_t> table = [] {
        std::map<std::string, uint8_t> m;
        for (int opcode = 0; opcode < 0x80; ++opcode)
            if (const char* name = command_info(static_cast<uint8_t>(opcode)).name)
                m[name] = static_cast<uint8_t>(opcode);
        return m;
    }();
    return table;
}

// Words that start an event and so cannot name a constant, label or pattern.
bool reserved(const std::string& name)
{
    return looks_like_note_name(name) || mnemonics().count(name) || name == "r";
}

// Operands are packed at the front of the table row, so the first `none` ends the count; the bound
// of 9 stops the scan on a row that has no `none`.
int operand_count(const CommandInfo& info)
{
    int n = 0;
    while (n < 9 && info.operands[n].kind != OperandKind::none)
        ++n;
    return n;
}

// State for assembling one main text. `run` moves the errors and the image out at the end, so an
// object serves a single run.
class Assembler {
public:
    // Options and loader are held by reference and must outlive this object.
    Assembler(const AssembleOptions& options, const FileLoader& loader) : options_(options), loader_(loader)
    {
        base_ = options.base;
    }

    // The flush after the last line writes the rest still owed to a final note in release mode; it
    // must come before `finish`, which takes the total size from `offset_`. On errors the image in
    // the result stays as constructed.
    AssembleResult run(const std::string& name, const std::string& text)
    {
        main_file_ = name;
        assemble_lines(name, text, 0);
        flush_release();
        finish();
        AssembleResult result;
        result.errors = std::move(errors_);
        if (result.errors.empty()) {
            image_.timbres = timbres_;
            result.image = std::move(image_);
        }
        return result;
    }

private:
    const AssembleOptions& options_;
    const FileLoader& loader_;
    std::string main_file_;
    std::vector<Diagnostic> errors_;
    Image image_;

    // Address of the image's first byte. It starts from the options, and `org` may replace it
    // until content begins.
    uint16_t base_;
    bool content_started_ = false;
    // Set by a `song` or `instrument` line. It puts the tables in front of the sequences and makes
    // a full set of instruments compulsory.
    bool bank_ = false;
    std::vector<Item> items_;
    // Offset at which the next item goes, from the start of the Sequence area.
    uint32_t offset_ = 0;
    // Raised by each accepted song or sequence header. Code before the first header has scope 0.
    int scope_ = 0;
    bool release_ = false;
    // A note written in release mode still owes a rest. The next event decides: a REST takes its
    // place, other events cause it to be written first.
    bool pending_release_ = false;
    SourceLocation pending_where_;
    // Whether notes carry a velocity byte at this point of the source; it changes how many
    // operands a note takes.
    bool velocity_ = false;

    // A pattern line as raw text with the place it was written, so that an error during a replay
    // points into the pattern and not at the `play` line.
    struct PatternLine {
        std::string file;
        int line;
        std::string text;
    };
    std::map<std::string, std::vector<PatternLine>> patterns_;
    std::set<std::string> playing_;  // patterns being replayed, innermost last
    static constexpr long kMaxReplayedLines = 1000000;
    long replayed_lines_ = 0;
    bool replay_exhausted_ = false;
    std::set<std::string> including_;  // the files being included, outermost first
    // Depth does not bound includes either: if each file includes the next one twice, the
    // sixteenth level alone loads 2^16 = 65536 files. Hence a cap on the files and on their total
    // text, 4 << 20 = 4194304 bytes.
    static constexpr long kMaxIncludedFiles = 4096;
    static constexpr size_t kMaxIncludedBytes = 4u << 20;
    long included_files_ = 0;
    size_t included_bytes_ = 0;
    bool includes_exhausted_ = false;
    bool capturing_ = false;
    std::string capture_name_;
    // Where the open pattern was named, for the message when its 'end' does not come.
    SourceLocation capture_where_;

    std::map<std::string, long> constants_;
    std::map<std::string, LabelDef> labels_;  // local ones as "<scope>.name"
    std::map<std::string, std::array<uint8_t, 11>> timbres_;
    // An empty optional means the number has not been defined yet, which tells it apart from an
    // instrument whose bytes are all 0.
    std::array<std::optional<std::array<uint8_t, 11>>, kInstrumentCount> instruments_;
    // A song as read in the first pass; `finish` turns `offset` into the position stored in
    // `entry`.
    struct SongDef {
        SongEntry entry;
        uint32_t offset;
        SourceLocation where;
    };
    std::vector<SongDef> songs_;
    std::set<int> song_numbers_;

    // Messages past the first 100 are dropped. The list is then still not empty, so a dropped
    // error cannot let an image through.
    void error(const SourceLocation& where, const std::string& message)
    {
        if (errors_.size() < 100)
            errors_.push_back({where, message});
    }

    // ---- lines and tokens ----

    void assemble_lines(const std::string& file, const std::string& text, int depth)
    {
        int number = 0;
        // Lines are numbered from 1 in each file, as messages show them.
        for (const std::string_view line : tools::text_lines(text))
            assemble_line(file, ++number, std::string(line), depth);
        // A pattern must end in the file that began it. Closing it here keeps the including file's
        // following lines from being swallowed as pattern text.
        if (capturing_) {
            error(capture_where_, "pattern '" + capture_name_ + "' has no 'end'");
            capturing_ = false;
        }
    }

    // Runs one line, whether it comes from a file or from a pattern being played. While a pattern
    // is being captured, its lines are split only to spot 'end' and 'pattern' and are then stored
    // unread, so mistakes in their events show up when the pattern plays.
    void assemble_line(const std::string& file, int number, const std::string& line, int depth)
    {
        std::vector<Token> tokens;
        if (!tokenize(file, number, line, tokens) || tokens.empty())
            return;
        if (capturing_) {
            if (tokens.size() == 1 && tokens[0].text == "end")
                capturing_ = false;
            else if (tokens[0].text == "pattern")
                error(at(file, number, tokens[0]), "patterns cannot be defined inside a pattern");
            else
                patterns_[capture_name_].push_back({file, number, line});
            return;
        }
        statement_line(file, number, tokens, depth);
    }

    // Splits at white space and drops comments. False means an unterminated string, already
    // reported, and the caller skips the line.
    bool tokenize(const std::string& file, int line, const std::string& text, std::vector<Token>& tokens)
    {
        size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            // This test runs only where a token could start, so "//" inside a word stays part of
            // it, while ';' also ends a word in the loop below: "C4;x" gives "C4", but "a//b" is
            // one token.
            if (c == ';' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/'))
                break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            if (c == '"') {
                size_t end = text.find('"', i + 1);
                if (end == std::string::npos) {
                    error({file, line, static_cast<int>(i) + 1}, "unterminated string");
                    return false;
                }
                tokens.push_back({text.substr(i + 1, end - i - 1), static_cast<int>(i) + 1, true});
                i = end + 1;
                continue;
            }
            size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ';')
                ++i;
            tokens.push_back({text.substr(start, i - start), static_cast<int>(start) + 1});
        }
        return true;
    }

    SourceLocation at(const std::string& file, int line, const Token& t) { return {file, line, t.column}; }

    // A line is labels, then either one directive or a run of events with labels between them. A
    // directive takes the whole rest of the line, so its word is recognised only before the first
    // event; later on it reaches `event` and is an unknown mnemonic.
    void statement_line(const std::string& file, int line, std::vector<Token>& tokens, int depth)
    {
        size_t i = 0;
        // Labels: "name:" anywhere an event could start.
        auto take_labels = [&] {
            // The size test leaves a lone ':' to the code below, since it would give an empty
            // name.
            while (i < tokens.size() && tokens[i].text.size() > 1 && tokens[i].text.back() == ':' && !tokens[i].quoted) {
                define_label(tokens[i].text.substr(0, tokens[i].text.size() - 1), at(file, line, tokens[i]));
                ++i;
            }
        };
        take_labels();
        if (i >= tokens.size())
            return;
        if (directive(file, line, tokens, i, depth))
            return;
        while (i < tokens.size()) {
            take_labels();
            if (i >= tokens.size())
                break;
            event(file, line, tokens, i);
        }
    }

    // ---- directives ----

    std::optional<long> constant_value(const Token& t, const SourceLocation& where)
    {
        // Evaluates a value that the first pass needs at once, such as a channel or a repeat
        // count. Only constants defined so far can be used; a label has no address yet and is
        // reported as an error.
        std::string message;
        auto lookup = [&](const std::string& name) -> std::optional<long> {
            auto it = constants_.find(name);
            if (it == constants_.end())
                return std::nullopt;
            return it->second;
        };
        auto v = evaluate_expression(t.text, lookup, message, "constant");
        if (!v)
            error(where, message);
        return v;
    }

    // `count` includes the directive's own word, so `org POSITION` asks for 2. Surplus operands
    // are reported at the first extra token, missing ones at the directive.
    bool need(const std::string& file, int line, const std::vector<Token>& tokens, size_t count,
              const std::string& usage)
    {
        if (tokens.size() == count)
            return true;
        const Token& t = tokens.size() > count ? tokens[count] : tokens[0];
        error(at(file, line, t), (tokens.size() > count ? "too many operands: " : "missing operands: ") + usage);
        return false;
    }

    // One line that starts with a directive's word: `rest` from that word on.
    using DirectiveHandler = void (Assembler::*)(const std::string& file, int line, const std::vector<Token>& rest,
                                                  int depth);
    struct DirectiveEntry {
        const char* word;
        DirectiveHandler handler;
    };

    // Leaves `i` alone: a true result means the rest of the line is used up, and the caller
    // returns.
    bool directive(const std::string& file, int line, std::vector<Token>& tokens, size_t& i, int depth)
    {
        static constexpr DirectiveEntry kDirectives[] = {
            {"org", &Assembler::org_directive},
            {"include", &Assembler::include_directive},
            {"const", &Assembler::constant_directive},
            {"set", &Assembler::constant_directive},
            {"release", &Assembler::release_directive},
            {"timbre", &Assembler::timbre_directive},
            {"instrument", &Assembler::instrument_directive},
            {"pattern", &Assembler::pattern_directive},
            {"end", &Assembler::end_directive},
            {"play", &Assembler::play_directive},
            {"song", &Assembler::header_directive},
            {"sequence", &Assembler::header_directive},
            {"bytes", &Assembler::data_directive},
            {"words", &Assembler::data_directive},
        };
        for (const DirectiveEntry& d : kDirectives) {
            if (tokens[i].text == d.word) {
                const std::vector<Token> rest(tokens.begin() + static_cast<long>(i), tokens.end());
                (this->*d.handler)(file, line, rest, depth);
                return true;
            }
        }
        return false;
    }

    void org_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        const SourceLocation where = at(file, line, rest[0]);
        if (!need(file, line, rest, 2, "org POSITION"))
            return;
        // The base is a single value for the whole image, not a counter that can move between
        // events, so it is fixed once a label or an item exists.
        if (content_started_) {
            error(where, "org must come before the first event, byte or song");
            return;
        }
        if (auto v = constant_value(rest[1], at(file, line, rest[1]))) {
            if (*v < 0 || *v > 0xFFFF)
                error(at(file, line, rest[1]), "org position must be 0..65535");
            else
                base_ = static_cast<uint16_t>(*v);
        }
    }

    void include_directive(const std::string& file, int line, const std::vector<Token>& rest, int depth)
    {
        if (!need(file, line, rest, 2, "include \"FILE\""))
            return;
        // A relative path starts at the directory of the file holding the line: "a.inc" included
        // from "songs/main.txt" loads "songs/a.inc".
        std::string path = rest[1].text;
        if (path.empty() || path[0] != '/')
            path = directory_of(file) + path;
        std::string text;
        const SourceLocation where = at(file, line, rest[1]);
        // The limit is reported once; includes after that are skipped silently.
        if (includes_exhausted_)
            return;
        // Paths are compared as text, so a file that includes itself under a changing spelling
        // such as "./a" gets past the next test and is stopped by this depth limit.
        if (depth >= 16)
            error(where, "includes nest deeper than 16 files");
        else if (path == main_file_ || including_.count(path))
            error(where, "'" + path + "' includes itself");
        else if (!loader_ || !loader_(path, text))
            error(where, "cannot read '" + path + "'");
        else if (++included_files_ > kMaxIncludedFiles || (included_bytes_ += text.size()) > kMaxIncludedBytes) {
            error(where, "includes bring in more than " + std::to_string(kMaxIncludedFiles) + " files or " +
                             std::to_string(kMaxIncludedBytes) + " bytes of text");
            includes_exhausted_ = true;
        } else {
            // The path is listed only while its lines run. Including the same file twice in a row
            // is therefore allowed; including it from within itself is not.
            including_.insert(path);
            assemble_lines(path, text, depth + 1);
            including_.erase(path);
        }
    }

    void constant_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        const SourceLocation where = at(file, line, rest[0]);
        const std::string& word = rest[0].text;
        // const NAME = EXPR  (the '=' is optional); `set` may give a name a new value
        size_t value_at = rest.size() == 4 && rest[2].text == "=" ? 3 : 2;
        if (rest.size() != value_at + 1) {
            error(where, "usage: " + word + " NAME = VALUE");
            return;
        }
        const std::string& name = rest[1].text;
        if (!is_identifier(name) || name[0] == '.' || reserved(name)) {
            error(at(file, line, rest[1]), "'" + name + "' cannot name a constant");
            return;
        }
        // Only `const` looks for an earlier value; `set` replaces one whichever of the two words
        // gave it.
        if (word == "const" && constants_.count(name)) {
            error(at(file, line, rest[1]), "duplicate constant '" + name + "'");
            return;
        }
        if (auto v = constant_value(rest[value_at], at(file, line, rest[value_at])))
            constants_[name] = *v;
    }

    void release_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        if (!need(file, line, rest, 2, "release on|off"))
            return;
        if (rest[1].text != "on" && rest[1].text != "off") {
            error(at(file, line, rest[1]), "release takes 'on' or 'off'");
            return;
        }
        // The rest owed to the last note belongs to the old setting, so it is written before the
        // mode changes.
        flush_release();
        release_ = rest[1].text == "on";
    }

    void timbre_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        // 13 tokens: the word, the name and 11 bytes.
        if (!need(file, line, rest, 13, "timbre NAME and 11 register bytes"))
            return;
        const std::string& name = rest[1].text;
        if (!is_identifier(name)) {
            error(at(file, line, rest[1]), "'" + name + "' cannot name a timbre");
            return;
        }
        if (timbres_.count(name)) {
            error(at(file, line, rest[1]), "duplicate timbre '" + name + "'");
            return;
        }
        if (auto regs = register_bytes(file, line, rest, 2))
            timbres_[name] = *regs;
    }

    void instrument_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        const SourceLocation where = at(file, line, rest[0]);
        if (rest.size() != 3 && rest.size() != 13) {
            error(where, "usage: instrument NUMBER TIMBRE, or instrument NUMBER and 11 register bytes");
            return;
        }
        // Set before the number is checked, so a file with a faulty instrument line is still
        // judged as a bank.
        bank_ = true;
        auto n = constant_value(rest[1], at(file, line, rest[1]));
        if (!n)
            return;
        if (*n < 0 || *n >= static_cast<long>(kInstrumentCount)) {
            error(at(file, line, rest[1]), "instrument number " + std::to_string(*n) + " is outside 0..31");
            return;
        }
        if (instruments_[*n]) {
            error(at(file, line, rest[1]), "duplicate instrument " + std::to_string(*n));
            return;
        }
        // The timbre's bytes are copied now, so it must be defined on an earlier line.
        if (rest.size() == 3) {
            auto it = timbres_.find(rest[2].text);
            if (it == timbres_.end())
                error(at(file, line, rest[2]), "undefined timbre '" + rest[2].text + "'");
            else
                instruments_[*n] = it->second;
        } else if (auto regs = register_bytes(file, line, rest, 2)) {
            instruments_[*n] = *regs;
        }
    }

    void pattern_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        if (!need(file, line, rest, 2, "pattern NAME"))
            return;
        const std::string& name = rest[1].text;
        if (!is_identifier(name) || name[0] == '.' || reserved(name)) {
            error(at(file, line, rest[1]), "'" + name + "' cannot name a pattern");
            return;
        }
        if (patterns_.count(name)) {
            error(at(file, line, rest[1]), "duplicate pattern '" + name + "'");
            return;
        }
        // Creates the entry even if no lines follow, so an empty pattern is defined and can be
        // played. Once `capturing_` is set, the lines that follow go to `assemble_line`'s capture
        // branch.
        patterns_[name];
        capturing_ = true;
        capture_name_ = name;
        capture_where_ = at(file, line, rest[1]);
    }

    // The 'end' that closes a pattern is consumed during capture and does not come here. An 'end'
    // with further words on its line does not close the pattern; it is stored and ends up here
    // when the pattern plays.
    void end_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        const SourceLocation where = at(file, line, rest[0]);
        error(where, "'end' without a pattern");
    }

    // Replays the stored lines through `assemble_line`, so they are read afresh each time with the
    // constants, release and velocity modes then in force. Labels are defined afresh too: a label
    // in a pattern played twice within one sequence is a duplicate, even if it is local.
    void play_directive(const std::string& file, int line, const std::vector<Token>& rest, int depth)
    {
        const SourceLocation where = at(file, line, rest[0]);
        if (rest.size() != 2 && rest.size() != 3) {
            error(where, "usage: play PATTERN [TIMES]");
            return;
        }
        auto it = patterns_.find(rest[1].text);
        if (it == patterns_.end()) {
            error(at(file, line, rest[1]), "undefined pattern '" + rest[1].text + "'");
            return;
        }
        long times = 1;
        if (rest.size() == 3) {
            auto v = constant_value(rest[2], at(file, line, rest[2]));
            if (!v)
                return;
            if (*v < 1 || *v > 256) {
                error(at(file, line, rest[2]), "a pattern plays 1..256 times");
                return;
            }
            times = *v;
        }
        // Plays and includes share one depth count, since a pattern may include a file and that
        // file may play patterns.
        if (depth >= 16) {
            error(where, "patterns and includes nest deeper than 16");
            return;
        }
        if (playing_.count(it->first)) {
            error(at(file, line, rest[1]), "pattern '" + it->first + "' plays itself");
            return;
        }
        // Copy: the pattern's lines are replayed as if written here.
        std::vector<PatternLine> lines = it->second;
        playing_.insert(it->first);
        for (long n = 0; n < times && !replay_exhausted_; ++n) {
            for (const auto& l : lines) {
                if (++replayed_lines_ > kMaxReplayedLines) {
                    error(where, "patterns replay more than " + std::to_string(kMaxReplayedLines) + " lines");
                    // The flag ends the repeats of the enclosing plays as well, and a later `play`
                    // that passes its checks runs no lines.
                    replay_exhausted_ = true;
                    break;
                }
                assemble_line(l.file, l.line, l.text, depth + 1);
            }
        }
        playing_.erase(it->first);
    }

    void header_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        const std::string& word = rest[0].text;
        header(file, line, rest, word == "song");
    }

    // Each value becomes a field of one item. Words are written low byte first, as `big_endian`
    // stays false, and a value may name labels, which the second pass resolves.
    void data_directive(const std::string& file, int line, const std::vector<Token>& rest, int /*depth*/)
    {
        const SourceLocation where = at(file, line, rest[0]);
        const std::string& word = rest[0].text;
        flush_release();
        if (rest.size() < 2) {
            error(where, word + " needs at least one value");
            return;
        }
        Item item = new_item(where);
        for (size_t k = 1; k < rest.size(); ++k) {
            Field f;
            f.expr = rest[k].text;
            f.where = at(file, line, rest[k]);
            if (word == "bytes") {
                f.rule = {OperandKind::byte, OperandRole::signed_value};
                f.what = "byte";
            } else {
                f.width = 2;
                f.rule = {OperandKind::position, OperandRole::address};
                f.what = "word";
            }
            try_constants(f);
            item.fields.push_back(f);
        }
        add_item(std::move(item));
    }

    // Reads 11 values starting at rest[first]; the caller has checked that they exist. It goes on
    // after a bad value, so that one pass over the line reports each of them.
    std::optional<std::array<uint8_t, 11>> register_bytes(const std::string& file, int line,
                                                          const std::vector<Token>& rest, size_t first)
    {
        std::array<uint8_t, 11> regs{};
        bool ok = true;
        for (size_t k = 0; k < 11; ++k) {
            SourceLocation where = at(file, line, rest[first + k]);
            auto v = constant_value(rest[first + k], where);
            if (!v) {
                ok = false;
            } else if (*v < 0 || *v > 255) {
                error(where, "register byte " + std::to_string(*v) + " is outside 0..255");
                ok = false;
            } else {
                regs[k] = static_cast<uint8_t>(*v);
            }
        }
        if (!ok)
            return std::nullopt;
        return regs;
    }

    void header(const std::string& file, int line, const std::vector<Token>& rest, bool is_song)
    {
        // song N channel C priority P | sequence channel C priority P
        size_t k = is_song ? 2 : 1;
        SourceLocation where = at(file, line, rest[0]);
        if (rest.size() != k + 4 || rest[k].text != "channel" || rest[k + 2].text != "priority") {
            error(where, is_song ? "usage: song NUMBER channel CHANNEL priority PRIORITY"
                                 : "usage: sequence channel CHANNEL priority PRIORITY");
            return;
        }
        // The pending rest belongs to the sequence before this header and must go in front of the
        // header's bytes.
        flush_release();
        std::optional<long> number;
        if (is_song) {
            bank_ = true;
            number = constant_value(rest[1], at(file, line, rest[1]));
            if (!number)
                return;
            if (*number < 0 || *number >= kSongCount) {
                error(at(file, line, rest[1]), "song number " + std::to_string(*number) + " is outside 0..135");
                return;
            }
            if (!song_numbers_.insert(static_cast<int>(*number)).second) {
                error(at(file, line, rest[1]), "duplicate song " + std::to_string(*number));
                return;
            }
        }
        auto channel = constant_value(rest[k + 1], at(file, line, rest[k + 1]));
        auto priority = constant_value(rest[k + 3], at(file, line, rest[k + 3]));
        if (!channel || !priority)
            return;
        if (*channel < 0 || *channel > 9) {
            error(at(file, line, rest[k + 1]), "channel " + std::to_string(*channel) + " is outside 0..9");
            return;
        }
        if (*priority < -128 || *priority > 127) {
            error(at(file, line, rest[k + 3]), "priority " + std::to_string(*priority) + " is outside -128..127");
            return;
        }
        // A new sequence starts with its own local labels and with notes that have no velocity
        // byte, whatever the sequence before it had set.
        ++scope_;
        velocity_ = false;
        Item item = new_item(where);
        item.fields.push_back(fixed(*channel, where));
        // The mask stores a negative priority as its two's-complement byte: -1 becomes 0xFF.
        item.fields.push_back(fixed(*priority & 0xFF, where));
        if (is_song) {
            SongEntry entry;
            entry.number = static_cast<int>(*number);
            entry.channel = static_cast<uint8_t>(*channel);
            entry.priority = static_cast<int8_t>(*priority);
            // `offset_` is read before the item is added, so the song's position is that of its
            // channel byte, the first byte of the header.
            songs_.push_back({entry, offset_, where});
        }
        add_item(std::move(item));
    }

    // ---- events ----

    Field fixed(long value, const SourceLocation& where)
    {
        Field f;
        f.value = value;
        f.where = where;
        return f;
    }

    // The offset is still unset here; `add_item` fills it in. Another item may be added between
    // the two calls only if it is meant to come first.
    Item new_item(const SourceLocation& where)
    {
        content_started_ = true;
        Item item;
        item.where = where;
        item.scope = scope_;
        return item;
    }

    // Items land in the image in the order of these calls. The fields must be complete by now,
    // because the size taken here decides the offset of what follows.
    void add_item(Item item)
    {
        item.offset = offset_;
        offset_ += item.size();
        items_.push_back(std::move(item));
    }

    void define_label(const std::string& name, const SourceLocation& where)
    {
        // The owed rest goes before the label. For "C4 6 loop:" in release mode the label then
        // points past the rest, so a jump to it does not run the rest again.
        flush_release();
        content_started_ = true;
        if (!is_identifier(name) || reserved(name)) {
            error(where, "'" + name + "' cannot name a label");
            return;
        }
        // A local label is stored under its scope: ".loop" in the second sequence becomes "2.loop"
        // and does not clash with the ".loop" of the first. The first definition is kept when a
        // name is repeated.
        std::string key = name[0] == '.' ? std::to_string(scope_) + name : name;
        auto [it, inserted] = labels_.emplace(key, LabelDef{offset_, where});
        if (!inserted)
            error(where, "duplicate label '" + name + "' (first defined at " + it->second.where.file + ":" +
                             std::to_string(it->second.where.line) + ")");
    }

    // Writes the owed rest, with a parameter of 0, if there is one. Code that adds content calls
    // this before its own item, or the rest would end up behind it.
    void flush_release()
    {
        if (!pending_release_)
            return;
        pending_release_ = false;
        Item item = new_item(pending_where_);
        item.fields.push_back(fixed(0x80 | op::REST, pending_where_));
        item.fields.push_back(fixed(0, pending_where_));
        add_item(std::move(item));
    }

    // Takes `count` operand tokens after tokens[i]; false (with a message) when the line ends first.
    bool operands_present(const std::string& file, int line, const std::vector<Token>& tokens, size_t i,
                          size_t count, const std::string& name, const std::string& usage)
    {
        // tokens[i + count] is the last operand, so its index must lie within the line. For a lone
        // "C4" with count 1, i + count is 1 and so is the size: the message says "found 0".
        if (i + count < tokens.size() || count == 0)
            return true;
        size_t have = tokens.size() - i - 1;
        error(at(file, line, tokens[i]), name + " takes " + usage + ", found " + std::to_string(have));
        return false;
    }

    // Width and byte order follow from the rule's kind: `byte` takes 1 byte and other kinds take
    // 2, high byte first only for `word_be`.
    Field operand_field(const std::string& file, int line, const Token& t, const Operand& rule, const std::string& what)
    {
        Field f;
        f.expr = t.text;
        f.where = at(file, line, t);
        f.rule = rule;
        f.what = what;
        f.width = rule.kind == OperandKind::byte ? 1 : 2;
        f.big_endian = rule.kind == OperandKind::word_be;
        try_constants(f);
        return f;
    }

    // Expressions of constants take the constants' values at this line, so
    // `set` can give a name a new value for the lines after it. Expressions
    // that name labels wait for the second pass.
    void try_constants(Field& f)
    {
        bool names_other = false;
        auto lookup = [&](const std::string& name) -> std::optional<long> {
            auto it = constants_.find(name);
            if (it == constants_.end()) {
                names_other = true;
                return 0;
            }
            return it->second;
        };
        std::string message;
        auto v = evaluate_expression(f.expr, lookup, message);
        if (!names_other) {
            // A malformed expression is reported in the second pass.
            if (v) {
                f.value = *v;
                f.resolved = true;
            }
        }
    }

    // Reads one event from tokens[i] and moves `i` past it. After most errors `i` goes to the end
    // of the line, because the operands left over would each cause another message.
    void event(const std::string& file, int line, const std::vector<Token>& tokens, size_t& i)
    {
        const Token& t = tokens[i];
        SourceLocation where = at(file, line, t);
        if (t.quoted) {
            error(where, "unexpected string \"" + t.text + "\"");
            ++i;
            return;
        }
        auto note = parse_note_name(t.text);
        if (note || t.text == "NOTE") {
            // C4 LENGTH [VELOCITY], or NOTE BYTE LENGTH [VELOCITY]
            bool raw = !note;
            // Operands expected: "C4" takes 1 or, with velocity on, 2; "NOTE" has its pitch as one
            // more operand and takes 2 or 3.
            size_t count = (raw ? 1 : 0) + 1 + (velocity_ ? 1 : 0);
            std::string usage = std::string(raw ? "a note byte, " : "") + (velocity_ ? "a length and a velocity" : "a length");
            if (!operands_present(file, line, tokens, i, count, raw ? "NOTE" : "note " + t.text, usage)) {
                i = tokens.size();
                return;
            }
            // Writes the rest of the note before this one; the rest for this note is recorded only
            // after its item has been added.
            flush_release();
            Item item = new_item(where);
            size_t k = i + 1;
            if (raw)
                item.fields.push_back(operand_field(file, line, tokens[k++], {OperandKind::byte, OperandRole::note}, "note byte"));
            else
                item.fields.push_back(fixed(*note, where));
            item.fields.push_back(operand_field(file, line, tokens[k++], {OperandKind::byte, OperandRole::length}, "note length"));
            if (velocity_)
                item.fields.push_back(operand_field(file, line, tokens[k++], {OperandKind::byte, OperandRole::value}, "velocity"));
            add_item(std::move(item));
            i = k;
            if (release_) {
                pending_release_ = true;
                pending_where_ = where;
            }
            return;
        }
        // A word shaped like a note that `parse_note_name` refused is out of range, and says so
        // instead of being called an unknown mnemonic.
        if (looks_like_note_name(t.text)) {
            error(where, note_out_of_range(t.text));
            i = tokens.size();
            return;
        }
        std::string name = t.text == "r" ? "REST" : t.text;
        auto m = mnemonics().find(name);
        if (m == mnemonics().end()) {
            // A number where an event should start is nearly always a surplus operand, for example
            // a velocity while velocity is off: in "C4 6 90" the 90 arrives here.
            if (!t.text.empty() && (std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-'))
                error(where, "unexpected operand '" + t.text + "' (too many operands for the event before it)");
            else
                error(where, "unknown mnemonic '" + t.text + "'");
            i = tokens.size();
            return;
        }
        uint8_t opcode = m->second;
        const CommandInfo& info = command_info(opcode);
        int count = operand_count(info);
        // STOP's parameter byte is never read; it may be left out.
        bool default_stop = opcode == op::STOP && (i + 1 >= tokens.size() || !starts_value(tokens[i + 1].text));
        if (!default_stop &&
            !operands_present(file, line, tokens, i, count, name,
                              std::to_string(count) + (count == 1 ? " operand" : " operands"))) {
            i = tokens.size();
            return;
        }
        // An explicit REST stands in for the automatic one, so a note followed by REST does not
        // get two.
        if (opcode != op::REST)
            flush_release();
        else
            pending_release_ = false;
        Item item = new_item(where);
        item.fields.push_back(fixed(0x80 | opcode, where));
        size_t k = i + 1;
        if (default_stop) {
            item.fields.push_back(fixed(0, where));
        } else {
            for (int n = 0; n < count; ++n)
                item.fields.push_back(operand_field(file, line, tokens[k++], info.operands[n],
                                                    "operand " + std::to_string(n + 1) + " of " + name));
        }
        if (opcode == op::SET_VELOCITY_SHIFTS) {
            // Whether the following notes carry a velocity byte is decided here.
            auto a = constant_value(tokens[i + 1], at(file, line, tokens[i + 1]));
            auto b = constant_value(tokens[i + 2], at(file, line, tokens[i + 2]));
            velocity_ = (a && (*a & 0xFF)) || (b && (*b & 0xFF));
        }
        add_item(std::move(item));
        i = k;
    }

    // Decides by the first character whether a word can be STOP's operand: a digit, '-', '(' or a
    // lower-case letter. Names in capitals are taken as the next event, and so is the lone "r",
    // which means REST.
    static bool starts_value(const std::string& s)
    {
        return !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '(' ||
                              (std::islower(static_cast<unsigned char>(s[0])) && s != "r"));
    }

    // ---- second pass ----

    // A bank holds all 32 instruments: one message names those missing
    // ("instruments 1..31 are not defined"), as runs of numbers.
    void check_instruments()
    {
        std::string missing;
        unsigned count = 0;
        for (size_t n = 0; n < kInstrumentCount; ++n) {
            // Goes on only at the first number of a gap. With 3, 4, 5 and 9 missing, 3 gives
            // "3..5" and counts 3, numbers 4 and 5 are skipped, and 9 is added alone, for "3..5,
            // 9" and a count of 4.
            if (instruments_[n] || (n > 0 && !instruments_[n - 1]))
                continue;
            size_t last = n;
            while (last + 1 < kInstrumentCount && !instruments_[last + 1])
                ++last;
            missing += (missing.empty() ? "" : ", ") + std::to_string(n);
            if (last > n)
                missing += ".." + std::to_string(last);
            count += static_cast<unsigned>(last - n + 1);
        }
        // No single line is to blame, so the message is placed at the top of the main file.
        if (count)
            error({main_file_, 1, 1}, std::string(count == 1 ? "instrument " : "instruments ") + missing +
                                          (count == 1 ? " is" : " are") + " not defined (a bank has 32)");
    }

    // The second pass. It runs after the last line because a `song` or `instrument` anywhere
    // decides whether the tables come first, and with that the address of every label.
    void finish()
    {
        uint32_t content_start = bank_ ? kSequencesOffset : 0;
        uint32_t total = content_start + offset_;
        check_fit(content_start, total);
        if (bank_)
            check_instruments();
        // Stops before the image is allocated and before instruments are read below. Errors found
        // later, while writing, do not stop the loop; `run` discards the image for them.
        if (!errors_.empty())
            return;
        image_.base = base_;
        image_.bank = bank_;
        // Zero-filled to the full size; in a bank the part before the sequences is left for
        // `write_bank_tables` at the end.
        image_.bytes.assign(total, 0);
        const uint32_t area = base_ + content_start;
        for (const auto& item : items_) {
            uint32_t pos = content_start + item.offset;
            for (const auto& f : item.fields) {
                long v = f.value;
                if (!f.expr.empty()) {
                    // Values fixed in the first pass are used as they were, even if `set` has
                    // changed a name since. The others are evaluated now, with labels as
                    // addresses.
                    auto got = f.resolved ? std::optional<long>(f.value) : resolve(f, item.scope, area);
                    if (!got) {
                        // Skips the bytes of the bad field so that the rest of the item keeps its
                        // place and is checked too.
                        pos += f.width;
                        continue;
                    }
                    v = *got;
                    if (!operand_in_range(f.rule, v)) {
                        error(f.where, f.what + " is " + std::to_string(v) + ", outside " + describe_range(f.rule));
                        pos += f.width;
                        continue;
                    }
                }
                // Negative values wrap to two's complement: -2 becomes 0xFFFE, and a one-byte
                // field keeps 0xFE.
                uint16_t u = static_cast<uint16_t>(v);
                if (f.width == 1) {
                    image_.bytes[pos++] = static_cast<uint8_t>(u);
                } else if (f.big_endian) {
                    image_.bytes[pos++] = static_cast<uint8_t>(u >> 8);
                    image_.bytes[pos++] = static_cast<uint8_t>(u);
                } else {
                    image_.bytes[pos++] = static_cast<uint8_t>(u);
                    image_.bytes[pos++] = static_cast<uint8_t>(u >> 8);
                }
            }
        }
        // Exports global labels only. Local keys start with their scope number, and a global name
        // cannot start with a digit, so the first character tells them apart.
        for (const auto& [key, def] : labels_)
            if (key[0] != '.' && !std::isdigit(static_cast<unsigned char>(key[0])))
                image_.labels[key] = static_cast<uint16_t>(area + def.offset);
        for (auto song : songs_) {
            song.entry.position = static_cast<uint16_t>(area + song.offset);
            image_.songs.push_back(song.entry);
        }
        if (bank_) {
            BankTables tables;
            // Each optional holds a value here: a missing instrument was reported by
            // `check_instruments`, and the function returned above.
            for (size_t n = 0; n < kInstrumentCount; ++n)
                tables.instruments[n] = *instruments_[n];
            for (const auto& s : image_.songs)
                tables.song_positions[s.number] = s.position;
            write_bank_tables(tables, base_, image_.bytes);
        }
    }

    // Tests the size limit, where a `max_size` of 0 means none, and the end address. `limit` is
    // the first address past the allowed range: base 0x0100 with 0x20 bytes ends at 0x0120 and
    // fits a limit of 0x0120. If both tests fail, the message gives the address.
    void check_fit(uint32_t content_start, uint32_t total)
    {
        bool too_big = options_.max_size && total > options_.max_size;
        bool too_far = base_ + total > options_.limit;
        if (!too_big && !too_far)
            return;
        // Point at the first item that crosses the line.
        SourceLocation where{main_file_, 1, 1};
        for (const auto& item : items_) {
            uint32_t end = content_start + item.offset + item.size();
            if ((options_.max_size && end > options_.max_size) || base_ + end > options_.limit) {
                where = item.where;
                break;
            }
        }
        char message[160];
        if (too_far)
            std::snprintf(message, sizeof message,
                          "the image does not fit: %u bytes from 0x%04X end at 0x%04X, past the limit 0x%04X", total,
                          base_, base_ + total, options_.limit);
        else
            std::snprintf(message, sizeof message, "the image does not fit: %u bytes, more than the limit of %u bytes",
                          total, options_.max_size);
        error(where, message);
    }

    // Evaluates a deferred expression with label addresses, which are `area` plus the offset:
    // 0x0100 + 0x10 gives 0x0110. `scope` is that of the item using the name, so a local label is
    // found only within its own sequence. A constant is tried before a global label of the same
    // name.
    std::optional<long> resolve(const Field& f, int scope, uint32_t area)
    {
        std::string undefined;
        auto lookup = [&](const std::string& name) -> std::optional<long> {
            if (name[0] == '.') {
                auto it = labels_.find(std::to_string(scope) + name);
                if (it != labels_.end())
                    return static_cast<long>(area + it->second.offset);
                return std::nullopt;
            }
            auto c = constants_.find(name);
            if (c != constants_.end())
                return c->second;
            auto it = labels_.find(name);
            if (it != labels_.end())
                return static_cast<long>(area + it->second.offset);
            return std::nullopt;
        };
        std::string message;
        auto v = evaluate_expression(f.expr, lookup, message);
        if (!v) {
            error(f.where, message);
            return std::nullopt;
        }
        return v;
    }
};

}  // namespace

// `name` is more than a label for messages: relative includes start at its directory, and an
// include of that same path is refused. The loader is called only for includes, and with an empty
// one each include fails with a message.
AssembleResult assemble_text(const std::string& name, const std::string& text, const AssembleOptions& options,
                             const FileLoader& loader)
{
    Assembler a(options, loader);
    return a.run(name, text);
}

AssembleResult assemble_file(const std::string& path, const AssembleOptions& options, const FileLoader& loader)
{
    std::string text;
    if (!loader(path, text)) {
        AssembleResult r;
        r.errors.push_back({{path, 0, 0}, "cannot read '" + path + "'"});
        return r;
    }
    return assemble_text(path, text, options, loader);
}

}  // namespace sdasm
