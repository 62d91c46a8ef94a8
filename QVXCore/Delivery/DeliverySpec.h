#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavrel {

// How stems are delivered: the export dialog's file type, depth and
// normalisation, its options, what happens after the export, and how the
// files are named and sorted. A plain value, stored as JSON under its field
// names.
struct DeliverySpec {
    class FileType {
    public:
        enum Case : std::uint8_t { wave, aiff, caf };
        static constexpr std::size_t count = 3;

        constexpr FileType(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // "WAVE", "AIFF", "CAF": the titles of the export dialog's choices.
        std::string_view rawValue() const;
        static std::optional<FileType> fromRawValue(std::string_view raw);
        static const std::array<FileType, count>& allCases();

        // The extension written: "wav", "aiff", "caf".
        std::string_view fileExtension() const;
        // Lower-case extensions that count as this type (aiff: "aif" and "aiff").
        const std::set<std::string>& acceptedExtensions() const;

    private:
        Case case_;
    };

    class BitDepth {
    public:
        enum Case : std::uint8_t { b16, b24, b32float };
        static constexpr std::size_t count = 3;

        constexpr BitDepth(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // The number of bits: 16, 24, 32 (floating point).
        int rawValue() const;
        static std::optional<BitDepth> fromRawValue(long long raw);
        static const std::array<BitDepth, count>& allCases();

    private:
        Case case_;
    };

    class Normalize {
    public:
        enum Case : std::uint8_t { off, overloadProtectionOnly, on };
        static constexpr std::size_t count = 3;

        constexpr Normalize(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // "Off", "Overload Protection Only", "On".
        std::string_view rawValue() const;
        static std::optional<Normalize> fromRawValue(std::string_view raw);
        static const std::array<Normalize, count>& allCases();

    private:
        Case case_;
    };

    class NameStyle {
    public:
        enum Case : std::uint8_t { track, numbered, withSession };
        static constexpr std::size_t count = 3;

        constexpr NameStyle(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // "track", "numbered", "withSession".
        std::string_view rawValue() const;
        static std::optional<NameStyle> fromRawValue(std::string_view raw);
        static const std::array<NameStyle, count>& allCases();

        // The file name without extension of the track at `position`
        // (from 1) of `count` files named together. The names come in
        // already cleaned for file names.
        std::string fileName(std::string_view trackName, long long position, long long count,
                             std::string_view sessionName) const;

    private:
        Case case_;
    };

    // The first twelve fields; the rest start at their defaults.
    DeliverySpec(std::string name, FileType fileType, BitDepth bitDepth, Normalize normalize,
                 bool alignToProjectLength, bool bypassEffects, bool includeAudioTail, bool includeAutomation,
                 bool includeTempoInfo, bool separateFolderMixes, bool skipBlankStems,
                 std::optional<int> convertToRate);

    std::string name;
    FileType fileType;
    BitDepth bitDepth;
    Normalize normalize;
    bool alignToProjectLength;
    bool bypassEffects;  // dry stems when on
    bool includeAudioTail;
    bool includeAutomation;
    bool includeTempoInfo;
    bool separateFolderMixes;
    bool skipBlankStems = true;
    std::optional<int> convertToRate;  // Hz; none keeps the exported rate
    bool endAtMusic = false;
    double tailSeconds = 2.0;  // kept after the music's end, with endAtMusic
    bool includeMuted = false;
    NameStyle nameStyle = NameStyle::track;
    bool sortIntoFolders = true;

    bool operator==(const DeliverySpec&) const = default;

    // WAV 24-bit, aligned, wet, with tail, automation and tempo: the settings
    // for a session that has none stored.
    static const DeliverySpec& mixEngineer();

    // A stem's base file name in the given style.
    static std::string stemFileName(std::string_view name, long long number, long long total,
                                    std::string_view sessionName, NameStyle style);

    // Every field under its name; convertToRate only when set. None when
    // tailSeconds is not finite, which JSON cannot hold.
    std::optional<Json::Value> toJson() const;
    // Ten keys are required; the last seven fall back to their defaults when
    // missing or null. A wrong type or a raw value outside the tables fails
    // the whole value; unknown keys are ignored.
    static std::optional<DeliverySpec> fromJson(const Json::Value& json);
    // Compact JSON; none as for toJson.
    std::optional<std::string> encoded() const;
    static std::optional<DeliverySpec> decode(std::string_view bytes);
};

}  // namespace tavrel
