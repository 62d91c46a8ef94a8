#pragma once

#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// One row of a delivery's report: a written stem or master, with what the
// report says about it. A row's identity is its name.
struct ReportFile {
    enum class State { ok, warn, fail };

    std::string name;  // file name with its extension, no folder
    double seconds = 0;
    double sampleRate = 0;  // Hz
    std::string format;     // "24-bit", "32-bit float", "mp3 320 kbps"
    std::optional<double> peakDb;  // none for a silent file
    std::optional<std::string> track;  // stems only
    State state = State::ok;
    std::optional<std::string> note;  // what is wrong, when something is

    bool operator==(const ReportFile&) const = default;

    // Keys are the field names; optional ones only when set.
    Json::Value toJson() const;
    // Needs name, seconds, sampleRate, format and a known state; the
    // optional keys may be missing but not of another type. Unknown keys
    // are ignored.
    static std::optional<ReportFile> fromJson(const Json::Value& json);
};

// "ok", "warn", "fail": stored, and the class of the file's card in the
// HTML report.
std::string_view rawValue(ReportFile::State state);
std::optional<ReportFile::State> reportFileStateFromRawValue(std::string_view raw);

}  // namespace tavrel
