#include "tools/asm/expression.h"

#include <cctype>

#include "tools/asm/operand_rules.h"

namespace sdasm {

namespace {

class Parser {
public:
    Parser(const std::string& text, const NameLookup& lookup, const std::string& unknown)
        : text_(text), lookup_(lookup), unknown_(unknown)
    {
    }

    std::optional<long> parse(std::string& message)
    {
        auto v = sum();
        if (v && pos_ != text_.size())
            fail("unexpected '" + text_.substr(pos_) + "' in '" + text_ + "'");
        if (!message_.empty()) {
            message = message_;
            return std::nullopt;
        }
        return v;
    }

private:
    const std::string& text_;
    const NameLookup& lookup_;
    const std::string& unknown_;
    size_t pos_ = 0;
    std::string message_;
    int depth_ = 0;

    void fail(const std::string& m)
    {
        if (message_.empty())
            message_ = m;
    }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    static bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    std::optional<long> sum()
    {
        auto v = product();
        while (v && (peek() == '+' || peek() == '-')) {
            char op = text_[pos_++];
            auto r = product();
            if (!r)
                return std::nullopt;
            v = op == '+' ? *v + *r : *v - *r;
        }
        return v;
    }

    std::optional<long> product()
    {
        auto v = unary();
        while (v && (peek() == '*' || peek() == '/' || peek() == '%')) {
            char op = text_[pos_++];
            auto r = unary();
            if (!r)
                return std::nullopt;
            if (op != '*' && *r == 0) {
                fail("division by zero in '" + text_ + "'");
                return std::nullopt;
            }
            v = op == '*' ? *v * *r : op == '/' ? *v / *r : *v % *r;
            if (*v > 0x7FFFFFFFL || *v < -0x7FFFFFFFL) {
                fail("value too large in '" + text_ + "'");
                return std::nullopt;
            }
        }
        return v;
    }

    std::optional<long> unary()
    {
        if (++depth_ > 64) {
            fail("expression nests too deeply: '" + text_ + "'");
            return std::nullopt;
        }
        std::optional<long> v;
        if (peek() == '-') {
            ++pos_;
            v = unary();
            if (v)
                v = -*v;
        } else if (peek() == '+') {
            ++pos_;
            v = unary();
        } else {
            v = primary();
        }
        --depth_;
        return v;
    }

    std::optional<long> primary()
    {
        char c = peek();
        if (c == '(') {
            ++pos_;
            auto v = sum();
            if (v && peek() != ')') {
                fail("missing ')' in '" + text_ + "'");
                return std::nullopt;
            }
            ++pos_;
            return v;
        }
        if (std::isdigit(static_cast<unsigned char>(c)))
            return number();
        if (c >= 'A' && c <= 'G') {
            // A note name: letter, optional accidental, octave digit.
            size_t end = pos_ + 1;
            if (end < text_.size() && (text_[end] == '#' || text_[end] == 'b'))
                ++end;
            if (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end])) &&
                (end + 1 >= text_.size() || !name_char(text_[end + 1]))) {
                std::string name = text_.substr(pos_, end + 1 - pos_);
                pos_ = end + 1;
                if (auto note = parse_note_name(name))
                    return *note;
                fail(note_out_of_range(name));
                return std::nullopt;
            }
        }
        if (name_char(c) && !std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = pos_;
            while (name_char(peek()))
                ++pos_;
            std::string name = text_.substr(start, pos_ - start);
            if (auto v = lookup_(name))
                return v;
            fail("undefined " + unknown_ + " '" + name + "'");
            return std::nullopt;
        }
        if (c == '\0')
            fail(text_.empty() ? "missing value" : "value missing at the end of '" + text_ + "'");
        else
            fail("unexpected '" + std::string(1, c) + "' in '" + text_ + "'");
        return std::nullopt;
    }

    std::optional<long> number()
    {
        int radix = 10;
        if (peek() == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            radix = 16;
            pos_ += 2;
        } else if (peek() == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'b' || text_[pos_ + 1] == 'B')) {
            radix = 2;
            pos_ += 2;
        }
        size_t start = pos_;
        long v = 0;
        while (pos_ < text_.size()) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
            if (d >= radix)
                break;
            v = v * radix + d;
            if (v > 0x7FFFFFFFL) {
                fail("number too large in '" + text_ + "'");
                return std::nullopt;
            }
            ++pos_;
        }
        if (pos_ == start || name_char(peek())) {
            fail("malformed number in '" + text_ + "'");
            return std::nullopt;
        }
        return v;
    }
};

}  // namespace

std::optional<long> evaluate_expression(const std::string& text, const NameLookup& lookup, std::string& message,
                                        const std::string& unknown)
{
    Parser p(text, lookup, unknown);
    return p.parse(message);
}

}  // namespace sdasm
