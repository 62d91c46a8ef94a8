#include "QVXCore/Naming/ProfileLearning.h"

#include "QVXCore/Support/Text.h"

#include <string>
#include <vector>

namespace tavrel::ProfileLearning {

namespace {

// Longest role wording learned as such; longer text is a whole name.
constexpr std::size_t maximumWordingCharacters = 24;
constexpr std::size_t maximumWordingWords = 3;
// Longest name a dictionary entry may hold.
constexpr std::size_t maximumDictionaryCharacters = 32;
// Shorter tokens ("01", "gt") say too little to learn from or match on.
constexpr std::size_t minimumTokenCharacters = 3;

std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return Text::canonicallyEqual(Text::lowercased(a), Text::lowercased(b));
}

// Replaces the entry under `key`, also one spelled in another canonical form.
void setEntry(std::map<std::string, std::string>& map, const std::string& key, std::string value) {
    std::erase_if(map, [&](const auto& entry) { return entry.first != key && Text::nfc(entry.first) == key; });
    map[key] = std::move(value);
}

}  // namespace

bool learn(std::string_view originalName, std::string_view typedName, std::string_view suggestedName,
           TrackRole role, NamingProfile& profile, const NameTokenizer& tokenizer) {
    const std::string typed = Text::trimmed(typedName);
    if (typed.empty()) return false;
    if (Text::canonicallyEqual(typed, suggestedName)) return false;

    const auto tokens = tokenizer.tokenize(originalName).tokens;

    const std::string typedLower = Text::nfc(Text::lowercased(typed));
    bool sharesWord = false;
    for (const auto& token : tokens) {
        if (Text::characterCount(token) < minimumTokenCharacters) continue;
        if (typedLower.find(Text::nfc(Text::lowercased(token))) != std::string::npos) {
            sharesWord = true;
            break;
        }
    }

    const std::size_t typedLength = Text::characterCount(typed);

    // A new word for the role: nothing of the original in it, and short.
    if (!sharesWord && role != TrackRole::unknown && typedLength <= maximumWordingCharacters &&
        wordCount(typed) <= maximumWordingWords) {
        if (equalIgnoringCase(typed, profile.wording(role))) return false;
        setEntry(profile.roleNames, std::string(role.rawValue()), typed);
        return true;
    }

    // Otherwise the user's name for what the original's main word says.
    if (tokens.empty()) return false;
    const std::string* longest = &tokens.front();
    std::size_t longestLength = Text::characterCount(*longest);
    for (const auto& token : tokens) {
        const std::size_t length = Text::characterCount(token);
        if (length > longestLength) {
            longest = &token;
            longestLength = length;
        }
    }
    if (longestLength < minimumTokenCharacters || typedLength > maximumDictionaryCharacters) return false;
    setEntry(profile.dictionary, Text::nfc(Text::lowercased(*longest)), typed);
    return true;
}

}  // namespace tavrel::ProfileLearning
