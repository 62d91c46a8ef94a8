#include "QVXCore/Cleanup/LogicPlan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace tavrel::Cleanup {

namespace {

constexpr double smallestRegionGainDb = 0.05;
constexpr double agreeingGainsDb = 0.1;

const std::string lowerNote = "Lowering the space needs clean copies; in Logic the space is stripped.";
const std::string breathsStayNote =
    "Breaths stay as they are in Logic \u2014 lowering them or moving them to their own file needs clean copies.";
const std::string breathsStrippedNote =
    "Breaths are stripped with the space: the threshold sits above the loudest breath. A sung note quieter than "
    "that would go too \u2014 listen, \u2318Z takes it back.";
const std::string levelsNote =
    "The tracks want different levels, and one selection takes one gain \u2014 the level is left as it is. Select "
    "one track's regions to set its level.";

double minimumSilence(Sensitivity sensitivity) {
    switch (sensitivity) {
        case Sensitivity::gentle: return 0.4;
        case Sensitivity::normal: return 0.25;
        case Sensitivity::tight: return 0.15;
    }
    return 0.25;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// Whole milliseconds, truncated toward zero.
long long wholeMs(double ms) { return static_cast<long long>(std::trunc(ms)); }

[[noreturn]] void fail(const std::string& why) { throw DecodeFailure(why); }

double requiredNumber(const Json::Value& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number()) fail(fmt::format("\"{}\" is missing or not a number.", key));
    return it->get<double>();
}

}  // namespace

double StripSilence::percentForDb(double db) {
    const double percent = std::pow(10.0, (db + 3) / 20) * 100;
    const double scaled = percent * 100;
    return std::trunc(scaled + std::copysign(0.49999999999999994, scaled)) / 100;
}

OrderedJson toJson(const StripSilence& value) {
    OrderedJson json = OrderedJson::object();
    json["thresholdPercent"] = value.thresholdPercent;
    json["minimumSilenceSeconds"] = value.minimumSilenceSeconds;
    json["preAttackSeconds"] = value.preAttackSeconds;
    json["postReleaseSeconds"] = value.postReleaseSeconds;
    json["searchZeroCrossings"] = value.searchZeroCrossings;
    return json;
}

StripSilence stripSilenceFromJson(const Json::Value& json) {
    if (!json.is_object()) fail("The Remove Silence settings are not an object.");
    StripSilence value;
    value.thresholdPercent = requiredNumber(json, "thresholdPercent");
    value.minimumSilenceSeconds = requiredNumber(json, "minimumSilenceSeconds");
    value.preAttackSeconds = requiredNumber(json, "preAttackSeconds");
    value.postReleaseSeconds = requiredNumber(json, "postReleaseSeconds");
    const auto zero = json.find("searchZeroCrossings");
    if (zero == json.end() || !zero->is_boolean()) fail("\"searchZeroCrossings\" is missing or not a Boolean.");
    value.searchZeroCrossings = zero->get<bool>();
    return value;
}

bool LogicPlan::operator==(const LogicPlan& other) const {
    return trackNumber == other.trackNumber && trackName == other.trackName &&
           static_cast<Kind::Case>(kind) == static_cast<Kind::Case>(other.kind) &&
           stripSilence == other.stripSilence && thresholdDb == other.thresholdDb &&
           regionGainDb == other.regionGainDb && fadeInMs == other.fadeInMs && fadeOutMs == other.fadeOutMs &&
           expectedPhrases == other.expectedPhrases && notes == other.notes;
}

LogicPlan LogicPlan::make(const Analysis& analysis, int trackNumber, std::string trackName, const Options& options) {
    const Treatment& treatment = options.treatment(analysis.kind);
    LogicPlan plan;
    plan.trackNumber = trackNumber;
    plan.trackName = std::move(trackName);
    plan.kind = analysis.kind;

    bool strips = false;
    double threshold = analysis.thresholdDb;
    switch (treatment.space.kind) {
        case Space::lower:
            plan.notes.push_back(lowerNote);
            [[fallthrough]];
        case Space::silence:
            strips = !analysis.countedGaps().empty();
            break;
        case Space::keep:
            break;
    }

    if (analysis.kind == Kind::vocal && !analysis.breathSegments().empty()) {
        switch (treatment.breaths.kind) {
            case Breaths::keep:
                break;
            case Breaths::lower:
            case Breaths::separate:
                plan.notes.push_back(breathsStayNote);
                break;
            case Breaths::remove: {
                const double loudest = analysis.breathPeakDb.value_or(analysis.referenceDb - 12);
                const double breathThreshold = std::min(analysis.referenceDb - 8, loudest + 2);
                threshold = strips ? std::max(threshold, breathThreshold) : breathThreshold;
                plan.notes.push_back(breathsStrippedNote);
                strips = true;
                break;
            }
        }
    }

    if (strips) {
        plan.thresholdDb = threshold;
        plan.stripSilence = StripSilence{
            .thresholdPercent = StripSilence::percentForDb(threshold),
            .minimumSilenceSeconds = minimumSilence(treatment.sensitivity),
            .preAttackSeconds = options.fades.preMs / 1000,
            .postReleaseSeconds = treatment.tailMs.value_or(options.fades.postMs) / 1000,
            .searchZeroCrossings = true,
        };
    }
    if (treatment.gain.kind != GainTarget::off && std::fabs(analysis.gainDb) >= smallestRegionGainDb)
        plan.regionGainDb = analysis.gainDb;
    plan.fadeInMs = options.fades.inMs;
    plan.fadeOutMs = options.fades.outMs;
    plan.expectedPhrases = static_cast<int>(analysis.phraseSegments().size());
    return plan;
}

LogicPlanSelection LogicPlan::forSelection(const std::vector<LogicPlan>& plans, const Options& options) {
    if (plans.empty()) return {std::nullopt, "Nothing selected to clean."};
    if (plans.size() == 1) return {plans.front(), std::nullopt};

    std::vector<std::string> stripped, kept;
    for (const auto& plan : plans) {
        if (plan.stripSilence)
            stripped.push_back(plan.trackName);
        else if (options.treatment(plan.kind).space.kind == Space::keep)
            kept.push_back(plan.trackName);
    }
    if (!stripped.empty() && !kept.empty())
        return {std::nullopt, "The selection mixes regions whose space is stripped (" + joined(stripped) +
                                  ") with regions whose space is kept (" + joined(kept) +
                                  "). Logic strips a selection in one pass \u2014 select one kind at a time."};

    LogicPlan merged;
    const auto& first = plans.front();
    merged.trackNumber = first.trackNumber;
    merged.kind = first.kind;
    merged.fadeInMs = first.fadeInMs;
    merged.fadeOutMs = first.fadeOutMs;
    std::vector<std::string> names;
    std::set<std::string> seenNotes;
    for (const auto& plan : plans) {
        names.push_back(plan.trackName);
        merged.expectedPhrases += plan.expectedPhrases;
        for (const auto& note : plan.notes)
            if (seenNotes.insert(note).second) merged.notes.push_back(note);
        if (plan.stripSilence) {
            if (!merged.stripSilence) {
                merged.stripSilence = plan.stripSilence;
            } else {
                auto& s = *merged.stripSilence;
                s.thresholdPercent = std::min(s.thresholdPercent, plan.stripSilence->thresholdPercent);
                s.minimumSilenceSeconds = std::max(s.minimumSilenceSeconds, plan.stripSilence->minimumSilenceSeconds);
                s.preAttackSeconds = std::max(s.preAttackSeconds, plan.stripSilence->preAttackSeconds);
                s.postReleaseSeconds = std::max(s.postReleaseSeconds, plan.stripSilence->postReleaseSeconds);
                s.searchZeroCrossings = s.searchZeroCrossings || plan.stripSilence->searchZeroCrossings;
            }
        }
        if (plan.thresholdDb)
            merged.thresholdDb = merged.thresholdDb ? std::min(*merged.thresholdDb, *plan.thresholdDb) : *plan.thresholdDb;
    }
    merged.trackName = joined(names);
    if (!merged.stripSilence) merged.thresholdDb.reset();

    const bool allAbsent = std::ranges::all_of(plans, [](const LogicPlan& p) { return !p.regionGainDb; });
    bool agree = allAbsent;
    if (!allAbsent && std::ranges::all_of(plans, [](const LogicPlan& p) { return p.regionGainDb.has_value(); })) {
        double low = *first.regionGainDb, high = low;
        for (const auto& plan : plans) {
            low = std::min(low, *plan.regionGainDb);
            high = std::max(high, *plan.regionGainDb);
        }
        // 2.1 − 2.0 is a hair over 0.1 in binary; a tenth apart still agrees.
        agree = high - low <= agreeingGainsDb + 1e-9;
    }
    if (agree) {
        merged.regionGainDb = first.regionGainDb;
    } else {
        merged.notes.push_back(levelsNote);
    }
    return {std::move(merged), std::nullopt};
}

std::string LogicPlan::summary(const LogicPlan& plan) {
    std::vector<std::string> parts;
    if (!plan.stripSilence || !plan.thresholdDb) {
        parts.push_back("nothing to strip");
    } else {
        const auto& s = *plan.stripSilence;
        parts.push_back(fmt::format("strip silence under {} dBFS ({:.2f}%)", roundedDbText(*plan.thresholdDb),
                                    s.thresholdPercent));
        parts.push_back(fmt::format("keep {} ms before, {} ms after", wholeMs(s.preAttackSeconds * 1000),
                                    wholeMs(s.postReleaseSeconds * 1000)));
        parts.push_back(fmt::format("fades {}/{} ms", wholeMs(plan.fadeInMs), wholeMs(plan.fadeOutMs)));
    }
    if (plan.regionGainDb) parts.push_back("region gain " + signedDbText(*plan.regionGainDb, 1));
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += " \u00B7 ";
        out += part;
    }
    return out;
}

}  // namespace tavrel::Cleanup
