#include "QVXCore/Audio/MusicAnalysis.h"
#include "QVXCore/Audio/Tuners.h"
#include "QVXCore/Plugins/PluginParameterNames.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>

namespace tavrel::Tuners {

namespace {

using PluginParameterNames::normalised;

bool isNoKeyWord(std::string_view value) {
    const std::string plain = normalised(value);
    return plain == "none" || plain == "off" || plain.empty() || plain == "nokey";
}

bool isOnWord(std::string_view value) {
    const std::string plain = normalised(value);
    return plain == "1" || plain == "on" || plain == "true";
}

bool hasLetter(std::string_view text) {
    static const Text::Regex letter("\\p{L}");
    return letter.search(text).has_value();
}

// The whole text as a decimal number ("+" allowed, as "inf" and "nan").
bool readsAsNumber(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The music signs as the letters a menu may use instead.
std::string plainSigns(std::string_view text) {
    std::string out(text);
    for (auto [sign, letter] : {std::pair{"\u266D", "b"}, std::pair{"\u266F", "#"}})
        for (std::size_t at = out.find(sign); at != std::string::npos; at = out.find(sign, at + 1))
            out.replace(at, std::string_view(sign).size(), letter);
    return out;
}

// The text after its first user-perceived character.
std::string_view afterFirst(std::string_view text) {
    const auto characters = Text::characters(text);
    if (characters.empty()) return {};
    return text.substr(characters.front().size());
}

const std::string* valueAt(const std::vector<std::string>& values, std::optional<std::size_t> position) {
    if (!position || *position >= values.size()) return nullptr;
    return &values[*position];
}

}  // namespace

bool usesFlats(int tonic, bool minor) { return MusicAnalysis::usesFlats(tonic, minor); }

bool isNamedValue(std::string_view text) {
    const std::string trimmed = Text::trimmed(text, Text::Trim::spacesAndTabs);
    if (!hasLetter(trimmed)) return false;
    std::string rest;
    for (char c : trimmed)
        if (c != '%' && c != 'd' && c != 'B' && c != ' ') rest += c;
    return !readsAsNumber(rest);
}

std::optional<Scale> scaleInValue(const std::vector<std::string>& values, std::optional<std::size_t> position) {
    const std::string* value = valueAt(values, position);
    if (!value) return std::nullopt;
    if (auto scale = scaleNamed(*value)) return scale;
    if (isNamedValue(*value)) return Scale::other(Text::trimmed(*value, Text::Trim::spacesAndTabs));
    return std::nullopt;
}

std::optional<Parameters> Kind::parameters(const std::vector<std::string>& names,
                                           const std::vector<std::string>& values) const {
    if (names.size() != values.size() || cannotSet) return std::nullopt;
    const auto key = PluginParameterNames::uniqueIndex(keyParameter, names);
    const auto scale = PluginParameterNames::uniqueIndex(scaleParameter, names);
    if (key) {
        const std::string& shown = values[*key];
        const bool bareNote = tonicNamed(shown).has_value();
        if (settingNamed(shown) && !bareNote) return Parameters{Parameters::Together{*key}};
        std::optional<std::size_t> scalePosition;
        if (scale && (scaleNamed(values[*scale]) || isNamedValue(values[*scale]))) scalePosition = scale;
        if (bareNote) return Parameters{Parameters::Apart{*key, scalePosition}};
        if (isNoKeyWord(shown) && scalePosition) {
            auto named = scaleNamed(values[*scalePosition]);
            if (named && named->kind() == Scale::Case::chromatic)
                return Parameters{Parameters::Apart{*key, scalePosition}};
        }
        return std::nullopt;
    }
    if (!scale) return std::nullopt;
    const std::string& shown = values[*scale];
    if (!settingNamed(shown) || tonicNamed(shown)) return std::nullopt;
    if (auto named = scaleNamed(shown); named && named->kind() == Scale::Case::chromatic) return std::nullopt;
    return Parameters{Parameters::Together{*scale}};
}

std::optional<Setting> Parameters::setting(const std::vector<std::string>& values) const {
    if (auto together = std::get_if<Together>(&layout)) {
        const std::string* value = valueAt(values, together->position);
        return value ? settingNamed(*value) : std::nullopt;
    }
    const auto& apart = std::get<Apart>(layout);
    const std::string* keyValue = valueAt(values, apart.key);
    if (!keyValue) return std::nullopt;
    if (apart.scale && !valueAt(values, apart.scale)) return std::nullopt;
    auto scale = scaleInValue(values, apart.scale);
    auto tonic = tonicNamed(*keyValue);
    if (scale && scale->kind() == Scale::Case::chromatic) return Setting{tonic, scale};
    if (!tonic) return std::nullopt;
    return Setting{tonic, scale};
}

bool Kind::isFollowing(const std::vector<std::string>& names, const std::vector<std::string>& values) const {
    if (!follows) return false;
    auto found = std::ranges::find(names, follows->control);
    if (found == names.end()) return false;
    const auto position = static_cast<std::size_t>(found - names.begin());
    if (position >= values.size()) return false;
    return isOnWord(values[position]);
}

bool spelledLikeKey(std::string_view choice, const Key& key) {
    const std::string plain = plainSigns(choice);
    std::string_view word = plain;
    const std::size_t begin = word.find_first_not_of(' ');
    if (begin != std::string_view::npos) {
        word = word.substr(begin);
        word = word.substr(0, word.find(' '));
    }
    if (usesFlats(key.tonic, key.minor)) return afterFirst(word).find('b') != std::string_view::npos;
    return word.find('#') != std::string_view::npos;
}

std::optional<std::size_t> combinedChoice(const Key& key, const std::vector<std::string>& choices) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        auto setting = settingNamed(choices[i]);
        if (!setting || !setting->tonic || !setting->scale || *setting->tonic != key.tonic) continue;
        if (*setting->scale == (key.minor ? Scale::minor() : Scale::major())) candidates.push_back(i);
    }
    if (candidates.empty()) return std::nullopt;
    for (std::size_t i : candidates)
        if (spelledLikeKey(choices[i], key)) return i;
    return candidates.front();
}

std::optional<std::size_t> keyChoice(int tonic, const std::vector<std::string>& choices, bool flats) {
    const int wanted = ((tonic % 12) + 12) % 12;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (tonicNamed(choices[i]) == wanted) candidates.push_back(i);
    if (candidates.empty()) return std::nullopt;
    for (std::size_t i : candidates) {
        const std::string plain = plainSigns(choices[i]);
        if (flats ? afterFirst(plain).find('b') != std::string_view::npos : plain.find('#') != std::string::npos)
            return i;
    }
    return candidates.front();
}

std::optional<std::size_t> scaleChoice(bool minor, const std::vector<std::string>& choices) {
    const Scale wanted = minor ? Scale::minor() : Scale::major();
    const std::string word = minor ? "minor" : "major";
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (scaleNamed(choices[i]) == wanted) candidates.push_back(i);
    if (candidates.empty()) return std::nullopt;
    for (std::size_t i : candidates)
        if (normalised(choices[i]) == word) return i;
    return candidates.front();
}

}  // namespace tavrel::Tuners
