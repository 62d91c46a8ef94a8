#include "QVXCore/Naming/NameFormat.h"
#include "QVXCore/Naming/NameTokenizer.h"
#include "QVXCore/Naming/SuggestionEngine.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace tavrel {

namespace {

// Pieces of `text` between occurrences of `separator`, empty pieces dropped.
std::vector<std::string> pieces(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& words, std::string_view glue) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out += glue;
        out += words[i];
    }
    return out;
}

// Removes every byte of `characters` (ASCII only) from both ends.
std::string trimmedOf(std::string_view text, std::string_view characters) {
    const auto begin = text.find_first_not_of(characters);
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(characters);
    return std::string(text.substr(begin, end - begin + 1));
}

void collapse(std::string& text, std::string_view doubled) {
    const std::string_view single = doubled.substr(0, doubled.size() / 2);
    for (auto at = text.find(doubled); at != std::string::npos; at = text.find(doubled, at))
        text.replace(at, doubled.size(), single);
}

std::string folded(std::string_view name) { return Text::nfc(Text::lowercased(name)); }

// A dictionary entry for a lower-case key: exact first, then under
// canonical equivalence (keys typed on another machine may be decomposed).
const std::string* dictionaryEntry(const std::map<std::string, std::string>& dictionary, const std::string& key) {
    if (auto it = dictionary.find(key); it != dictionary.end()) return &it->second;
    for (const auto& [entryKey, value] : dictionary)
        if (Text::canonicallyEqual(entryKey, key)) return &value;
    return nullptr;
}

std::int64_t usableLength(std::int64_t maxLength) { return std::max<std::int64_t>(maxLength, 0); }

}  // namespace

std::string SuggestionEngine::buildName(TrackRole role, const std::optional<std::string>& subrole,
                                        std::int64_t trackNumber, std::int64_t index, std::string_view currentName,
                                        SeenNames& seen) const {
    const std::vector<std::string> tokens = NameTokenizer::standard().tokenize(currentName).tokens;

    std::string wording = profile_.wording(role);
    const std::string* learned = nullptr;
    for (const std::string& token : tokens)
        if ((learned = dictionaryEntry(profile_.dictionary, Text::lowercased(token)))) break;
    if (!learned) learned = dictionaryEntry(profile_.dictionary, Text::lowercased(wording));
    if (learned) wording = *learned;

    const std::string_view glue = profile_.separator == NamingProfile::Separator::none
                                      ? std::string_view(" ")
                                      : profile_.separator.text();
    const std::string cleaned = tokens.empty() ? std::string(currentName) : joined(tokens, glue);

    std::string rendered;
    const bool usesOriginal = profile_.format.find("{orig}") != std::string::npos ||
                              profile_.format.find("{raw}") != std::string::npos;
    if (role == TrackRole::unknown && !usesOriginal) {
        rendered = std::string(currentName);
    } else {
        const NameFormat::Context context{wording, role, trackNumber, index, cleaned, std::string(currentName),
                                          subrole};
        rendered = NameFormat::render(profile_.format, context);
    }

    // Finished before numbering: a number added first could be cut away
    // again and leave two tracks with one name.
    std::string finished = finishName(styleName(rendered));
    if (role == TrackRole::unknown) return finished;
    return numberRepeat(finished, seen);
}

std::string SuggestionEngine::styleName(std::string_view text) const {
    std::string styled = Text::trimmed(text, Text::Trim::blanks);
    switch (profile_.casing) {
        case NamingProfile::Casing::asIs: break;
        case NamingProfile::Casing::title: {
            std::vector<std::string> words = pieces(styled, ' ');
            for (std::string& word : words) {
                if (word == Text::uppercased(word)) continue;  // 808, BGV, FX
                const std::string first = Text::prefixCharacters(word, 1);
                word = Text::uppercased(first) + word.substr(first.size());
            }
            styled = joined(words, " ");
            break;
        }
        case NamingProfile::Casing::upper: styled = Text::uppercased(styled); break;
        case NamingProfile::Casing::lower: styled = Text::lowercased(styled); break;
    }
    if (profile_.separator != NamingProfile::Separator::space)
        styled = joined(pieces(styled, ' '), profile_.separator.text());
    return styled;
}

std::string SuggestionEngine::numberRepeat(std::string_view finishedName, SeenNames& seen) const {
    const std::string key = folded(finishedName);
    std::int64_t& count = seen.counts[key];
    ++count;
    if (profile_.numbering == NamingProfile::Numbering::none) return std::string(finishedName);
    if (count < 2 && !seen.given.contains(key)) {
        seen.given.insert(key);
        return std::string(finishedName);
    }
    // A first occurrence that an earlier number already produced ("Kick 2"
    // after a numbered Kick) is numbered as well.
    if (count < 2) count = 2;

    const std::string separator(profile_.separator.text());
    const auto maxLength = usableLength(profile_.maxLength);
    for (;; ++count) {
        const std::string suffix = separator + (profile_.numbering == NamingProfile::Numbering::suffixPadded
                                                    ? fmt::format("{:02d}", count)
                                                    : fmt::format("{}", count));
        // Room for the name's own letters; at least one is kept, so only a
        // maxLength too small for one letter and the number is exceeded.
        const auto room = std::max<std::int64_t>(maxLength - static_cast<std::int64_t>(Text::characterCount(suffix)), 1);
        std::string base(finishedName);
        if (static_cast<std::int64_t>(Text::characterCount(base)) > room) {
            base = Text::prefixCharacters(base, static_cast<std::size_t>(room));
            const std::string cutAt = trimmedOf(base, " " + separator);
            if (!cutAt.empty()) base = cutAt;
        }
        std::string candidate = base + suffix;
        std::string candidateKey = folded(candidate);
        if (seen.given.insert(candidateKey).second) return candidate;
    }
}

std::string SuggestionEngine::finishName(std::string_view text) const {
    std::string name = Text::trimmed(text);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == ':' || c == '\n' || c == '\r' || c == '\t'; },
        ' ');
    collapse(name, "  ");
    // What a slash or colon left at either end is no part of the name.
    name = trimmedOf(name, " ");
    const bool joinsWithMark = profile_.separator == NamingProfile::Separator::underscore ||
                               profile_.separator == NamingProfile::Separator::hyphen;
    const std::string separator(profile_.separator.text());
    if (joinsWithMark) {
        collapse(name, separator + separator);
        name = trimmedOf(name, separator);
    }
    const auto maxLength = usableLength(profile_.maxLength);
    if (static_cast<std::int64_t>(Text::characterCount(name)) > maxLength) {
        name = Text::prefixCharacters(name, static_cast<std::size_t>(maxLength));
        name = trimmedOf(name, " " + separator);
    }
    if (name.empty()) return "Untitled";
    return name;
}

}  // namespace tavrel
