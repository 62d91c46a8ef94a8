#pragma once

#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// How an audio file is named from a track name and a running number:
// [number + numberSeparator] prefix track suffix. The track name alone is
// cased and has its blanks replaced; prefix and suffix may carry the
// project's name as "{project}". A plain value; every operation is pure.
struct FileNamePattern {
    enum class Case : std::uint8_t { asIs, upper, lower, title };
    // "asIs", "upper", "lower", "title".
    static std::string_view rawValue(Case trackCase);
    static std::optional<Case> caseFromRawValue(std::string_view raw);

    static constexpr std::string_view projectToken = "{project}";
    // Blank, "_", "-" and ".": word boundaries when learning and when the
    // project's name is looked for.
    static constexpr std::string_view separatorCharacters = " _-.";
    // Digits written at most: longer runs could never make a usable file
    // name, and a stored width must not be able to exhaust memory.
    static constexpr std::int64_t widestNumber = 255;

    std::string prefix;
    std::string suffix;
    std::int64_t numberWidth = 0;  // 0 or less: no number and no numberSeparator
    std::string numberSeparator = "_";
    Case trackCase = Case::asIs;
    std::string space = " ";  // stands in for each blank of the track name

    bool operator==(const FileNamePattern&) const = default;

    // The base name (no extension) for a track. Only the track name is cased
    // and has its blanks replaced; "/" and ":" become "-"; horizontal white
    // space is trimmed from both ends.
    std::string fileName(std::string_view trackName, const std::optional<std::string>& projectName,
                         std::int64_t number) const;
    // The pattern shown with placeholders, e.g. "01 {project}_{TRACK}".
    std::string sample() const;
    // The example placeholder of a case: "{Track}", "{TRACK}" or "{track}".
    static std::string_view placeholder(Case trackCase);

    // The pattern a folder's existing base names follow; none when fewer than
    // two names, or fewer than two distinct track parts, remain.
    static std::optional<FileNamePattern> names(const std::vector<std::string>& baseNames,
                                                const std::optional<std::string>& projectName);
    // The pattern of one name the user typed for a file of `trackName`; none
    // when the typed name holds the track name in none of its written forms.
    static std::optional<FileNamePattern> fromRename(std::string_view trackName, std::string_view typedName,
                                                     const std::optional<std::string>& projectName);
    // `text` with every occurrence of the project's name (caseless, words
    // joined by at most one separator character) replaced by "{project}".
    static std::string markProject(std::string_view text, const std::optional<std::string>& projectName);

    // {"prefix", "suffix", "numberWidth", "numberSeparator", "trackCase", "space"}.
    Json::Value toJson() const;
    // Strict: all six keys with their exact types (numberWidth an integer)
    // and a known case; none otherwise.
    static std::optional<FileNamePattern> fromJson(const Json::Value& json);
};

}  // namespace tavrel
