#include "music_file_description.h"

#include <array>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tools/asm/operand_rules.h"
#include "tools/common/number_text.h"
#include "tools/common/text_lines.h"

namespace music_desc {
namespace {

constexpr std::array<unsigned, 10> kLengths = {1, 2, 4, 6, 8, 12, 16, 24, 32, 48};

// Decimal or hex after 0x (tools/common/number_text.h), with a sign.
bool parse_number(const std::string& text, long min, long max, long& value)
{
    const bool negative = !text.empty() && text[0] == '-';
    const auto magnitude = tools::parse_number(negative ? text.substr(1) : text, 0x7FFFFFFF);
    if (!magnitude)
        return false;
    const long v = negative ? -static_cast<long>(*magnitude) : static_cast<long>(*magnitude);
    if (v < min || v > max)
        return false;
    value = v;
    return true;
}

class Parser {
public:
    unsigned line_number = 0;  // of the statement line() is given
    explicit Parser(MusicFileDesc& desc) : desc_(desc) {}

    bool line(const std::vector<std::string>& t, std::string& error);
    bool finish(std::string& error);

private:
    bool need(const std::vector<std::string>& t, size_t n, const char* usage, std::string& error) const
    {
        if (t.size() == n)
            return true;
        error = std::string("expected '") + usage + "'";
        return false;
    }
    Voice* voice(std::string& error)
    {
        if (!song_ || voice_ < 0) {
            error = "an event before 'song' and 'voice'";
            return nullptr;
        }
        return &song_->voices[voice_];
    }
    bool add(uint16_t word, std::string& error, const std::string& label = "")
    {
        Voice* v = voice(error);
        if (!v)
            return false;
        v->words.push_back({word, label});
        return true;
    }
    bool length_index(const std::string& text, unsigned& index, std::string& error) const
    {
        long steps = 0;
        if (parse_number(text, 1, 48, steps)) {
            for (unsigned i = 0; i < kLengths.size(); ++i) {
                if (kLengths[i] == static_cast<unsigned>(steps)) {
                    index = i;
                    return true;
                }
            }
        }
        error = "length '" + text + "' is not one of 1 2 4 6 8 12 16 24 32 48 steps";
        return false;
    }
    // A note index 1..95 from a name or a number.
    bool note_index(const std::string& text, unsigned& index, std::string& error) const
    {
        long n = 0;
        if (sdasm::looks_like_note_name(text)) {
            if (auto byte = sdasm::parse_note_name(text)) {
                n = (*byte >> 4) * 12 + (*byte & 0x0F);
                if (n >= 1) {
                    index = static_cast<unsigned>(n);
                    return true;
                }
            }
        } else if (parse_number(text, 1, 95, n)) {
            index = static_cast<unsigned>(n);
            return true;
        }
        error = "note '" + text + "' is not a note name from C0 to A7 or an index 1..95";
        return false;
    }

    MusicFileDesc& desc_;
    Song* song_ = nullptr;
    int voice_ = -1;
    std::array<bool, 3> voices_described_{};  // in the current song
    std::vector<std::string> pending_labels_;
    struct LabelUse {
        std::string label;
        const Song* song;
        unsigned line;
    };
    std::vector<LabelUse> used_labels_;
};

bool Parser::line(const std::vector<std::string>& t, std::string& error)
{
    const std::string& k = t[0];
    long a = 0, b = 0;
    unsigned len = 0, note = 0;
    if (k.size() > 1 && k.back() == ':') {
        if (!need(t, 1, "LABEL:", error) || !voice(error))
            return false;
        const std::string name = k.substr(0, k.size() - 1);
        if (song_->labels.count(name)) {
            error = "label '" + name + "' is defined twice in this song";
            return false;
        }
        song_->labels[name] = Label{static_cast<unsigned>(voice_), song_->voices[voice_].words.size()};
        return true;
    }
    if (k == "offset") {
        if (!need(t, 2, "offset N", error) || !parse_number(t[1], 0, 0xFF00, a)) {
            error = error.empty() ? "offset must be 0..65280" : error;
            return false;
        }
        desc_.marker_offset = static_cast<size_t>(a);
        return true;
    }
    if (k == "song") {
        if (!need(t, 4, "song I tempo T", error))
            return false;
        if (t[2] != "tempo" || !parse_number(t[1], 0, 31, a) || !parse_number(t[3], 0, 0xFFFF, b)) {
            error = "expected 'song I tempo T' with I 0..31 and T 0..65535";
            return false;
        }
        for (const Song& s : desc_.songs) {
            if (s.number == static_cast<unsigned>(a)) {
                error = "song " + t[1] + " is described twice";
                return false;
            }
        }
        desc_.songs.push_back({});
        song_ = &desc_.songs.back();
        song_->number = static_cast<unsigned>(a);
        song_->tempo = static_cast<uint16_t>(b);
        voice_ = -1;
        voices_described_ = {};
        return true;
    }
    if (k == "voice") {
        if (!song_) {
            error = "'voice' before 'song'";
            return false;
        }
        if (!need(t, 2, "voice K", error) || !parse_number(t[1], 1, 3, a)) {
            error = error.empty() ? "voice must be 1, 2 or 3" : error;
            return false;
        }
        voice_ = static_cast<int>(a - 1);
        if (voices_described_[voice_]) {
            error = "voice " + t[1] + " of song " + std::to_string(song_->number) + " is described twice";
            return false;
        }
        voices_described_[voice_] = true;
        return true;
    }
    if (k == "note") {
        return need(t, 3, "note NOTE LEN", error) && note_index(t[1], note, error) &&
               length_index(t[2], len, error) && add(static_cast<uint16_t>(len << 8 | note), error);
    }
    if (k == "rest")
        return need(t, 2, "rest LEN", error) && length_index(t[1], len, error) && add(static_cast<uint16_t>(len << 8), error);
    if (k == "instrument") {
        if (!need(t, 2, "instrument 0|1", error) || !parse_number(t[1], 0, 1, a)) {
            error = error.empty() ? "instrument must be 0 or 1 (use 'word' for anything else)" : error;
            return false;
        }
        return add(a == 0 ? 0xA000 : 0xA100, error);
    }
    if (k == "drum") {
        if (!need(t, 2, "drum NOTE", error))
            return false;
        if (sdasm::looks_like_note_name(t[1])) {
            auto byte = sdasm::parse_note_name(t[1]);
            if (!byte) {
                error = "note '" + t[1] + "' is no note name";
                return false;
            }
            a = *byte;
        } else if (!parse_number(t[1], 0, 0x7F, a)) {
            error = "drum note must be a name or a note byte 0..0x7F";
            return false;
        }
        return add(static_cast<uint16_t>(0xA300 | a), error);
    }
    if (k == "volume") {
        if (!need(t, 2, "volume V", error) || !parse_number(t[1], 0, 15, a)) {
            error = error.empty() ? "volume must be 0..15" : error;
            return false;
        }
        return add(static_cast<uint16_t>(0xA700 | a), error);
    }
    if (k == "loop") {
        if (!need(t, 3, "loop COUNT LABEL", error) || !parse_number(t[1], 0, 255, a)) {
            error = error.empty() ? "loop count must be 0..255" : error;
            return false;
        }
        if (!add(static_cast<uint16_t>(0xC300 | a), error) || !add(0, error, t[2]))
            return false;
        used_labels_.push_back({t[2], song_, line_number});
        return true;
    }
    if (k == "word") {
        if (t.size() < 2) {
            error = "expected 'word W...'";
            return false;
        }
        for (size_t i = 1; i < t.size(); ++i) {
            if (!parse_number(t[i], 0, 0xFFFF, a)) {
                error = "word '" + t[i] + "' is not 0..0xFFFF";
                return false;
            }
            if (!add(static_cast<uint16_t>(a), error))
                return false;
        }
        return true;
    }
    if (k == "noend") {
        Voice* v = voice(error);
        if (!v || !need(t, 1, "noend", error))
            return false;
        v->end_word = false;
        return true;
    }
    error = "unknown statement '" + k + "'";
    return false;
}

bool Parser::finish(std::string& error)
{
    for (const LabelUse& use : used_labels_) {
        if (!use.song->labels.count(use.label)) {
            error = "line " + std::to_string(use.line) + ": label '" + use.label + "' is never defined in song " +
                    std::to_string(use.song->number);
            return false;
        }
    }
    return true;
}

}  // namespace

bool parse_description(const std::string& text, MusicFileDesc& desc, std::string& error)
{
    desc = {};
    desc.songs.reserve(32);  // the parser keeps a pointer to the current song
    Parser parser(desc);
    unsigned number = 0;
    for (const std::string_view raw : tools::text_lines(text)) {
        ++number;
        const size_t comment = raw.find(';');
        std::istringstream words(std::string(raw.substr(0, comment)));
        std::vector<std::string> t;
        for (std::string w; words >> w;)
            t.push_back(w);
        if (t.empty())
            continue;
        std::string message;
        parser.line_number = number;
        if (!parser.line(t, message)) {
            error = "line " + std::to_string(number) + ": " + message;
            return false;
        }
    }
    return parser.finish(error);
}

}  // namespace music_desc
