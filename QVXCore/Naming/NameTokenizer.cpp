#include "QVXCore/Naming/NameTokenizer.h"

#include "QVXCore/Naming/ClassifierRules.h"
#include "QVXCore/Naming/NameReadability.h"
#include "QVXCore/Support/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

namespace tavrel {

namespace {

using WordSet = std::unordered_set<std::string>;

const WordSet& keyQualifiers() {
    static const WordSet words{"min", "minor", "maj", "major"};
    return words;
}

const WordSet& formatWords() {
    static const WordSet words{"other", "stem", "stems", "wet", "dry", "bip", "loop", "oneshot",
                               "one", "shot", "full", "mix", "print", "bounce", "render"};
    return words;
}

const WordSet& fillerWords() {
    static const WordSet words{"audio", "file", "files", "copy", "final", "new", "untitled", "sample",
                               "samples", "take", "comp", "ver", "version", "edit", "bpm"};
    return words;
}

// Words that read as themselves, never as a known word plus stray letters.
const WordSet& unsplitWords() {
    static const WordSet words{
        "beat", "ride", "roll", "fill", "hook", "sing", "send", "boom", "break", "bell",
        "bells", "horn", "horns", "harp", "mono", "poly", "stack", "stacks", "return", "master",
        "noise", "impact", "reverse", "texture", "keys", "organ", "folder", "sweep", "square", "groove",
        "tops", "chop", "chops", "verse", "voice", "rain", "chime", "chimes", "open", "closed"};
    return words;
}

// Endings that do not make a remainder after a leading known word ('kicking').
const WordSet& wordEndings() {
    static const WordSet words{"ing", "ings", "in", "ed", "er", "ers", "ly", "ness", "ment", "ful", "less", "est"};
    return words;
}

const Text::Regex& notePattern() {
    static const Text::Regex pattern("^[A-G](#|b|♯|♭)?$", /*caseInsensitive=*/true);
    return pattern;
}

const Text::Regex& keyPattern() {
    static const Text::Regex pattern("^[A-G](#|b)?(m|min|maj|minor|major)$", /*caseInsensitive=*/true);
    return pattern;
}

constexpr int lowestTempo = 60;
constexpr int highestTempo = 200;
constexpr std::size_t capitalCodeLimit = 6;

bool isSeparator(std::string_view character) {
    static constexpr std::string_view separators = "_-. /\\|()[]{}+,";
    return character.size() == 1 && separators.find(character[0]) != std::string_view::npos;
}

// Frozen sets are safe to read from any thread.
const icu::UnicodeSet& frozenSet(const char* pattern, std::unique_ptr<icu::UnicodeSet>& slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot = std::make_unique<icu::UnicodeSet>(icu::UnicodeString(pattern, -1, US_INV), status);
    slot->freeze();
    return *slot;
}

const icu::UnicodeSet& lettersAndMarks() {
    static std::unique_ptr<icu::UnicodeSet> slot;
    static const icu::UnicodeSet& set = frozenSet("[[:L:][:M:]]", slot);
    return set;
}

const icu::UnicodeSet& decimalDigits() {
    static std::unique_ptr<icu::UnicodeSet> slot;
    static const icu::UnicodeSet& set = frozenSet("[:Nd:]", slot);
    return set;
}

bool containsAny(const icu::UnicodeSet& set, std::string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    return set.spanUTF8(text.data(), length, USET_SPAN_NOT_CONTAINED) < length;
}

// The character classes a word break looks at, taken from a character's
// first scalar.
struct CharacterClass {
    bool letter = false, number = false, lower = false, upper = false;
};

CharacterClass classify(std::string_view character) {
    CharacterClass made;
    if (character.empty()) return made;
    UChar32 c;
    int32_t i = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i, static_cast<int32_t>(character.size()), c);
    if (c < 0) return made;
    made.letter = u_isalpha(c);
    made.number = (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
    made.lower = u_hasBinaryProperty(c, UCHAR_LOWERCASE);
    made.upper = u_hasBinaryProperty(c, UCHAR_UPPERCASE);
    return made;
}

// The text cut into user-perceived characters (byte views into `text`).
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.empty()) return out;
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    UErrorCode status = U_ZERO_ERROR;
    UText* handle = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (breaks && handle && U_SUCCESS(status)) {
        breaks->setText(handle, status);
        if (U_SUCCESS(status)) {
            int32_t start = breaks->first();
            for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
                out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
            }
        }
    }
    if (handle) utext_close(handle);
    if (out.empty()) {
        // Without break data, fall back to code points.
        int32_t i = 0;
        const auto length = static_cast<int32_t>(text.size());
        while (i < length) {
            int32_t start = i;
            UChar32 c;
            U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
            out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out;
}

// A whole-word decimal integer of ASCII digits within the 64-bit range.
std::optional<int64_t> decimalInteger(std::string_view word) {
    if (word.empty()) return std::nullopt;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::string lower(std::string_view text) { return Text::nfc(Text::lowercased(text)); }

bool isCapitalCode(const std::string& word) {
    return Text::characterCount(word) <= capitalCodeLimit && Text::nfc(Text::uppercased(word)) == word &&
           containsAny(lettersAndMarks(), word) && !containsAny(decimalDigits(), word);
}

}  // namespace

const NameTokenizer& NameTokenizer::standard() {
    static const NameTokenizer tokenizer{TrackClassifier::vocabulary(), true};
    return tokenizer;
}

std::vector<std::string> NameTokenizer::words(std::string_view name) {
    const std::string text = Text::nfc(name);
    std::vector<std::string> out;
    std::string current;
    CharacterClass previous;  // of the last character of `current`
    auto finish = [&] {
        if (!current.empty()) out.push_back(std::move(current));
        current.clear();
    };
    for (std::string_view character : characters(text)) {
        if (isSeparator(character)) {
            finish();
            continue;
        }
        CharacterClass now = classify(character);
        if (!current.empty() && ((previous.lower && now.upper) || (previous.letter && now.number) ||
                                 (previous.number && now.letter))) {
            out.push_back(std::move(current));
            current.clear();
        }
        current.append(character);
        previous = now;
    }
    finish();
    return out;
}

const std::vector<std::string>& NameTokenizer::strayLetterWords() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> made;
        for (const std::string& word : TrackClassifier::vocabulary()) {
            if (word.size() > 3 && !TrackClassifier::hasNonLetter(word) && !unsplitWords().contains(word)) {
                made.push_back(word);
            }
        }
        if (!unsplitWords().contains("vox")) made.push_back("vox");
        std::sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
            if (a.size() != b.size()) return a.size() > b.size();
            return a < b;
        });
        made.erase(std::unique(made.begin(), made.end()), made.end());
        return made;
    }();
    return list;
}

std::optional<NameTokenizer::StrayLetterSplit> NameTokenizer::splitStrayLetters(std::string_view lowerWord) {
    // Only plain ASCII letters get here, so bytes are characters.
    const std::string x(lowerWord);
    if (TrackClassifier::hasNonLetter(x) || x.size() < 4) return std::nullopt;
    if (auto model = NameReadability::model(); model && model->dictionary.contains(x)) return std::nullopt;
    if (NameReadability::studioWords().contains(x)) return std::nullopt;

    auto score = [](const std::string& remainder) {
        if (TrackClassifier::vocabulary().contains(remainder)) return 3;
        if (remainder.size() <= 2) return 2;
        if (NameReadability::isReadable(remainder)) return 1;
        return 0;
    };
    std::optional<StrayLetterSplit> best;
    int bestScore = -1;
    auto consider = [&](const std::string& known, std::string remainder, bool knownFirst) {
        int s = score(remainder);
        if (!best || s > bestScore || (s == bestScore && known.size() > best->known.size())) {
            best = StrayLetterSplit{known, std::move(remainder), knownFirst};
            bestScore = s;
        }
    };
    for (const std::string& known : strayLetterWords()) {
        if (known.size() >= x.size()) continue;
        if (x.starts_with(known)) {
            std::string remainder = x.substr(known.size());
            if (!wordEndings().contains(remainder)) consider(known, std::move(remainder), true);
        }
        if (x.ends_with(known)) consider(known, x.substr(0, x.size() - known.size()), false);
    }
    return best;
}

NameTokenizer::Result NameTokenizer::tokenize(std::string_view name) const {
    Result result;
    const std::vector<std::string> ws = words(name);

    // Step 1: a note followed by a qualifier ('A minor', 'Eb Major').
    std::vector<bool> keyWord(ws.size(), false);
    for (std::size_t i = 0; i + 1 < ws.size(); ++i) {
        std::string next = lower(ws[i + 1]);
        if (keyQualifiers().contains(next) && notePattern().fullMatch(ws[i])) {
            result.detectedKey = ws[i] + " " + next;
            keyWord[i] = keyWord[i + 1] = true;
        }
    }

    for (std::size_t i = 0; i < ws.size(); ++i) {
        const std::string& w = ws[i];
        std::string l = lower(w);
        const bool isProtected = protectedTokens.contains(l);
        if (keyWord[i]) {
            result.discarded.push_back(w);
            continue;
        }
        if (auto n = decimalInteger(l)) {
            if (*n >= lowestTempo && *n <= highestTempo) {
                result.discarded.push_back(w);
                result.detectedTempo = static_cast<int>(*n);
            } else {
                result.tokens.push_back(std::move(l));
            }
            continue;
        }
        if (keyPattern().fullMatch(l)) {
            result.discarded.push_back(w);
            result.detectedKey = w;
            continue;
        }
        if (formatWords().contains(l) || fillerWords().contains(l)) {
            result.discarded.push_back(w);
            continue;
        }
        if (readsStrayLetters && !isProtected) {
            if (auto split = splitStrayLetters(l)) {
                const std::string& r = split->remainder;
                const bool dropRemainder = formatWords().contains(r) || fillerWords().contains(r) ||
                                           !NameReadability::isReadable(r);
                if (dropRemainder) {
                    result.discarded.push_back(r);
                    result.tokens.push_back(split->known);
                } else if (split->knownFirst) {
                    result.tokens.push_back(split->known);
                    result.tokens.push_back(r);
                } else {
                    result.tokens.push_back(r);
                    result.tokens.push_back(split->known);
                }
                continue;
            }
        }
        if (!isProtected && isCapitalCode(w)) {
            result.discarded.push_back(w);
            continue;
        }
        if (readsStrayLetters && !isProtected && l.size() >= 3 && !TrackClassifier::hasNonLetter(l) &&
            !NameReadability::isReadable(l)) {
            result.discarded.push_back(w);
            continue;
        }
        result.tokens.push_back(std::move(l));
    }
    return result;
}

}  // namespace tavrel
