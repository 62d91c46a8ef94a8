#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One delivery of exported files to the people who asked for them.
struct Delivery {
    struct File {
        enum class Kind { mix, stem };
        std::string name;  // without its extension
        Kind kind = Kind::stem;
        std::optional<std::string> link;
        bool operator==(const File&) const = default;
    };

    // How "at" is written: the export list stores seconds since 2001, the
    // phone relay sends ISO-8601 text.
    enum class DateForm { referenceSeconds, iso8601 };

    std::string id;  // upper-case hyphenated UUID
    std::string project;
    platform::WallTime at{};
    std::optional<std::string> target;
    std::optional<std::string> folder;
    std::vector<File> files;
    std::optional<std::string> format;
    std::optional<double> tempo;
    std::optional<std::string> key;
    std::optional<double> loudness;
    std::optional<double> truePeak;
    std::vector<std::string> warnings;

    bool operator==(const Delivery&) const = default;

    Json::Value toJSON(DateForm dates = DateForm::referenceSeconds) const;
    // None when a required key is missing, a value has the wrong kind, the id
    // is no UUID or a file's "kind" is unknown.
    static std::optional<Delivery> fromJSON(const Json::Value& json, DateForm dates = DateForm::referenceSeconds);
    static Json::Value listToJSON(const std::vector<Delivery>& list, DateForm dates = DateForm::referenceSeconds);
    // None when the value is no array or any record in it is unreadable.
    static std::optional<std::vector<Delivery>> listFromJSON(const Json::Value& json,
                                                             DateForm dates = DateForm::referenceSeconds);

    // None for a file that is not delivery audio; a mix under "master/" (exact),
    // else a stem. The extension is compared in lower case.
    static std::optional<File::Kind> fileKind(std::string_view relativePath);

    // The new deliveries newest first (ties keep their order), then the kept
    // list as it was, cut to `limit` records.
    static std::vector<Delivery> merged(std::vector<Delivery> fresh, const std::vector<Delivery>& kept,
                                        std::size_t limit);
};

std::string_view rawValue(Delivery::File::Kind kind);
std::optional<Delivery::File::Kind> deliveryFileKindFromRawValue(std::string_view raw);

}  // namespace tavrel
