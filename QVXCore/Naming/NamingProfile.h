#pragma once

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// One naming style: which words stand for each role, the name format, and
// how the finished name is cased, joined, numbered and shortened. A plain
// value, compared field by field. Stored as JSON (see toJson / fromJson).
struct NamingProfile {
    // A profile's identity: a UUID, written in canonical hyphenated form with
    // upper-case hexadecimal digits.
    class ID {
    public:
        using Bytes = std::array<std::uint8_t, 16>;

        constexpr ID() = default;  // the nil UUID
        constexpr explicit ID(const Bytes& bytes) : bytes_(bytes) {}

        // A fresh random (version 4) id.
        static ID random();
        // Canonical 8-4-4-4-12 hexadecimal form, either case; none otherwise.
        static std::optional<ID> fromString(std::string_view text);
        // "1D0C0A11-0000-4000-8000-000000000001": 36 characters, upper case.
        std::string string() const;
        const Bytes& bytes() const { return bytes_; }

        friend constexpr auto operator<=>(const ID&, const ID&) = default;

    private:
        Bytes bytes_{};
    };

    class Casing {
    public:
        enum Case : std::uint8_t { asIs, title, upper, lower };
        static constexpr std::size_t count = 4;

        constexpr Casing(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // Exactly the case name: "asIs", "title", "upper", "lower".
        std::string_view rawValue() const;
        static std::optional<Casing> fromRawValue(std::string_view raw);
        static const std::array<Casing, count>& allCases();

    private:
        Case case_;
    };

    class Separator {
    public:
        enum Case : std::uint8_t { space, underscore, hyphen, none };
        static constexpr std::size_t count = 4;

        constexpr Separator(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        std::string_view rawValue() const;
        static std::optional<Separator> fromRawValue(std::string_view raw);
        static const std::array<Separator, count>& allCases();
        // " ", "_", "-" or "" (none).
        std::string_view text() const;

    private:
        Case case_;
    };

    class Numbering {
    public:
        enum Case : std::uint8_t { suffix, suffixPadded, none };
        static constexpr std::size_t count = 3;

        constexpr Numbering(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        std::string_view rawValue() const;
        static std::optional<Numbering> fromRawValue(std::string_view raw);
        static const std::array<Numbering, count>& allCases();

    private:
        Case case_;
    };

    // Bounds a loaded profile's maxLength must keep (see fromJson). The
    // initialiser checks nothing.
    static constexpr std::int64_t minimumMaxLength = 1;
    static constexpr std::int64_t maximumMaxLength = 255;
    static constexpr bool isUsableMaxLength(std::int64_t value) {
        return value >= minimumMaxLength && value <= maximumMaxLength;
    }

    // Every field, in declaration order, stored unchanged.
    NamingProfile(ID id, std::string name, std::optional<std::string> note, std::string format,
                  std::map<std::string, std::string> roleNames, std::map<std::string, std::string> dictionary,
                  Casing casing, Separator separator, Numbering numbering, std::int64_t maxLength,
                  bool preserveMeaningfulNames);

    ID id;
    std::string name;
    std::optional<std::string> note;
    std::string format;
    // Wording per role, keyed by the role's raw value ("bass_808" -> "808s").
    std::map<std::string, std::string> roleNames;
    // Words the user taught: key a word in small letters, value the name to
    // use instead.
    std::map<std::string, std::string> dictionary;
    Casing casing;
    Separator separator;
    Numbering numbering;
    std::int64_t maxLength;
    bool preserveMeaningfulNames;

    // The roleNames entry under the role's raw value as it stands (also when
    // empty), else the role's title.
    std::string wording(TrackRole role) const;

    // Field by field; texts and map entries under canonical equivalence.
    friend bool operator==(const NamingProfile& a, const NamingProfile& b);

    // The JSON form: every field under its name, `note` only when present.
    Json::Value toJson() const;
    // Strict: every key but `note` present with the right type, enumerations
    // by exact raw value, maxLength within isUsableMaxLength; unknown keys
    // ignored. None on any failure; there are no partial profiles.
    static std::optional<NamingProfile> fromJson(const Json::Value& json);
    // The bytes of a profile file: pretty-printed, keys sorted, UTF-8.
    std::string encoded() const;
    // Parses and decodes; none for anything that is not a whole profile.
    static std::optional<NamingProfile> decode(std::string_view bytes);
};

}  // namespace tavrel

template <>
struct std::hash<tavrel::NamingProfile::ID> {
    std::size_t operator()(const tavrel::NamingProfile::ID& id) const noexcept;
};

// nlohmann conversions. Decoding throws nlohmann::json::type_error where
// NamingProfile::fromJson gives none.
template <>
struct nlohmann::adl_serializer<tavrel::NamingProfile::ID> {
    static void to_json(json& j, const tavrel::NamingProfile::ID& id);
    static tavrel::NamingProfile::ID from_json(const json& j);
};
template <>
struct nlohmann::adl_serializer<tavrel::NamingProfile> {
    static void to_json(json& j, const tavrel::NamingProfile& profile);
    static tavrel::NamingProfile from_json(const json& j);
};
