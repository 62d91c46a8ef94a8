#include "QVXCore/Logic/StringsFile.h"

#include "QVXCore/Support/Text.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Plist.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tavrel::StringsFile {

namespace {

using Node = Plist::Node;

std::optional<std::string> convertWith(const char* converterName, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(converterName, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // Stop on a malformed sequence instead of substituting: a damaged table
    // should read as unreadable, not as different titles.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::vector<UChar> units(bytes.size() + 1);
    const int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return std::nullopt;
    std::string text;
    icu::UnicodeString(units.data(), length).toUTF8String(text);
    return text;
}

// ASCII-heavy UTF-16 without a mark shows zero bytes in every other place.
std::optional<const char*> guessedUtf16(std::string_view bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return std::nullopt;
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++(i % 2 == 0 ? evenZeros : oddZeros);
    const std::size_t half = bytes.size() / 2;
    if (evenZeros > half / 2 && oddZeros == 0) return "UTF-16BE";
    if (oddZeros > half / 2 && evenZeros == 0) return "UTF-16LE";
    return std::nullopt;
}

// --- The text format ---------------------------------------------------------

class TextParser {
public:
    explicit TextParser(std::string_view text) : text_(text) {}

    // A strings file is a dictionary without its braces; an old-style
    // property list with braces is read as well.
    Node parseTopLevel() {
        skipSpace();
        if (failed_) return nullptr;
        if (peek() == '{') {
            Node dictionary = parseValue();
            skipSpace();
            if (failed_ || at_ != text_.size()) return nullptr;
            return dictionary;
        }
        Node dictionary(plist_new_dict());
        depth_ = 1;
        if (!parseEntries(dictionary.get(), /*closing=*/std::nullopt)) return nullptr;
        return dictionary;
    }

private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool atEnd() const { return at_ >= text_.size(); }

    void skipSpace() {
        while (!atEnd()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (text_.substr(at_, 2) == "/*") {
                const auto end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) {
                    failed_ = true;
                    return;
                }
                at_ = end + 2;
            } else if (text_.substr(at_, 2) == "//") {
                const auto end = text_.find('\n', at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(at_, 3) == "\xEF\xBB\xBF") {
                at_ += 3;  // a stray mark left inside the text
            } else {
                return;
            }
        }
    }

    static bool isUnquoted(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    // Entries "key" = value; up to the closing brace (or the end of the text).
    bool parseEntries(plist_t dictionary, std::optional<char> closing) {
        while (true) {
            skipSpace();
            if (failed_) return false;
            if (atEnd()) return !closing;
            if (closing && peek() == *closing) {
                ++at_;
                return true;
            }
            auto key = parseString();
            if (!key) return false;
            skipSpace();
            if (failed_) return false;
            Node value;
            if (peek() == '=') {
                ++at_;
                skipSpace();
                value = parseValue();
                if (!value) return false;
                skipSpace();
                if (failed_) return false;
            } else {
                value.reset(plist_new_string(key->c_str()));  // "key"; stands for "key" = "key";
            }
            if (peek() != ';') return false;
            ++at_;
            plist_dict_set_item(dictionary, key->c_str(), value.release());
        }
    }

    // One level deeper for the life of a container being read. The tree is
    // freed recursively, so its depth is bounded like any property list's.
    class Level {
    public:
        explicit Level(std::size_t& depth) : depth_(depth) { ++depth_; }
        ~Level() { --depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        bool tooDeep() const { return depth_ > Plist::maximumDepth; }

    private:
        std::size_t& depth_;
    };

    Node parseValue() {
        skipSpace();
        if (failed_ || atEnd()) return nullptr;
        const char c = peek();
        if (c != '{' && c != '(') return parseLeaf();
        const Level level(depth_);
        if (level.tooDeep()) {
            failed_ = true;
            return nullptr;
        }
        if (c == '{') {
            ++at_;
            Node dictionary(plist_new_dict());
            if (!parseEntries(dictionary.get(), '}')) return nullptr;
            return dictionary;
        }
        if (c == '(') {
            ++at_;
            Node array(plist_new_array());
            skipSpace();
            if (peek() == ')') {
                ++at_;
                return array;
            }
            while (true) {
                Node item = parseValue();
                if (!item) return nullptr;
                plist_array_append_item(array.get(), item.release());
                skipSpace();
                if (failed_) return nullptr;
                if (peek() == ',') {
                    ++at_;
                    skipSpace();
                    if (peek() == ')') {  // a trailing comma
                        ++at_;
                        return array;
                    }
                    continue;
                }
                if (peek() == ')') {
                    ++at_;
                    return array;
                }
                return nullptr;
            }
        }
        return nullptr;
    }

    Node parseLeaf() {
        if (peek() == '<') return parseData();
        auto text = parseString();
        if (!text) return nullptr;
        return Node(plist_new_string(text->c_str()));
    }

    Node parseData() {
        ++at_;
        std::string bytes;
        int pending = -1;
        while (!atEnd() && peek() != '>') {
            const char c = text_[at_++];
            int nibble;
            if (c >= '0' && c <= '9') nibble = c - '0';
            else if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
            else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
            else return nullptr;
            if (pending < 0) {
                pending = nibble;
            } else {
                bytes.push_back(static_cast<char>(pending * 16 + nibble));
                pending = -1;
            }
        }
        if (atEnd() || pending >= 0) return nullptr;
        ++at_;
        return Node(plist_new_data(bytes.data(), bytes.size()));
    }

    std::optional<std::string> parseString() {
        if (atEnd()) return std::nullopt;
        const char c = peek();
        if (c == '"' || c == '\'') return parseQuoted(c);
        const std::size_t start = at_;
        while (!atEnd() && isUnquoted(peek())) ++at_;
        if (at_ == start) return std::nullopt;
        return std::string(text_.substr(start, at_ - start));
    }

    static void appendCodePoint(std::string& out, UChar32 c) {
        char buffer[4];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(buffer, length, 4, c, error);
        if (!error) out.append(buffer, static_cast<std::size_t>(length));
    }

    std::optional<std::string> parseQuoted(char quote) {
        ++at_;
        std::string out;
        std::optional<UChar32> highSurrogate;
        auto flushSurrogate = [&] {
            if (highSurrogate) appendCodePoint(out, 0xFFFD);
            highSurrogate.reset();
        };
        while (true) {
            if (atEnd()) return std::nullopt;
            const char c = text_[at_++];
            if (c == quote) break;
            if (c != '\\') {
                flushSurrogate();
                out.push_back(c);
                continue;
            }
            if (atEnd()) return std::nullopt;
            const char e = text_[at_++];
            if (e == 'U' || e == 'u') {
                UChar32 unit = 0;
                int digits = 0;
                while (digits < 4 && !atEnd() && std::isxdigit(static_cast<unsigned char>(peek()))) {
                    const char h = text_[at_++];
                    unit = unit * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                    ++digits;
                }
                if (digits == 0) {
                    flushSurrogate();
                    out.push_back(e);
                } else if (U16_IS_LEAD(unit)) {
                    flushSurrogate();
                    highSurrogate = unit;
                } else if (U16_IS_TRAIL(unit)) {
                    if (highSurrogate) appendCodePoint(out, U16_GET_SUPPLEMENTARY(*highSurrogate, unit));
                    else appendCodePoint(out, 0xFFFD);
                    highSurrogate.reset();
                } else {
                    flushSurrogate();
                    appendCodePoint(out, unit);
                }
                continue;
            }
            flushSurrogate();
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int i = 0; i < 2 && !atEnd() && peek() >= '0' && peek() <= '7'; ++i) value = value * 8 + (text_[at_++] - '0');
                appendCodePoint(out, value);
                continue;
            }
            switch (e) {
                case 'a': out.push_back('\a'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'v': out.push_back('\v'); break;
                default: out.push_back(e); break;  // \" \' \\ and anything else stand for themselves
            }
        }
        flushSurrogate();
        // A string with U+0000 is unreadable here as in the other formats.
        if (out.find('\0') != std::string::npos) return std::nullopt;
        return out;
    }

    std::string_view text_;
    std::size_t depth_ = 0;
    std::size_t at_ = 0;
    bool failed_ = false;
};

bool looksLikeXml(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    return text.starts_with("<?xml") || text.starts_with("<!DOCTYPE") || text.starts_with("<plist");
}

Node parsePlist(std::string_view bytes) {
    if (bytes.size() > maximumFileBytes) return nullptr;
    if (bytes.starts_with("bplist00")) return Plist::parse(bytes);
    auto text = decodedText(bytes);
    if (!text) return nullptr;
    if (looksLikeXml(*text)) return Plist::parse(*text);
    return TextParser(*text).parseTopLevel();
}

// A dictionary whose members are all readable strings.
std::optional<Table> tableOf(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_DICT) return std::nullopt;
    Table table;
    const bool whole = Plist::forEachMember(node, [&](const std::string& key, plist_t value) {
        auto text = Plist::string(value);
        if (!text) return false;
        table[key] = std::move(*text);
        return true;
    });
    if (!whole) return std::nullopt;
    return table;
}

std::optional<std::string> readLimited(const std::filesystem::path& file) {
    return Files::read(file, maximumFileBytes);
}

}  // namespace

std::optional<std::string> decodedText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        if (!Text::isValidUTF8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    if (bytes.starts_with("\xFF\xFE")) return convertWith("UTF-16LE", bytes.substr(2));
    if (bytes.starts_with("\xFE\xFF")) return convertWith("UTF-16BE", bytes.substr(2));
    if (auto utf16 = guessedUtf16(bytes)) return convertWith(*utf16, bytes);
    if (!Text::isValidUTF8(bytes)) return std::nullopt;
    return std::string(bytes);
}

std::optional<Table> parseTable(std::string_view bytes) {
    Node root = parsePlist(bytes);
    return tableOf(root.get());
}

std::optional<Table> readTable(const std::filesystem::path& file) {
    auto bytes = readLimited(file);
    if (!bytes) return std::nullopt;
    return parseTable(*bytes);
}

std::optional<std::map<std::string, Table>> parseTables(std::string_view bytes) {
    Node root = parsePlist(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    std::map<std::string, Table> tables;
    Plist::forEachMember(root.get(), [&](const std::string& key, plist_t value) {
        if (auto table = tableOf(value)) tables[key] = std::move(*table);
        return true;
    });
    return tables;
}

std::optional<std::map<std::string, Table>> readTables(const std::filesystem::path& file) {
    auto bytes = readLimited(file);
    if (!bytes) return std::nullopt;
    return parseTables(*bytes);
}

}  // namespace tavrel::StringsFile
