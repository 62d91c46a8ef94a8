#include "QVXCore/Naming/NameFormat.h"

#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <array>

namespace tavrel::NameFormat {

namespace {

enum Slot { name, role, family, familyTag, n, nn, i, ii, orig, raw, sub, slotCount };

constexpr std::array<Placeholder, slotCount> table{{
    {"{name}", "your wording for the role, e.g. 808"},
    {"{role}", "the role id, e.g. bass_808"},
    {"{family}", "drums, bass, instrument, vocals, fx, routing"},
    {"{FAMILY}", "the family as a short tag: DRM, BASS, INST, VOX, FX, BUS"},
    {"{n}", "Logic's track number"},
    {"{nn}", "Logic's track number, zero-padded to 2"},
    {"{i}", "position in this list, from 1"},
    {"{ii}", "position in this list, zero-padded to 2"},
    {"{orig}", "the original name with library codes, tempo and key removed"},
    {"{raw}", "the original name exactly as it is now"},
    {"{sub}", "sub-role when there is one, e.g. closed"},
}};

const Text::Regex& placeholderShape() {
    static const Text::Regex regex("\\{[A-Za-z]+\\}");
    return regex;
}

const Text::Regex& spaceRuns() {
    static const Text::Regex regex(" {2,}");
    return regex;
}

std::optional<Slot> slotOf(std::string_view text) {
    for (std::size_t k = 0; k < table.size(); ++k)
        if (table[k].placeholder == text) return static_cast<Slot>(k);
    return std::nullopt;
}

bool isWordBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Each word (run between spaces, tabs and line breaks): its first character
// in capitals, the rest in small letters.
std::string capitalisedWords(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (isWordBreak(text[pos])) {
            out.push_back(text[pos++]);
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !isWordBreak(text[end])) ++end;
        const std::string_view word = text.substr(pos, end - pos);
        const std::string first = Text::prefixCharacters(word, 1);
        out += Text::uppercased(first);
        out += Text::lowercased(word.substr(first.size()));
        pos = end;
    }
    return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return Text::canonicallyEqual(Text::lowercased(a), Text::lowercased(b));
}

}  // namespace

const std::vector<Placeholder>& placeholders() {
    static const std::vector<Placeholder> list(table.begin(), table.end());
    return list;
}

std::vector<std::string> unknownPlaceholders(std::string_view format) {
    std::vector<std::string> unknown;
    for (const auto& match : placeholderShape().searchAll(format)) {
        const std::string_view text = format.substr(match.begin, match.end - match.begin);
        if (!slotOf(text)) unknown.emplace_back(text);
    }
    return unknown;
}

std::string render(std::string_view format, const Context& context) {
    const TrackRole::Family roleFamily = context.role.family();

    // The family rule: a format that prints the tag does not repeat it when
    // the wording is the tag itself.
    std::string nameValue = context.roleWording;
    bool tidy = false;
    if (format.find("{FAMILY}") != std::string_view::npos && format.find("{name}") != std::string_view::npos &&
        equalIgnoringCase(context.roleWording, roleFamily.tag())) {
        nameValue = context.role == TrackRole::vocalLead ? "Lead" : "";
        tidy = true;
    }

    const std::array<std::string, slotCount> values{
        nameValue,
        std::string(context.role.rawValue()),
        std::string(roleFamily.rawValue()),
        std::string(roleFamily.tag()),
        fmt::format("{}", context.trackNumber),
        fmt::format("{:02}", context.trackNumber),
        fmt::format("{}", context.index),
        fmt::format("{:02}", context.index),
        context.cleanedOriginal,
        context.originalName,
        context.subrole ? capitalisedWords(*context.subrole) : std::string(),
    };

    // One pass over the format's own placeholders, so a value is never
    // expanded again; unknown ones are dropped on the way.
    std::string out;
    std::size_t copied = 0;
    for (const auto& match : placeholderShape().searchAll(format)) {
        out.append(format.substr(copied, match.begin - copied));
        if (auto slot = slotOf(format.substr(match.begin, match.end - match.begin))) out += values[*slot];
        copied = match.end;
    }
    out.append(format.substr(copied));

    // Placeholder-shaped text that a value brought in goes too.
    out = placeholderShape().replaceAll(out, "");

    if (tidy) out = Text::trimmed(spaceRuns().replaceAll(out, " "), Text::Trim::spacesAndTabs);
    return out;
}

}  // namespace tavrel::NameFormat
