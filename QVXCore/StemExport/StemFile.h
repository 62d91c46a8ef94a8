#pragma once

#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

struct ReportFile;

// One exported audio file as measured.
struct StemFile {
    std::string fileName;  // last path component
    double sampleRate = 0;
    int channels = 0;
    std::optional<int> bitDepth;  // as the format states it
    bool isFloat = false;
    int64_t frames = 0;
    double seconds = 0;
    double peakDb = -200;  // −200 for digital silence
    bool silent = false;   // peakDb below the measuring floor
    std::optional<std::string> matchedTrack;  // set by the verifier
    std::optional<double> onlyFloorDb;        // a file holding only a noise floor

    bool operator==(const StemFile&) const = default;

    // The same measurement as StemVerifier::measureFile.
    static std::optional<StemFile> measure(const std::filesystem::path& path, double floorDb);

    // Silent, or only a noise floor.
    bool isBlank() const { return silent || onlyFloorDb.has_value(); }
    // "nothing on it", "only a noise floor, about −60 dBFS", or none.
    std::optional<std::string> blankNote() const;
    // Its row in the delivery report (QVXCore/Delivery/ReportFile.h).
    ReportFile describe() const;

    // Keys are the field names; the optional ones only when set. Reading
    // needs every other key.
    Json::Value toJson() const;
    static std::optional<StemFile> fromJson(const Json::Value& json);
};

// One named check of a delivery.
struct StemCheck {
    std::string name;    // what should hold: "No clipping"
    bool passed = false;
    std::string detail;  // what was found
    bool warning = false;  // failing it does not fail the delivery

    StemCheck() = default;
    StemCheck(std::string name, bool passed, std::string detail, bool warning = false)
        : name(std::move(name)), passed(passed), detail(std::move(detail)), warning(warning) {}

    bool operator==(const StemCheck&) const = default;

    bool isFailure() const { return !passed && !warning; }
    bool isWarning() const { return !passed && warning; }
    // "✅", "⚠️" or "❌".
    std::string_view mark() const;

    // "name", "passed", "detail", "warning"; a missing "warning" reads false.
    Json::Value toJson() const;
    static std::optional<StemCheck> fromJson(const Json::Value& json);
};

}  // namespace tavrel
