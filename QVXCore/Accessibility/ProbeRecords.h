#pragma once

#include "QVXCore/Support/Json.h"

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// The records the diagnostic probes of Logic's window fill. Every name or
// label in them has already passed through the run's redactor. Each encodes
// as a JSON object with keys equal to its member names, absent optionals left
// out; decoding throws nlohmann::json::exception on a missing required member
// or a member of another type.
namespace tavrel {

// Decoding of stored records that never converts a number of the wrong kind:
// an integer member takes only a JSON integer within its range (a float such
// as 1e300 would otherwise be cast), at any depth of lists and maps.
namespace StrictDecode {
template <class T>
void into(const Json::Value& json, T& out);

template <class T>
void integer(const Json::Value& json, T& out) {
    if (json.is_number_unsigned()) {
        const auto v = json.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            throw nlohmann::json::type_error::create(302, "integer out of range", &json);
        out = static_cast<T>(v);
        return;
    }
    if (!json.is_number_integer()) throw nlohmann::json::type_error::create(302, "an integer is required", &json);
    const auto v = json.get<int64_t>();
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (std::is_signed_v<T> && v > static_cast<int64_t>(std::numeric_limits<T>::max())))
        throw nlohmann::json::type_error::create(302, "integer out of range", &json);
    out = static_cast<T>(v);
}

template <class T>
void into(const Json::Value& json, std::vector<T>& out) {
    if (!json.is_array()) throw nlohmann::json::type_error::create(302, "an array is required", &json);
    out.clear();
    for (const auto& item : json) into(item, out.emplace_back());
}

template <class T>
void into(const Json::Value& json, std::map<std::string, T>& out) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "an object is required", &json);
    out.clear();
    for (auto it = json.begin(); it != json.end(); ++it) into(it.value(), out[it.key()]);
}

template <class T>
void into(const Json::Value& json, T& out) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
        integer(json, out);
    else
        json.get_to(out);
}

template <class T>
void required(const Json::Value& json, const char* key, T& out) {
    into(json.at(key), out);
}

template <class T>
void optional(const Json::Value& json, const char* key, std::optional<T>& out) {
    out.reset();
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    into(*it, out.emplace());
}
}  // namespace StrictDecode

struct AXApplicationProbe {
    bool trusted = false;
    std::vector<std::string> appElementAttributeNames;
    std::map<std::string, std::string> attributeErrors;  // attribute -> result of reading it
    int windowCountViaAX = 0;
    std::vector<std::string> windowRolesViaAX;
    int windowCountViaWindowServer = 0;
    int onScreenWindowCountViaWindowServer = 0;
    int totalWindowCountViaWindowServer = 0;
    std::optional<std::vector<int>> largestWindowSize;  // width, height
    bool logicIsActive = false;
    bool logicIsHidden = false;
    bool supportsEnhancedUserInterface = false;
    std::optional<bool> enhancedUserInterfaceEnabled;
    std::string diagnosis;

    bool operator==(const AXApplicationProbe&) const = default;
};

struct AnchorCandidate {
    std::string strategy;
    bool found = false;
    std::optional<std::string> role;
    std::optional<std::string> identifier;
    std::optional<std::string> desc;  // JSON key "desc"
    std::optional<std::string> path;
    int rowCount = 0;
    std::optional<bool> rowCountPlausible;
    std::optional<bool> rowsHaveNameAndToggle;
    std::optional<double> rowsHaveNameAndToggleRatio;  // 0 to 1
    std::optional<bool> notInspectorFormRows;
    std::optional<bool> geometryConsistent;
    std::optional<double> medianRowHeight;  // points
    bool fingerprintPassed = false;
    std::vector<std::string> notes;

    bool operator==(const AnchorCandidate&) const = default;
};

struct TrackAnchorProbeResult {
    std::vector<AnchorCandidate> candidates;
    std::optional<std::string> acceptedStrategy;
    std::optional<int> projectTrackCount;
    std::optional<int> visibleRowCount;
    std::string verdict;
    double elapsedSeconds = 0;

    bool operator==(const TrackAnchorProbeResult&) const = default;
};

struct ScrollTargetInfo {
    std::string path;
    std::string role;
    std::optional<std::string> orientation;
    std::optional<std::vector<double>> frame;
    std::optional<double> value;
    bool valueSettable = false;
    std::vector<std::string> attributeNames;
    std::vector<std::string> actions;

    bool operator==(const ScrollTargetInfo&) const = default;
};

struct DisclosureInfo {
    std::optional<int> trackNumber;
    std::optional<double> value;
    bool valueSettable = false;
    std::vector<std::string> actions;
    std::vector<std::string> attributeNames;

    bool operator==(const DisclosureInfo&) const = default;
};

struct ScrollProbeResult {
    std::optional<std::string> scrollAreaPath;
    std::vector<std::string> scrollAreaAttributeNames;
    std::optional<ScrollTargetInfo> verticalScrollBar;
    std::optional<ScrollTargetInfo> horizontalScrollBar;
    int trackRowsVisible = 0;
    std::vector<int> trackNumbersVisible;
    std::vector<DisclosureInfo> disclosureTriangles;
    std::string verdict;

    bool operator==(const ScrollProbeResult&) const = default;
};

struct ScannedTrack {
    int trackNumber = 0;
    std::optional<std::string> name;
    std::optional<bool> muted;
    std::optional<bool> soloed;
    std::optional<bool> recordEnabled;
    std::optional<bool> hasFocus;
    int observations = 0;  // how many times the row was seen
    std::vector<double> seenAtScrollValues;
    bool isFolder = false;
    std::optional<bool> folderExpanded;
    std::optional<std::string> role;
    std::optional<double> confidence;
    std::optional<std::string> suggestedName;
    std::optional<bool> needsReview;
    std::optional<std::vector<std::string>> suggestionEvidence;

    bool operator==(const ScannedTrack&) const = default;
};

struct FolderAction {
    std::optional<int> trackNumber;
    double originalValue = 0;  // the disclosure value before opening; 0 is collapsed
    bool expanded = false;
    bool restored = false;
    std::optional<std::string> note;

    bool operator==(const FolderAction&) const = default;
};

struct ScrollTraversalResult {
    bool attempted = false;
    std::vector<ScannedTrack> tracks;
    int steps = 0;
    std::vector<double> scrollValuesVisited;
    std::optional<double> originalScrollValue;
    std::optional<double> finalScrollValue;
    bool scrollRestored = false;
    double elapsedSeconds = 0;
    std::optional<int> projectTrackCount;
    std::string stoppedReason;
    std::vector<std::string> inconsistencies;
    bool aborted = false;
    std::vector<FolderAction> folderActions;
    bool allFoldersRestored = true;
    std::string verdict;

    bool operator==(const ScrollTraversalResult&) const = default;
};

struct OCRObservation {
    std::optional<std::string> text;  // redacted
    double confidence = 0;            // 0 to 1
    std::vector<double> box;          // x, y, width, height, 0 to 1 of the image
    int characterCount = 0;
    std::string charClasses;

    bool operator==(const OCRObservation&) const = default;
};

struct OCRResult {
    std::vector<OCRObservation> observations;
    int imageWidth = 0;
    int imageHeight = 0;
    double elapsedSeconds = 0;
    std::string recognitionLevel;
    std::vector<std::string> languages;
    std::optional<std::string> error;

    bool operator==(const OCRResult&) const = default;
};

#define TAVREL_PROBE_RECORD_JSON(Type)               \
    void to_json(Json::Value& json, const Type& value); \
    void from_json(const Json::Value& json, Type& value);
TAVREL_PROBE_RECORD_JSON(AXApplicationProbe)
TAVREL_PROBE_RECORD_JSON(AnchorCandidate)
TAVREL_PROBE_RECORD_JSON(TrackAnchorProbeResult)
TAVREL_PROBE_RECORD_JSON(ScrollTargetInfo)
TAVREL_PROBE_RECORD_JSON(DisclosureInfo)
TAVREL_PROBE_RECORD_JSON(ScrollProbeResult)
TAVREL_PROBE_RECORD_JSON(ScannedTrack)
TAVREL_PROBE_RECORD_JSON(FolderAction)
TAVREL_PROBE_RECORD_JSON(ScrollTraversalResult)
TAVREL_PROBE_RECORD_JSON(OCRObservation)
TAVREL_PROBE_RECORD_JSON(OCRResult)
#undef TAVREL_PROBE_RECORD_JSON

}  // namespace tavrel
