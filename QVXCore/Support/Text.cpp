#include "QVXCore/Support/Text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tavrel::Text {

namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// UTF-8 text seen through ICU without copying; break and match positions
// are byte offsets into `text`.
struct Utf8Text {
    explicit Utf8Text(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        handle = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) handle = nullptr;
    }
    ~Utf8Text() {
        if (handle) utext_close(handle);
    }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
    UText* handle = nullptr;
};

// ICU break iterators and collators are not for concurrent use: one of
// each per thread.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

icu::Collator* browserCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return collator.get();
}

// Byte offset after `count` user-perceived characters (or the end).
std::size_t characterBoundary(std::string_view text, std::size_t count, std::size_t* counted) {
    std::size_t seen = 0;
    std::size_t end = 0;
    Utf8Text utext(text);
    icu::BreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    if (!breaks || !utext.handle) {
        // Without ICU data, fall back to code points.
        int32_t i = 0;
        const auto length = static_cast<int32_t>(text.size());
        while (i < length && seen < count) {
            UChar32 c;
            U8_NEXT(text.data(), i, length, c);
            (void)c;
            ++seen;
        }
        if (counted) *counted = seen;
        return static_cast<std::size_t>(i);
    }
    breaks->setText(utext.handle, status);
    if (U_FAILURE(status)) return 0;
    breaks->first();
    while (seen < count) {
        int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) break;
        end = static_cast<std::size_t>(next);
        ++seen;
    }
    // Leave the iterator on an empty text rather than on the caller's bytes.
    static const icu::UnicodeString empty;
    breaks->setText(empty);
    if (counted) *counted = seen;
    return end;
}

}  // namespace

bool isValidUTF8(std::string_view text) {
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString unicode = toUnicode(text);
    if (normalizer->isNormalized(unicode, status) && U_SUCCESS(status)) return toUtf8(unicode);
    status = U_ZERO_ERROR;
    icu::UnicodeString normalized = normalizer->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    return toUtf8(normalized);
}

bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

std::size_t characterCount(std::string_view text) {
    std::size_t counted = 0;
    characterBoundary(text, text.size(), &counted);
    return counted;
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, characterBoundary(text, count, nullptr)));
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toUpper(icu::Locale::getRoot());
    return toUtf8(unicode);
}

namespace {
bool trims(Trim what, UChar32 c) {
    switch (what) {
        case Trim::whiteSpace: return u_isUWhiteSpace(c);
        case Trim::spacesAndTabs: return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
        case Trim::blanks: return u_isblank(c);
    }
    return false;
}
}  // namespace

std::string trimmed(std::string_view text, Trim what) {
    const char* data = text.data();
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(data, next, length, c);
        if (c < 0 || !trims(what, c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(data, begin, previous, c);
        if (c < 0 || !trims(what, c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string alphanumericsOnly(std::string_view text) {
    std::string out;
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0)
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    if (text.empty()) return result;
    Utf8Text utext(text);
    icu::BreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    if (breaks && utext.handle) {
        breaks->setText(utext.handle, status);
        if (U_SUCCESS(status)) {
            int32_t start = breaks->first();
            for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
                result.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
                start = end;
            }
        }
        // Leave the iterator on an empty text rather than on the caller's bytes.
        static const icu::UnicodeString empty;
        breaks->setText(empty);
    }
    if (!result.empty()) return result;
    // Without ICU's break data, fall back to code points.
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        (void)c;
        result.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return result;
}

int compareForBrowser(std::string_view a, std::string_view b) {
    icu::Collator* collator = browserCollator();
    if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
    return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

// ---- Regex ----

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

struct Matcher {
    Matcher(const icu::RegexPattern& pattern, std::string_view text) : utext(text) {
        UErrorCode status = U_ZERO_ERROR;
        matcher.reset(pattern.matcher(status));
        if (U_FAILURE(status) || !utext.handle) {
            matcher.reset();
            return;
        }
        matcher->reset(utext.handle);
    }
    Utf8Text utext;
    std::unique_ptr<icu::RegexMatcher> matcher;
};

Regex::Match currentMatch(icu::RegexMatcher& matcher, std::string_view text) {
    Regex::Match match;
    UErrorCode status = U_ZERO_ERROR;
    match.begin = static_cast<std::size_t>(matcher.start64(status));
    match.end = static_cast<std::size_t>(matcher.end64(status));
    const int32_t groups = matcher.groupCount();
    match.groups.reserve(static_cast<std::size_t>(groups) + 1);
    for (int32_t group = 0; group <= groups; ++group) {
        status = U_ZERO_ERROR;
        int64_t begin = matcher.start64(group, status);
        int64_t end = matcher.end64(group, status);
        if (U_FAILURE(status) || begin < 0 || end < begin) {
            match.groups.emplace_back(std::nullopt);
        } else {
            match.groups.emplace_back(
                std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin))));
        }
    }
    return match;
}

}  // namespace

Regex::Regex(std::string_view pattern, bool caseInsensitive) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    impl_->pattern.reset(icu::RegexPattern::compile(toUnicode(pattern),
                                                    caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, where, status));
    if (U_FAILURE(status)) {
        throw std::invalid_argument("Malformed regular expression \u201c" + std::string(pattern) + "\u201d (" +
                                    u_errorName(status) + " at offset " + std::to_string(where.offset) + ")");
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::fullMatch(std::string_view text) const {
    Matcher m(*impl_->pattern, text);
    if (!m.matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool matched = m.matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

std::optional<Regex::Match> Regex::search(std::string_view text, std::size_t fromByte) const {
    if (fromByte > text.size()) return std::nullopt;
    Matcher m(*impl_->pattern, text);
    if (!m.matcher) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!m.matcher->find(static_cast<int64_t>(fromByte), status) || U_FAILURE(status)) return std::nullopt;
    return currentMatch(*m.matcher, text);
}

std::vector<Regex::Match> Regex::searchAll(std::string_view text) const {
    std::vector<Match> matches;
    Matcher m(*impl_->pattern, text);
    if (!m.matcher) return matches;
    UErrorCode status = U_ZERO_ERROR;
    while (m.matcher->find(status) && U_SUCCESS(status)) matches.push_back(currentMatch(*m.matcher, text));
    return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = toUnicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString result = matcher->replaceAll(toUnicode(replacement), status);
    if (U_FAILURE(status)) return std::string(text);
    return toUtf8(result);
}

}  // namespace tavrel::Text
