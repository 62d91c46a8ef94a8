#pragma once

#include "QVXCore/Cleanup/CleanupAnalysis.h"
#include "QVXCore/Cleanup/CleanupOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel::Cleanup {

// The settings of one pass of Logic's Remove Silence.
struct StripSilence {
    double thresholdPercent = 0;  // of full scale, as Logic's window takes it
    double minimumSilenceSeconds = 0;
    double preAttackSeconds = 0;
    double postReleaseSeconds = 0;
    bool searchZeroCrossings = true;
    bool operator==(const StripSilence&) const = default;

    // Logic's percentage for a level: 3 dB are added before converting, and
    // the result is rounded to two decimals, halves away from zero.
    static double percentForDb(double db);
};

// The five members; reading throws DecodeFailure when any is missing or of
// another type, and ignores members of other names.
OrderedJson toJson(const StripSilence& value);
StripSilence stripSilenceFromJson(const Json::Value& json);

struct LogicPlanSelection;

// What to do to one Logic track (or one selection of regions) with Logic's
// own tools: Remove Silence, the region gain and the region fades.
struct LogicPlan {
    int trackNumber = 0;
    std::string trackName;  // merged plans: every name, joined with ", "
    Kind kind = Kind::instrument;
    std::optional<StripSilence> stripSilence;
    std::optional<double> thresholdDb;  // present exactly when stripping (plans from make)
    std::optional<double> regionGainDb;
    double fadeInMs = 0;
    double fadeOutMs = 0;
    int expectedPhrases = 0;
    std::vector<std::string> notes;  // finished sentences, in the order they arose

    bool operator==(const LogicPlan& other) const;

    static LogicPlan make(const Analysis& analysis, int trackNumber, std::string trackName, const Options& options);

    // One plan for the regions the user selected on several tracks, or why not.
    static LogicPlanSelection forSelection(const std::vector<LogicPlan>& plans, const Options& options);

    // "strip silence under −48 dBFS (0.56%) · keep 20 ms before, 250 ms after · fades 5/10 ms · region gain +3.0 dB".
    static std::string summary(const LogicPlan& plan);
};

// Exactly one of the two is present.
struct LogicPlanSelection {
    std::optional<LogicPlan> plan;
    std::optional<std::string> refusal;
};

}  // namespace tavrel::Cleanup
