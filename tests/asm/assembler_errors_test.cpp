// Every kind of mistake in a source, and the message that names where it is.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>

#include "tools/asm/assembler.h"

namespace {

std::string first_error(const std::string& source, sdasm::AssembleOptions options = {})
{
    auto r = sdasm::assemble_text("bad.sds", source, options);
    if (r.ok())
        return "(assembled)";
    return r.errors.front().text();
}

TEST(AssemblerErrors, NameFileLineAndColumn)
{
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"C4 1\n  FOO 3", "bad.sds:2:3: unknown mnemonic 'FOO'"},
        {"C4 1\r  FOO 3", "bad.sds:2:3: unknown mnemonic 'FOO'"},    // lines that end with CR only
        {"C4 1\r\n\r\nFOO", "bad.sds:3:1: unknown mnemonic 'FOO'"},
        {"set_instrument 3", "bad.sds:1:1: unknown mnemonic 'set_instrument'"},
        {"SET_INSTRUMENT", "bad.sds:1:1: SET_INSTRUMENT takes 1 operand, found 0"},
        {"SLIDE 1", "bad.sds:1:1: SLIDE takes 2 operands, found 1"},
        {"REST 0 5", "bad.sds:1:8: unexpected operand '5' (too many operands for the event before it)"},
        {"C4", "bad.sds:1:1: note C4 takes a length, found 0"},
        {"SET_VELOCITY_SHIFTS 1 0\nC4 5", "bad.sds:2:1: note C4 takes a length and a velocity, found 1"},
        {"C8 1", "bad.sds:1:1: note C8 is outside the notes the driver plays, C0..A7"},
        {"A#7 1", "bad.sds:1:1: note A#7 is outside the notes the driver plays, C0..A7"},
        {"SET_INSTRUMENT 32", "bad.sds:1:16: operand 1 of SET_INSTRUMENT is 32, outside 0..31"},
        {"SILENCE_CHANNEL 10", "bad.sds:1:17: operand 1 of SILENCE_CHANNEL is 10, outside 0..9"},
        {"REST 256", "bad.sds:1:6: operand 1 of REST is 256, outside 0..255"},
        {"SET_SEMITONE_SHIFT -129", "bad.sds:1:20: operand 1 of SET_SEMITONE_SHIFT is -129, outside -128..255"},
        {"START_SEQUENCE 136", "bad.sds:1:16: operand 1 of START_SEQUENCE is 136, outside 0..135 or 255"},
        {"SLIDE 1 70000", "bad.sds:1:9: operand 2 of SLIDE is 70000, outside -32768..65535"},
        {"C4 300", "bad.sds:1:4: note length is 300, outside 0..255"},
        {"JUMP nowhere", "bad.sds:1:6: undefined label 'nowhere'"},
        {"sequence channel 0 priority 4\nJUMP .top", "bad.sds:2:6: undefined label '.top'"},
        {"a: C4 1\n\na: D4 1", "bad.sds:3:1: duplicate label 'a' (first defined at bad.sds:1)"},
        {"song 136 channel 0 priority 4", "bad.sds:1:6: song number 136 is outside 0..135"},
        {"song -1 channel 0 priority 4", "bad.sds:1:6: song number -1 is outside 0..135"},
        {"song 5 channel 0 priority 4\nsong 5 channel 1 priority 4", "bad.sds:2:6: duplicate song 5"},
        {"song 5 channel 10 priority 4", "bad.sds:1:16: channel 10 is outside 0..9"},
        {"song 5 priority 4", "bad.sds:1:1: usage: song NUMBER channel CHANNEL priority PRIORITY"},
        {"song 5 channel 1 priority 4", "bad.sds:1:1: instruments 0..31 are not defined (a bank has 32)"},
        {"instrument 32 1 2 3 4 5 6 7 8 9 10 11", "bad.sds:1:12: instrument number 32 is outside 0..31"},
        {"instrument 3 piano", "bad.sds:1:14: undefined timbre 'piano'"},
        {"timbre t 1 2 3", "bad.sds:1:1: missing operands: timbre NAME and 11 register bytes"},
        {"timbre t 1 2 3 4 5 6 7 8 9 10 256", "bad.sds:1:31: register byte 256 is outside 0..255"},
        {"const q = 3\nconst q = 4", "bad.sds:2:7: duplicate constant 'q'"},
        {"const x = y", "bad.sds:1:11: undefined constant 'y'"},
        {"const C4 = 1", "bad.sds:1:7: 'C4' cannot name a constant"},
        {"set r = 1", "bad.sds:1:5: 'r' cannot name a constant"},
        {"REST: C4 1", "bad.sds:1:1: 'REST' cannot name a label"},
        {"C4 (1+2", "bad.sds:1:4: missing ')' in '(1+2'"},
        {"C4 4/0", "bad.sds:1:4: division by zero in '4/0'"},
        {"C4 12q", "bad.sds:1:4: malformed number in '12q'"},
        {"include \"missing.sds\"", "bad.sds:1:9: cannot read 'missing.sds'"},
        {"play chorus", "bad.sds:1:6: undefined pattern 'chorus'"},
        {"pattern p\nC4 1", "bad.sds:1:9: pattern 'p' has no 'end'"},
        {"end", "bad.sds:1:1: 'end' without a pattern"},
        {"pattern p\nplay p 256\nend\nplay p", "bad.sds:2:6: pattern 'p' plays itself"},
        {"pattern a\nset x = 1\nend\npattern b\nplay a 256\nend\npattern c\nplay b 256\nend\nplay c 256",
         "bad.sds:5:1: patterns replay more than 1000000 lines"},
        {"C4 1\norg 0x100", "bad.sds:2:1: org must come before the first event, byte or song"},
        {"release maybe", "bad.sds:1:9: release takes 'on' or 'off'"},
        {"C4 1 \"text\"", "bad.sds:1:6: unexpected string \"text\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_error(c.source), c.message) << c.source;
}

TEST(AssemblerErrors, AnImageThatWouldNotFit)
{
    sdasm::AssembleOptions near_end;
    near_end.base = 0xF8F0;
    EXPECT_EQ(first_error("bytes 1 2 3 4 5 6 7 8\nbytes 1 2 3 4 5 6 7 8\nbytes 1", near_end),
              "bad.sds:3:1: the image does not fit: 17 bytes from 0xF8F0 end at 0xF901, past the limit 0xF900");
    sdasm::AssembleOptions small;
    small.max_size = 4;
    EXPECT_EQ(first_error("C4 1\nC4 1\nC4 1", small),
              "bad.sds:3:1: the image does not fit: 6 bytes, more than the limit of 4 bytes");
}

TEST(AssemblerErrors, AllErrorsAreReportedAndNoImageIsMade)
{
    auto r = sdasm::assemble_text("bad.sds", "FOO\nC4 1\nBAR\nJUMP x", {});
    ASSERT_EQ(r.errors.size(), 2u);  // the undefined label is only looked for once the first pass is clean
    EXPECT_EQ(r.errors[1].text(), "bad.sds:3:1: unknown mnemonic 'BAR'");
    EXPECT_TRUE(r.image.bytes.empty());
}

}  // namespace

namespace {

// Random lines made of the format's own words never crash the assembler,
// and every failure names a line of the source.
TEST(AssemblerErrors, RandomTextIsRefusedOrAssembledWithoutHarm)
{
    const char* words[] = {"C4", "F#3", "Bb9", "REST", "r", "JUMP", "LOOP", "SLIDE", "RHYTHM_SETUP", "STOP", "0",
                           "255", "-1", "0x10000", "q", "q*2", "(", "1/0", "x:", ".top:", ".top", "song", "sequence",
                           "channel", "priority", "const", "set", "=", "pattern", "end", "play", "release", "on",
                           "bytes", "words", "org", "include", "\"nothing.sds\"", "instrument", "timbre", "NOTE",
                           "SET_VELOCITY_SHIFTS", "TABLE_MODULATION", "1", "2", "9", "10", "136"};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        int lines = 1 + random() % 6;
        for (int l = 0; l < lines; ++l) {
            int count = random() % 7;
            for (int w = 0; w < count; ++w)
                text += std::string(words[random() % std::size(words)]) + " ";
            text += "\n";
        }
        auto r = sdasm::assemble_text("fuzz.sds", text, {}, [](const std::string&, std::string&) { return false; });
        for (const auto& e : r.errors) {
            EXPECT_GE(e.where.line, 1) << text;
            EXPECT_LE(e.where.line, lines) << text;
        }
        if (r.ok()) {
            EXPECT_LE(r.image.bytes.size(), 0xF900u - 0x9000u);
        }
    }
}

// A bad song line makes the source a bank: the instruments it lacks are
// one message, not one each.
TEST(AssemblerErrors, MissingInstrumentsAreOneMessage)
{
    auto r = sdasm::assemble_text("bad.sds", "song 136 channel 1 priority 1\nC4 1\n", {});
    std::vector<std::string> errors;
    for (const auto& e : r.errors)
        errors.push_back(e.text());
    EXPECT_EQ(errors, (std::vector<std::string>{"bad.sds:1:6: song number 136 is outside 0..135",
                                                "bad.sds:1:1: instruments 0..31 are not defined (a bank has 32)"}));
}

// Includes that would fan out without end: a file that includes itself,
// a cycle of two, and a tree of distinct files three wide and twelve deep
// (531,441 reads): each ends with one message per fault, and the tree after
// a bounded number of reads.
TEST(AssemblerErrors, IncludesThatFanOutAreBounded)
{
    std::map<std::string, std::string> files = {
        {"self.sds", "include \"self.sds\"\ninclude \"self.sds\"\ninclude \"self.sds\"\n"},
        {"a.sds", "include \"b.sds\"\n"},
        {"b.sds", "include \"a.sds\"\ninclude \"a.sds\"\n"},
    };
    for (int level = 0; level < 12; ++level) {
        const std::string next = "include \"t" + std::to_string(level + 1) + ".sds\"\n";
        files["t" + std::to_string(level) + ".sds"] = next + next + next;
    }
    files["t12.sds"] = "C4 1\n";
    long reads = 0;
    auto loader = [&](const std::string& path, std::string& text) {
        ++reads;
        auto it = files.find(path);
        if (it == files.end())
            return false;
        text = it->second;
        return true;
    };
    const struct {
        const char* file;
        std::vector<std::string> errors;
    } cases[] = {
        {"self.sds",
         {"self.sds:1:9: 'self.sds' includes itself", "self.sds:2:9: 'self.sds' includes itself",
          "self.sds:3:9: 'self.sds' includes itself"}},
        {"a.sds", {"b.sds:1:9: 'a.sds' includes itself", "b.sds:2:9: 'a.sds' includes itself"}},
        {"t0.sds", {"t8.sds:3:9: includes bring in more than 4096 files or 4194304 bytes of text"}},
    };
    for (const auto& c : cases) {
        reads = 0;
        auto r = sdasm::assemble_file(c.file, {}, loader);
        std::vector<std::string> errors;
        for (const auto& e : r.errors)
            errors.push_back(e.text());
        EXPECT_EQ(errors, c.errors) << c.file;
        EXPECT_LE(reads, 4098) << c.file;
    }
}

}  // namespace
