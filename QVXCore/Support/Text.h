#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::Text {

// UTF-8 text rules, all through ICU.

// Whether the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view text);

std::string nfc(std::string_view text);
// Equal under canonical equivalence (NFC of both).
bool canonicallyEqual(std::string_view a, std::string_view b);
// User-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view text);
// The first `count` user-perceived characters.
std::string prefixCharacters(std::string_view text, std::size_t count);
// Root-locale case mapping.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// What trimming removes from the ends of a text.
enum class Trim {
    whiteSpace,     // Unicode white space, new lines included
    spacesAndTabs,  // space separators and tabs; line breaks stay
    blanks,         // horizontal white space (u_isblank); line breaks stay
};
std::string trimmed(std::string_view text, Trim what = Trim::whiteSpace);
// Only the letters, marks and numbers of any script; everything else
// (spaces, punctuation, symbols, malformed bytes) is dropped.
std::string alphanumericsOnly(std::string_view text);
// The text's user-perceived characters, as views into it.
std::vector<std::string_view> characters(std::string_view text);
// Collation in the file browser's order (root locale, numbers compared by
// value): negative, zero or positive.
int compareForBrowser(std::string_view a, std::string_view b);

// A compiled ICU regular expression. Patterns use ICU syntax.
class Regex {
public:
    struct Match {
        std::size_t begin = 0, end = 0;  // byte offsets into the searched text
        std::vector<std::optional<std::string>> groups;  // [0] is the whole match
    };

    // Throws std::invalid_argument with ICU's reason on a malformed pattern.
    explicit Regex(std::string_view pattern, bool caseInsensitive = false);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // Thread-safe: each call uses its own matcher.
    bool fullMatch(std::string_view text) const;
    std::optional<Match> search(std::string_view text, std::size_t fromByte = 0) const;
    std::vector<Match> searchAll(std::string_view text) const;
    // `replacement` may name groups as $1; a literal $ or \ is escaped with \.
    // A replacement naming a missing group leaves the text unchanged.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavrel::Text
