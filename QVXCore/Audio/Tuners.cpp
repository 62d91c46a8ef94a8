#include "QVXCore/Audio/Tuners.h"

#include "QVXCore/Audio/MusicAnalysis.h"
#include "QVXCore/Plugins/PluginParameterNames.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <array>

namespace tavrel::Tuners {

namespace {

using PluginParameterNames::normalised;

constexpr std::array<std::string_view, 26> ownScaleWords{
    "dorian", "phrygian", "lydian", "mixolydian", "locrian",  "blues",    "pentatonic", "harmonic", "melodic",
    "whole",  "diminished", "custom", "user",     "arabic",   "hungarian", "gypsy",     "japanese", "chinese",
    "persian", "raga",      "bebop",  "enigmatic", "neapolitan", "spanish", "octatonic", "augmented",
};

std::string trim(std::string_view text) { return Text::trimmed(text, Text::Trim::spacesAndTabs); }

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::optional<int> letterClass(char letter) {
    switch (letter) {
        case 'c': return 0;
        case 'd': return 2;
        case 'e': return 4;
        case 'f': return 5;
        case 'g': return 7;
        case 'a': return 9;
        case 'b': return 11;
        default: return std::nullopt;
    }
}

std::optional<int> singleNote(std::string_view piece) {
    std::string text = Text::lowercased(piece);
    replaceAll(text, "\u266F", "#");
    replaceAll(text, "\u266D", "b");
    replaceAll(text, "-sharp", "#");
    replaceAll(text, " sharp", "#");
    replaceAll(text, "-flat", "b");
    replaceAll(text, " flat", "b");
    text = trim(text);
    if (text.empty()) return std::nullopt;
    auto letter = letterClass(text[0]);
    if (!letter) return std::nullopt;
    const std::string rest = trim(std::string_view(text).substr(1));
    int alteration = 0;
    if (rest.empty())
        alteration = 0;
    else if (rest == "#")
        alteration = 1;
    else if (rest == "b")
        alteration = -1;
    else if (rest == "##" || rest == "x")
        alteration = 2;
    else if (rest == "bb")
        alteration = -2;
    else
        return std::nullopt;
    return (((*letter + alteration) % 12) + 12) % 12;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += parts[i];
    }
    return out;
}

std::string tonicPart(int tonic) {
    return MusicAnalysis::prettyAccidentals(Text::lowercased(MusicAnalysis::noteNames[static_cast<std::size_t>(tonic)]));
}

}  // namespace

Key::Key(int tonic, bool minor) : tonic(((tonic % 12) + 12) % 12), minor(minor) {}

std::string Key::name() const { return Text::lowercased(MusicAnalysis::prettyAccidentals(MusicAnalysis::keyName(tonic, minor))); }

Key Key::relative() const { return minor ? Key(tonic + 3, false) : Key(tonic + 9, true); }

std::string Scale::name() const {
    switch (kind_) {
        case Case::major: return "major";
        case Case::minor: return "minor";
        case Case::chromatic: return "chromatic";
        case Case::other: break;
    }
    return Text::lowercased(text_);
}

std::string Setting::name() const {
    const std::string note = tonic ? tonicPart(((*tonic % 12) + 12) % 12) : std::string();
    if (!scale) return tonic ? note : "?";
    if (scale->kind() == Scale::Case::chromatic) return "chromatic";
    const std::string scaleName = scale->name();
    return note.empty() ? scaleName : note + " " + scaleName;
}

std::optional<Setting> Outcome::setting() const {
    if (auto read = std::get_if<Read>(&what)) return read->setting;
    if (auto set = std::get_if<Set>(&what)) return set->to;
    if (auto unchanged = std::get_if<Unchanged>(&what)) return unchanged->setting;
    return std::nullopt;
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table = [] {
        const std::vector<std::string> keyNames{"Key",      "Root Note", "Quantizer Root", "Root",
                                                "Scale Root", "Key Root", "Tonic",         "Key Note"};
        const std::vector<std::string> scaleNames{"Scale",      "Scale/Chord Type", "Quantizer Internal Scale",
                                                  "Scale Type", "Scale Mode",       "Scale Name"};
        auto kind = [&](std::string title, std::vector<std::string> names, std::vector<std::string> notNames = {},
                        std::optional<std::string> cannotSet = std::nullopt,
                        std::optional<Kind::Follows> follows = std::nullopt) {
            return Kind{std::move(title), std::move(names), std::move(notNames), keyNames, scaleNames,
                        std::move(cannotSet), std::move(follows)};
        };
        return std::vector<Kind>{
            kind("Auto-Tune", {"Auto-Tune", "AutoTune", "UAD Antares Auto-Tune", "UAD Auto-Tune", "Antares Auto-Tune"},
                 {"Auto-Tune Vocal"}),
            kind("Pitch Correction", {"Pitch Correction"}, {}, std::nullopt,
                 Kind::Follows{"Follow Song Key", "the project's key"}),
            kind("Waves Tune", {"Waves Tune", "WavesTune"}),
            kind("Auto Shift", {"Auto Shift", "AutoShift"}, {}, std::nullopt, Kind::Follows{"Scale Aware", "Live's scale"}),
            kind("Graillon", {"Graillon"}),
            kind("MAutoPitch", {"MAutoPitch"}),
            kind("Nectar", {"Nectar"}),
            kind("Little AlterBoy", {"Little AlterBoy", "LittleAlterBoy"}),
            kind("Melodyne", {"Melodyne"}, {},
                 "Melodyne is tuned note by note in its own editor \u2014 it has no key to set."),
            kind("RePitch", {"RePitch"}, {}, "RePitch is tuned in its own editor \u2014 it has no key to set."),
        };
    }();
    return table;
}

const Kind* kindForPlugin(std::string_view pluginName) {
    const std::string name = normalised(pluginName);
    const std::size_t length = Text::characterCount(name);
    if (length < 4) return nullptr;
    for (const Kind& kind : kinds()) {
        if (std::ranges::any_of(kind.notNames, [&](const auto& no) { return name.starts_with(normalised(no)); }))
            continue;
        for (const auto& known : kind.names) {
            const std::string plain = normalised(known);
            if (name.starts_with(plain) || (length >= 8 && plain.starts_with(name))) return &kind;
        }
    }
    return nullptr;
}

std::optional<Scale> scaleNamed(std::string_view text) {
    std::string name = normalised(text);
    if (name.ends_with("scale") && name.size() > 5) name.resize(name.size() - 5);
    if (name == "major" || name == "ionian") return Scale::major();
    if (name == "minor" || name == "aeolian" || name == "naturalminor" || name == "minornatural") return Scale::minor();
    if (name == "chromatic" || name == "chrom") return Scale::chromatic();
    if (!name.empty() &&
        std::ranges::any_of(ownScaleWords, [&](std::string_view word) { return name.find(word) != std::string::npos; }))
        return Scale::other(trim(text));
    return std::nullopt;
}

std::optional<int> tonicNamed(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '|') {
            if (i > start) pieces.push_back(trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (pieces.empty() || pieces.size() > 2) return std::nullopt;
    std::optional<int> result;
    for (const auto& piece : pieces) {
        auto note = singleNote(piece);
        if (!note || (result && *result != *note)) return std::nullopt;
        result = note;
    }
    return result;
}

std::optional<Setting> settingNamed(std::string_view text) {
    const std::string whole = trim(text);
    if (auto scale = scaleNamed(whole); scale && scale->kind() == Scale::Case::chromatic)
        return Setting{std::nullopt, Scale::chromatic()};
    const auto parts = words(whole);
    for (std::size_t tonicWords : {std::size_t(1), std::size_t(2)}) {
        if (parts.size() <= tonicWords) continue;
        auto tonic = tonicNamed(joined(parts, 0, tonicWords));
        auto scale = scaleNamed(joined(parts, tonicWords, parts.size()));
        if (tonic && scale) return Setting{tonic, scale};
    }
    return std::nullopt;
}

Verdict verdict(const Setting& setting, const Key& key) {
    if (!setting.scale) return setting.tonic && ((*setting.tonic % 12) + 12) % 12 == key.tonic ? Verdict::right : Verdict::wrong;
    switch (setting.scale->kind()) {
        case Scale::Case::chromatic: return Verdict::chromatic;
        case Scale::Case::other: return Verdict::ownScale;
        case Scale::Case::major:
        case Scale::Case::minor: break;
    }
    if (!setting.tonic) return Verdict::wrong;
    const int tonic = ((*setting.tonic % 12) + 12) % 12;
    const bool minor = setting.scale->kind() == Scale::Case::minor;
    if (tonic == key.tonic && minor == key.minor) return Verdict::right;
    if (minor != key.minor && tonic == MusicAnalysis::relativeTonic(key.tonic, key.minor)) return Verdict::sameNotes;
    return Verdict::wrong;
}

}  // namespace tavrel::Tuners
