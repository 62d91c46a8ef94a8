#pragma once

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What listening to one track's audio found about its role.
struct AudioAnalysis {
    // One classifier label and its score.
    struct Label {
        std::string label;
        double score = 0;

        bool operator==(const Label&) const = default;
    };

    TrackRole role = TrackRole::unknown;  // unknown when nothing could be identified
    double confidence = 0;                // 0 to 0.95
    std::vector<Label> labels;            // the classifier's best, at most 6; never stored
    std::optional<double> spectralCentroidHz;
    std::optional<double> zeroCrossingRate;
    std::optional<double> peakDb;
    std::optional<double> durationSeconds;
    std::vector<std::string> evidence;  // sentences explaining the finding
    std::optional<std::string> error;

    // Two hearings are the same when they say the same role as surely.
    bool operator==(const AudioAnalysis& other) const {
        return role == other.role && confidence == other.confidence;
    }
};

// A label is {"label", "score"}. An analysis is stored without its labels
// and reads back with none, whatever "labels" a file carries. Absent
// optionals are left out and read as absent when missing or null; "role",
// "confidence" and "evidence" are required.
void to_json(Json::Value& json, const AudioAnalysis::Label& label);
void from_json(const Json::Value& json, AudioAnalysis::Label& label);
void to_json(Json::Value& json, const AudioAnalysis& analysis);
void from_json(const Json::Value& json, AudioAnalysis& analysis);

}  // namespace tavrel
