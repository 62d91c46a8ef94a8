#include "QVXCore/Projects/FileNamePattern.h"

#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace tavrel {

namespace {

using Case = FileNamePattern::Case;

constexpr std::array<std::pair<Case, std::string_view>, 4> caseNames{{
    {Case::asIs, "asIs"},
    {Case::upper, "upper"},
    {Case::lower, "lower"},
    {Case::title, "title"},
}};

bool isSeparator(std::string_view character) {
    return character.size() == 1 && FileNamePattern::separatorCharacters.find(character[0]) != std::string_view::npos;
}

std::string trimmedBlanks(std::string_view text) { return Text::trimmed(text, Text::Trim::blanks); }

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// Cut at blanks, empty pieces dropped, first character of each piece upper
// case, the rest of the piece as it was.
std::string titled(std::string_view name) {
    std::string out;
    std::size_t at = 0;
    while (at <= name.size()) {
        std::size_t end = name.find(' ', at);
        if (end == std::string_view::npos) end = name.size();
        std::string_view piece = name.substr(at, end - at);
        if (!piece.empty()) {
            const auto characters = Text::characters(piece);
            if (!out.empty()) out += ' ';
            out += Text::uppercased(characters.front());
            out += piece.substr(characters.front().size());
        }
        at = end + 1;
    }
    return out;
}

std::string cased(std::string_view name, Case trackCase) {
    switch (trackCase) {
        case Case::upper: return Text::uppercased(name);
        case Case::lower: return Text::lowercased(name);
        case Case::title: return titled(name);
        case Case::asIs: break;
    }
    return std::string(name);
}

std::string paddedNumber(std::int64_t number, std::int64_t width) {
    const auto digits = static_cast<std::size_t>(std::min(width, FileNamePattern::widestNumber));
    return fmt::format("{:0{}}", number, digits);
}

// One to three digits at the very start, then separator characters.
const Text::Regex& numberPrefix() {
    static const Text::Regex expression(R"(^(\d{1,3})([ _.\-]+))");
    return expression;
}

struct NumberPrefix {
    std::string digits;
    std::string separator;
    std::size_t length = 0;  // bytes of the whole match
};

std::optional<NumberPrefix> numberPrefixOf(std::string_view name) {
    auto match = numberPrefix().search(name);
    if (!match || match->begin != 0 || !match->groups.at(1) || !match->groups.at(2)) return std::nullopt;
    return NumberPrefix{*match->groups[1], *match->groups[2], match->end};
}

std::string joined(const std::vector<std::string_view>& characters, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += characters[i];
    return out;
}

// The longest run every body begins with, cut back to end with its last
// separator character; empty when it holds none.
std::string commonPrefix(const std::vector<std::vector<std::string_view>>& bodies) {
    std::size_t length = bodies.front().size();
    for (const auto& body : bodies) {
        std::size_t same = 0;
        while (same < length && same < body.size() && body[same] == bodies.front()[same]) ++same;
        length = same;
    }
    while (length > 0 && !isSeparator(bodies.front()[length - 1])) --length;
    return joined(bodies.front(), 0, length);
}

// The longest run every body ends with, cut to start with its first
// separator character; empty when it holds none.
std::string commonSuffix(const std::vector<std::vector<std::string_view>>& bodies) {
    const auto& first = bodies.front();
    std::size_t length = first.size();
    for (const auto& body : bodies) {
        std::size_t same = 0;
        while (same < length && same < body.size() &&
               body[body.size() - 1 - same] == first[first.size() - 1 - same]) {
            ++same;
        }
        length = same;
    }
    std::size_t start = first.size() - length;
    while (start < first.size() && !isSeparator(first[start])) ++start;
    return joined(first, start, first.size());
}

Case learnedCase(const std::vector<std::string>& cores) {
    std::string letters;
    for (const std::string& core : cores) {
        const auto length = static_cast<int32_t>(core.size());
        for (int32_t i = 0; i < length;) {
            const int32_t start = i;
            UChar32 c;
            U8_NEXT(core.data(), i, length, c);
            if (c >= 0 && u_isalpha(c)) letters.append(core, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        }
    }
    if (letters.empty()) return Case::asIs;
    if (letters == Text::uppercased(letters)) return Case::upper;
    if (letters == Text::lowercased(letters)) return Case::lower;
    return Case::asIs;
}

std::string learnedSpace(const std::vector<std::string>& cores, std::string_view prefix, std::string_view suffix) {
    for (std::string_view candidate : {" ", "_", "-"}) {
        for (const std::string& core : cores) {
            if (core.find(candidate) != std::string::npos) return std::string(candidate);
        }
    }
    for (std::string_view candidate : {"_", "-"}) {
        if (prefix.find(candidate) != std::string_view::npos || suffix.find(candidate) != std::string_view::npos) {
            return std::string(candidate);
        }
    }
    return " ";
}

// ASCII punctuation is escaped; letters, digits and everything beyond ASCII
// stand for themselves.
std::string escapedForExpression(std::string_view word) {
    std::string out;
    for (char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte)) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string_view FileNamePattern::rawValue(Case trackCase) {
    for (const auto& [value, raw] : caseNames) {
        if (value == trackCase) return raw;
    }
    return "asIs";
}

std::optional<FileNamePattern::Case> FileNamePattern::caseFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : caseNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

std::string_view FileNamePattern::placeholder(Case trackCase) {
    switch (trackCase) {
        case Case::upper: return "{TRACK}";
        case Case::lower: return "{track}";
        case Case::asIs:
        case Case::title: break;
    }
    return "{Track}";
}

std::string FileNamePattern::fileName(std::string_view trackName, const std::optional<std::string>& projectName,
                                      std::int64_t number) const {
    std::string track = cased(trackName, trackCase);
    replaceAll(track, " ", space);

    std::string name;
    if (numberWidth >= 1) name = paddedNumber(number, numberWidth) + numberSeparator;

    const std::string project = projectName.value_or("");
    std::string before = prefix;
    std::string after = suffix;
    replaceAll(before, projectToken, project);
    replaceAll(after, projectToken, project);

    name += before;
    name += track;
    name += after;
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), ':', '-');
    return trimmedBlanks(name);
}

std::string FileNamePattern::sample() const {
    std::string out;
    if (numberWidth >= 1) out = paddedNumber(1, numberWidth) + numberSeparator;
    out += prefix;
    out += placeholder(trackCase);
    out += suffix;
    return out;
}

std::string FileNamePattern::markProject(std::string_view text, const std::optional<std::string>& projectName) {
    if (!projectName || projectName->empty()) return std::string(text);

    std::vector<std::string> words;
    std::string word;
    for (char c : *projectName) {
        if (separatorCharacters.find(c) != std::string_view::npos) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) return std::string(text);

    std::string expression;
    for (const std::string& each : words) {
        if (!expression.empty()) expression += R"([ _.\-]?)";
        expression += escapedForExpression(each);
    }
    try {
        const Text::Regex project(expression, true);
        return project.replaceAll(text, projectToken);
    } catch (const std::invalid_argument&) {
        return std::string(text);
    }
}

std::optional<FileNamePattern> FileNamePattern::names(const std::vector<std::string>& baseNames,
                                                      const std::optional<std::string>& projectName) {
    std::vector<std::string> trimmedNames;
    for (const std::string& name : baseNames) {
        std::string trimmedName = trimmedBlanks(name);
        if (!trimmedName.empty()) trimmedNames.push_back(std::move(trimmedName));
    }
    if (trimmedNames.size() < 2) return std::nullopt;

    FileNamePattern pattern;
    std::vector<std::string> bodies;
    std::vector<NumberPrefix> numbers;
    for (const std::string& name : trimmedNames) {
        auto number = numberPrefixOf(name);
        if (!number) break;
        numbers.push_back(std::move(*number));
    }
    if (numbers.size() == trimmedNames.size()) {
        bool padded = true;
        std::size_t widest = 0;
        std::vector<std::pair<std::string, std::size_t>> separators;  // in order first met
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const NumberPrefix& number = numbers[i];
            const std::size_t digits = Text::characterCount(number.digits);
            if (!(number.digits.starts_with('0') || digits > 1)) padded = false;
            widest = std::max(widest, digits);
            auto seen = std::find_if(separators.begin(), separators.end(),
                                     [&](const auto& entry) { return entry.first == number.separator; });
            if (seen == separators.end()) {
                separators.emplace_back(number.separator, 1);
            } else {
                ++seen->second;
            }
            bodies.push_back(trimmedNames[i].substr(number.length));
        }
        pattern.numberWidth = padded ? static_cast<std::int64_t>(widest) : 1;
        // On a tie the separator met first wins.
        auto most = std::max_element(separators.begin(), separators.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        pattern.numberSeparator = most->first;
    } else {
        pattern.numberWidth = 0;
        pattern.numberSeparator = "_";
        bodies = trimmedNames;
    }

    std::vector<std::vector<std::string_view>> characters;
    characters.reserve(bodies.size());
    for (const std::string& body : bodies) characters.push_back(Text::characters(body));
    const std::string prefix = commonPrefix(characters);
    const std::string suffix = commonSuffix(characters);
    const std::size_t prefixLength = Text::characters(prefix).size();
    const std::size_t suffixLength = Text::characters(suffix).size();

    std::vector<std::string> cores;
    std::set<std::string> distinct;
    for (const auto& body : characters) {
        const std::size_t start = std::min(prefixLength, body.size());
        const std::size_t end = std::max(start, body.size() >= suffixLength ? body.size() - suffixLength : 0);
        std::string core = joined(body, start, end);
        if (core.empty()) return std::nullopt;
        distinct.insert(core);
        cores.push_back(std::move(core));
    }
    if (distinct.size() < 2) return std::nullopt;

    pattern.trackCase = learnedCase(cores);
    pattern.space = learnedSpace(cores, prefix, suffix);
    pattern.prefix = markProject(prefix, projectName);
    pattern.suffix = markProject(suffix, projectName);
    return pattern;
}

std::optional<FileNamePattern> FileNamePattern::fromRename(std::string_view trackName, std::string_view typedName,
                                                           const std::optional<std::string>& projectName) {
    const std::string typed = trimmedBlanks(typedName);

    std::optional<FileNamePattern> winner;
    std::size_t at = 0;
    std::size_t length = 0;
    for (std::string_view joiner : {" ", "_", "-", ""}) {
        for (Case trackCase : {Case::asIs, Case::upper, Case::lower, Case::title}) {
            FileNamePattern probe;
            probe.trackCase = trackCase;
            probe.space = std::string(joiner);
            const std::string written = probe.fileName(trackName, std::nullopt, 1);
            if (written.empty()) continue;
            const std::size_t found = typed.find(written);
            if (found == std::string::npos) continue;
            winner = probe;
            at = found;
            length = written.size();
            break;
        }
        if (winner) break;
    }
    if (!winner) return std::nullopt;

    FileNamePattern pattern;
    pattern.trackCase = winner->trackCase;
    pattern.space = winner->space.empty() ? " " : winner->space;

    const std::string head = typed.substr(0, at);
    const std::string tail = typed.substr(at + length);
    std::string prefixText = head;
    if (auto number = numberPrefixOf(head)) {
        pattern.numberWidth = static_cast<std::int64_t>(Text::characterCount(number->digits));
        pattern.numberSeparator = number->separator;
        prefixText = head.substr(number->length);
    } else {
        pattern.numberWidth = 0;
        pattern.numberSeparator = "_";
    }
    pattern.prefix = markProject(prefixText, projectName);
    pattern.suffix = markProject(tail, projectName);
    return pattern;
}

Json::Value FileNamePattern::toJson() const {
    Json::Value json = Json::Value::object();
    json["prefix"] = prefix;
    json["suffix"] = suffix;
    json["numberWidth"] = numberWidth;
    json["numberSeparator"] = numberSeparator;
    json["trackCase"] = std::string(rawValue(trackCase));
    json["space"] = space;
    return json;
}

std::optional<FileNamePattern> FileNamePattern::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto width = json.find("numberWidth");
    if (width == json.end() || !width->is_number_integer()) return std::nullopt;
    if (width->is_number_unsigned() && width->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;

    auto prefix = text("prefix");
    auto suffix = text("suffix");
    auto separator = text("numberSeparator");
    auto caseName = text("trackCase");
    auto space = text("space");
    if (!prefix || !suffix || !separator || !caseName || !space) return std::nullopt;
    auto trackCase = caseFromRawValue(*caseName);
    if (!trackCase) return std::nullopt;

    FileNamePattern pattern;
    pattern.prefix = std::move(*prefix);
    pattern.suffix = std::move(*suffix);
    pattern.numberWidth = width->get<std::int64_t>();
    pattern.numberSeparator = std::move(*separator);
    pattern.trackCase = *trackCase;
    pattern.space = std::move(*space);
    return pattern;
}

}  // namespace tavrel
