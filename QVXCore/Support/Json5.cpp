#include "QVXCore/Support/Json5.h"

#include "QVXCore/Support/Text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tavrel::Json5 {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<Json::Value> document() {
        if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
        Json::Value value;
        if (!skipSpace() || !readValue(value, 0) || !skipSpace() || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    bool atEnd() const { return at_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }

    // White space and comments; false on an unclosed block comment.
    bool skipSpace() {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++at_;
            } else if (c == '/' && peek(1) == '/') {
                while (!atEnd() && peek() != '\n' && peek() != '\r') ++at_;
            } else if (c == '/' && peek(1) == '*') {
                const auto end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) return false;
                at_ = end + 2;
            } else if (text_.substr(at_).starts_with("\xC2\xA0")) {
                at_ += 2;  // no-break space
            } else if (text_.substr(at_).starts_with("\xE2\x80\xA8") || text_.substr(at_).starts_with("\xE2\x80\xA9") ||
                       text_.substr(at_).starts_with("\xEF\xBB\xBF")) {
                at_ += 3;  // line and paragraph separators, a stray byte-order mark
            } else {
                break;
            }
        }
        return true;
    }

    bool readValue(Json::Value& out, int depth) {
        if (atEnd()) return false;
        const char c = peek();
        if (c == '{') return readObject(out, depth + 1);
        if (c == '[') return readArray(out, depth + 1);
        if (c == '"' || c == '\'') {
            std::string text;
            if (!readString(text)) return false;
            out = std::move(text);
            return true;
        }
        if (word("true")) return out = true, true;
        if (word("false")) return out = false, true;
        if (word("null")) return out = nullptr, true;
        return readNumber(out);
    }

    // A literal not followed by an identifier character.
    bool word(std::string_view literal) {
        if (!text_.substr(at_).starts_with(literal)) return false;
        if (identifierPart(peek(literal.size()))) return false;
        at_ += literal.size();
        return true;
    }

    static bool identifierStart(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    static bool identifierPart(char c) { return identifierStart(c) || (c >= '0' && c <= '9'); }

    bool readObject(Json::Value& out, int depth) {
        if (depth > maximumDepth) return false;
        ++at_;
        out = Json::Value::object();
        while (true) {
            if (!skipSpace() || atEnd()) return false;
            if (peek() == '}') {
                ++at_;
                return true;
            }
            std::string key;
            if (peek() == '"' || peek() == '\'') {
                if (!readString(key)) return false;
            } else {
                if (!identifierStart(peek())) return false;
                const std::size_t start = at_;
                while (!atEnd() && identifierPart(peek())) ++at_;
                key.assign(text_.substr(start, at_ - start));
                if (!Text::isValidUTF8(key)) return false;
            }
            if (!skipSpace() || peek() != ':') return false;
            ++at_;
            if (!skipSpace()) return false;
            Json::Value member;
            if (!readValue(member, depth)) return false;
            out[key] = std::move(member);
            if (!skipSpace() || atEnd()) return false;
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != '}') return false;
        }
    }

    bool readArray(Json::Value& out, int depth) {
        if (depth > maximumDepth) return false;
        ++at_;
        out = Json::Value::array();
        while (true) {
            if (!skipSpace() || atEnd()) return false;
            if (peek() == ']') {
                ++at_;
                return true;
            }
            Json::Value item;
            if (!readValue(item, depth)) return false;
            out.push_back(std::move(item));
            if (!skipSpace() || atEnd()) return false;
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != ']') return false;
        }
    }

    static void appendUTF8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::optional<std::uint32_t> hex(std::size_t digits) {
        if (text_.size() - at_ < digits) return std::nullopt;
        std::uint32_t value = 0;
        const auto* first = text_.data() + at_;
        const auto result = std::from_chars(first, first + digits, value, 16);
        if (result.ec != std::errc() || result.ptr != first + digits) return std::nullopt;
        at_ += digits;
        return value;
    }

    bool readString(std::string& out) {
        const char quote = peek();
        ++at_;
        while (true) {
            if (atEnd()) return false;
            const char c = text_[at_++];
            if (c == quote) break;
            if (c == '\n' || c == '\r') return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) return false;
            const char e = text_[at_++];
            switch (e) {
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r':
                    out += '\r';
                    break;
                case 't': out += '\t'; break;
                case 'v': out += '\v'; break;
                case '0':
                    if (peek() >= '0' && peek() <= '9') return false;
                    out += '\0';
                    break;
                case '\n': break;  // line continuation
                case '\r':
                    if (peek() == '\n') ++at_;
                    break;
                case 'x': {
                    const auto code = hex(2);
                    if (!code) return false;
                    appendUTF8(out, *code);
                    break;
                }
                case 'u': {
                    auto code = hex(4);
                    if (!code) return false;
                    if (*code >= 0xD800 && *code <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
                        const std::size_t back = at_;
                        at_ += 2;
                        const auto low = hex(4);
                        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                        } else {
                            at_ = back;
                        }
                    }
                    if (*code >= 0xD800 && *code <= 0xDFFF) return false;  // a lone surrogate
                    appendUTF8(out, *code);
                    break;
                }
                default:
                    if (e >= '1' && e <= '9') return false;
                    out += e;  // \" \' \\ \/ and any other character stand for themselves
            }
        }
        return Text::isValidUTF8(out);
    }

    bool readNumber(Json::Value& out) {
        bool negative = false;
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            ++at_;
        }
        if (word("Infinity")) {
            out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            return true;
        }
        if (word("NaN")) {
            out = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            at_ += 2;
            const std::size_t start = at_;
            while (!atEnd() && std::isxdigit(static_cast<unsigned char>(peek()))) ++at_;
            if (at_ == start || identifierPart(peek())) return false;
            std::uint64_t value = 0;
            const auto result = std::from_chars(text_.data() + start, text_.data() + at_, value, 16);
            if (result.ec == std::errc() && value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                const auto whole = static_cast<std::int64_t>(value);
                out = negative ? -whole : whole;
            } else {
                double approximate = 0;
                for (std::size_t i = start; i < at_; ++i) {
                    const char d = text_[i];
                    approximate = approximate * 16 + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                }
                out = negative ? -approximate : approximate;
            }
            return true;
        }
        const std::size_t start = at_;
        std::size_t digits = 0;
        bool fractional = false;
        while (!atEnd() && peek() >= '0' && peek() <= '9') ++at_, ++digits;
        if (digits > 1 && text_[start] == '0') return false;  // no leading zeros
        if (peek() == '.') {
            fractional = true;
            ++at_;
            while (!atEnd() && peek() >= '0' && peek() <= '9') ++at_, ++digits;
        }
        if (digits == 0) return false;
        if (peek() == 'e' || peek() == 'E') {
            fractional = true;
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            const std::size_t exponent = at_;
            while (!atEnd() && peek() >= '0' && peek() <= '9') ++at_;
            if (at_ == exponent) return false;
        }
        if (identifierPart(peek())) return false;
        std::string number(text_.substr(start, at_ - start));
        if (number.starts_with('.')) number.insert(0, "0");
        if (!fractional) {
            std::int64_t value = 0;
            const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
            if (result.ec == std::errc() && result.ptr == number.data() + number.size()) {
                out = negative ? -value : value;
                return true;
            }
        }
        double value = 0;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (result.ptr != number.data() + number.size()) return false;
        if (result.ec == std::errc::result_out_of_range)
            value = number.find_first_of("eE") != std::string::npos && number.find("e-") != std::string::npos
                        ? 0.0
                        : std::numeric_limits<double>::infinity();
        else if (result.ec != std::errc())
            return false;
        out = negative ? -value : value;
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<Json::Value> parse(std::string_view text) {
    try {
        return Reader(text).document();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tavrel::Json5
