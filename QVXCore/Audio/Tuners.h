#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What every tuner driver shares: keys, scales and settings of pitch-correction
// plug-ins, the tuner kinds known by name, reading their names from text,
// judging a setting against a key, and finding the key and scale among a
// plug-in's parameters. Pure functions; any thread.
namespace tavrel::Tuners {

// The key a tuner should be set to.
struct Key {
    int tonic = 0;  // pitch class 0 (C) to 11 (B)
    bool minor = false;

    Key() = default;
    // Any whole number is wrapped into 0...11.
    Key(int tonic, bool minor);

    // "d♭ major", "c♯ minor".
    std::string name() const;
    // The relative major of a minor key, the relative minor of a major one.
    Key relative() const;

    bool operator==(const Key&) const = default;
};

// A tuner's scale: major, minor, chromatic, or one of the plug-in's own
// (carrying the name it shows).
struct Scale {
    enum class Case { other, major, minor, chromatic };

    static Scale major() { return Scale(Case::major); }
    static Scale minor() { return Scale(Case::minor); }
    static Scale chromatic() { return Scale(Case::chromatic); }
    static Scale other(std::string text) { return Scale(Case::other, std::move(text)); }

    Case kind() const { return kind_; }
    // The plug-in's name for an `other` scale; empty otherwise.
    const std::string& text() const { return text_; }
    // "major", "minor", "chromatic", or the own scale's name lower-cased.
    std::string name() const;

    bool operator==(const Scale&) const = default;

private:
    explicit Scale(Case kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}
    Case kind_;
    std::string text_;
};

// What a tuner is set to.
struct Setting {
    std::optional<int> tonic;  // 0...11; none for chromatic or unreadable
    std::optional<Scale> scale;

    // "c♯ minor", "b♭ major", "d dorian", "chromatic", "a", "?".
    std::string name() const;
    bool operator==(const Setting&) const = default;
};

// Where a tuner keeps its key and scale among its parameters (positions).
struct Parameters {
    struct Apart {
        std::size_t key = 0;
        std::optional<std::size_t> scale;
        bool operator==(const Apart&) const = default;
    };
    struct Together {
        std::size_t position = 0;  // one parameter reads like "C Major"
        bool operator==(const Together&) const = default;
    };
    std::variant<Apart, Together> layout;

    // The setting shown by `values` (the same parameter list); none when
    // it cannot be read or a position lies outside the list.
    std::optional<Setting> setting(const std::vector<std::string>& values) const;

    bool operator==(const Parameters&) const = default;
};

// A known tuner plug-in family.
struct Kind {
    struct Follows {
        std::string control;  // the plug-in's switch that follows a key from elsewhere
        std::string what;     // the words naming that source
        bool operator==(const Follows&) const = default;
    };
    std::string title;
    std::vector<std::string> names;
    std::vector<std::string> notNames;  // begin like a name but are not this family
    std::vector<std::string> keyParameter;
    std::vector<std::string> scaleParameter;
    std::optional<std::string> cannotSet;  // why the family has no key to set
    std::optional<Follows> follows;

    // Where the key and scale are in a parameter list (names and shown
    // values, equally long); none when they cannot be told apart.
    std::optional<Parameters> parameters(const std::vector<std::string>& names,
                                         const std::vector<std::string>& values) const;
    // Whether the follow switch is shown as on.
    bool isFollowing(const std::vector<std::string>& names, const std::vector<std::string>& values) const;

    bool operator==(const Kind&) const = default;
};

enum class Verdict { right, sameNotes, chromatic, ownScale, wrong };

// What happened to one tuner when it was read or set.
struct Outcome {
    struct Read {
        Setting setting;
        bool operator==(const Read&) const = default;
    };
    struct Set {
        Setting from, to;
        bool operator==(const Set&) const = default;
    };
    struct Unchanged {
        Setting setting;
        bool operator==(const Unchanged&) const = default;
    };
    struct NotATuner {
        std::string sentence;
        bool operator==(const NotATuner&) const = default;
    };
    struct Failed {
        std::string sentence;
        bool operator==(const Failed&) const = default;
    };
    struct FollowsKey {
        std::string sentence;
        bool operator==(const FollowsKey&) const = default;
    };
    std::variant<Read, Set, Unchanged, NotATuner, Failed, FollowsKey> what;

    // The setting the tuner is left with: read, unchanged, or set's `to`.
    std::optional<Setting> setting() const;
    bool operator==(const Outcome&) const = default;
};

// The ten known kinds, in the order they are tried.
const std::vector<Kind>& kinds();
// The kind a plug-in name belongs to, compared normalised.
const Kind* kindForPlugin(std::string_view pluginName);

// "Major Scale", "Natural Minor", "Chromatic", "Dorian" (own); none otherwise.
std::optional<Scale> scaleNamed(std::string_view text);
// "C#", "Db", "F sharp", "D-flat", "Fx", "C#/Db", "G# | Ab": the pitch class.
std::optional<int> tonicNamed(std::string_view text);
// "C# Minor", "F sharp minor", "Bb Dorian", "Chromatic".
std::optional<Setting> settingNamed(std::string_view text);
Verdict verdict(const Setting& setting, const Key& key);

// Whether the key is spelled with flats.
bool usesFlats(int tonic, bool minor);
// Text with letters that is not a number with a unit of %, dB: "Minor",
// "C#", "On", "440 Hz"; not "-3.0 dB" or "12.5 %".
bool isNamedValue(std::string_view text);
// The scale shown at a position: a scale name, or an own scale for any
// other named value; none outside the list.
std::optional<Scale> scaleInValue(const std::vector<std::string>& values, std::optional<std::size_t> position);
// Whether the choice's first word spells the key's accidental.
bool spelledLikeKey(std::string_view choice, const Key& key);
// Positions in a choice list for a wanted key or scale; none when nothing fits.
std::optional<std::size_t> combinedChoice(const Key& key, const std::vector<std::string>& choices);
std::optional<std::size_t> keyChoice(int tonic, const std::vector<std::string>& choices, bool flats);
std::optional<std::size_t> scaleChoice(bool minor, const std::vector<std::string>& choices);

}  // namespace tavrel::Tuners

template <>
struct std::hash<tavrel::Tuners::Key> {
    std::size_t operator()(const tavrel::Tuners::Key& key) const noexcept {
        return std::hash<int>()(key.tonic * 2 + (key.minor ? 1 : 0));
    }
};
template <>
struct std::hash<tavrel::Tuners::Scale> {
    std::size_t operator()(const tavrel::Tuners::Scale& scale) const noexcept {
        return std::hash<std::string>()(scale.text()) * 31 + static_cast<std::size_t>(scale.kind());
    }
};
template <>
struct std::hash<tavrel::Tuners::Setting> {
    std::size_t operator()(const tavrel::Tuners::Setting& setting) const noexcept {
        const std::size_t tonic = setting.tonic ? static_cast<std::size_t>(*setting.tonic) + 1 : 0;
        const std::size_t scale = setting.scale ? std::hash<tavrel::Tuners::Scale>()(*setting.scale) + 1 : 0;
        return tonic * 131 + scale;
    }
};
template <>
struct std::hash<tavrel::Tuners::Parameters> {
    std::size_t operator()(const tavrel::Tuners::Parameters& parameters) const noexcept {
        if (const auto* together = std::get_if<tavrel::Tuners::Parameters::Together>(&parameters.layout))
            return together->position * 2 + 1;
        const auto& apart = std::get<tavrel::Tuners::Parameters::Apart>(parameters.layout);
        return (apart.key * 1000003 + (apart.scale ? *apart.scale + 1 : 0)) * 2;
    }
};
