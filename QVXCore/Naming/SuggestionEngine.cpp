#include "QVXCore/Naming/SuggestionEngine.h"

#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

constexpr double reviewBelow = 0.8;
constexpr const char* keptReason = "The current name already reads as something you chose.";
constexpr const char* unknownReason = "Could not tell what this track is. Name it yourself.";

bool isProbability(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

// Whole percent, halves away from zero.
long long percent(double probability) { return std::llround(probability * 100); }

void adoptRegionName(Classification& working, const TrackInput& track) {
    if (!(working.role == TrackRole::unknown || working.confidence < 0.5)) return;
    for (const std::string& region : track.regionNames) {
        if (Text::canonicallyEqual(region, track.currentName)) continue;
        Classification heard = TrackClassifier::classify(region, NameTokenizer::standard());
        if (heard.role == TrackRole::unknown || !(heard.confidence > working.confidence)) continue;
        working.role = heard.role;
        working.subrole = heard.subrole;
        working.confidence = std::min(0.85, 0.9 * heard.confidence);
        std::vector<std::string> evidence{"from a region name"};
        evidence.insert(evidence.end(), heard.evidence.begin(), heard.evidence.end());
        working.evidence = std::move(evidence);
        working.safeEvidence = {"identified from a region name"};
        working.needsReview = working.confidence < reviewBelow;
        return;
    }
}

void applyDecision(Classification& working, const DecidedRole& decision) {
    const bool weak = working.role == TrackRole::unknown || working.needsReview || working.confidence < reviewBelow;
    if (!weak || decision.role == TrackRole::unknown) return;
    const long long n = percent(decision.probability);
    const std::string raw(decision.role.rawValue());
    if (decision.role != working.role) {
        working.role = decision.role;
        working.subrole.reset();
        working.confidence = std::min(decision.probability, 0.95);
        std::vector<std::string> evidence{fmt::format("ORVI: {}, {}% sure", raw, n)};
        evidence.insert(evidence.end(), working.evidence.begin(), working.evidence.end());
        working.evidence = std::move(evidence);
        working.safeEvidence = {fmt::format("decided by ORVI ({}% sure)", n)};
    } else {
        working.confidence = std::min(0.95, std::max(working.confidence, decision.probability));
        working.evidence.push_back(fmt::format("ORVI agrees: {}, {}% sure", raw, n));
        working.safeEvidence.push_back(fmt::format("ORVI agrees ({}%)", n));
    }
    working.needsReview = decision.probability < reviewBelow;
}

}  // namespace

SuggestionEngine::SuggestionEngine(NamingProfile profile) : profile_(std::move(profile)) {}

SuggestionEngine::SuggestionEngine(NamingTemplate namingTemplate, std::map<std::string, std::string> dictionary)
    : profile_(namingTemplate.profile()) {
    if (!dictionary.empty()) profile_.dictionary = std::move(dictionary);
}

bool SuggestionEngine::isUsableDecision(const DecidedRole& decision) {
    // folder is never among the roles the assistant is offered.
    return decision.role != TrackRole::folder && isProbability(decision.probability) &&
           isProbability(decision.confidence);
}

Classification SuggestionEngine::mergeAudio(Classification working, const AudioAnalysis& analysis) {
    const TrackRole heard = analysis.role;
    const double p = analysis.confidence;
    const std::string raw(heard.rawValue());
    const std::string label = fmt::format("audio: {} {:.2f}", raw, p);
    const TrackRole named = working.role;
    const double c = working.confidence;

    if (heard == TrackRole::unknown) {
        working.evidence.push_back("audio: nothing identifiable");
        working.safeEvidence.push_back("audio: nothing identifiable");
    } else if (heard == named) {
        working.confidence = std::min(0.97, std::max(c, p) + 0.08);
        working.evidence.push_back(label + " — agrees with the name");
        working.safeEvidence.push_back("audio agrees with the name");
        working.needsReview = working.confidence < reviewBelow;
    } else if (named != TrackRole::unknown && c >= 0.4 && heard.family() == named.family()) {
        working.confidence = std::min(c + 0.03, 0.9);
        working.evidence.push_back(label + " — same family as the name");
        working.safeEvidence.push_back("audio agrees on the family");
    } else if (named != TrackRole::unknown && c >= 0.4) {
        working.confidence = std::min(c, 0.6);
        working.evidence.push_back(label + " — DISAGREES with the name, which reads " + std::string(named.rawValue()));
        working.safeEvidence.push_back("audio disagreed with the name");
        working.needsReview = true;
    } else {
        working.role = heard;
        working.confidence = p;
        std::vector<std::string> evidence{label + " — the name said nothing"};
        evidence.insert(evidence.end(), analysis.evidence.begin(), analysis.evidence.end());
        working.evidence = std::move(evidence);
        working.safeEvidence = {"identified by listening: " + raw};
        working.needsReview = p < reviewBelow;
    }
    return working;
}

std::vector<Suggestion> SuggestionEngine::suggest(const std::vector<TrackInput>& tracks, const AudioTable& audio,
                                                  const DecisionTable& decided) const {
    std::vector<Suggestion> suggestions;
    suggestions.reserve(tracks.size());
    SeenNames seen;
    const bool usesOriginal = profile_.format.find("{orig}") != std::string::npos ||
                              profile_.format.find("{raw}") != std::string::npos;
    std::int64_t index = 0;
    for (const TrackInput& track : tracks) {
        ++index;
        Classification working = TrackClassifier::classify(track.currentName, NameTokenizer::standard());
        adoptRegionName(working, track);
        if (auto heard = audio.find(track.trackNumber); heard != audio.end()) {
            // A confidence that is not a number within 0...1 says nothing usable.
            if (isProbability(heard->second.confidence)) working = mergeAudio(std::move(working), heard->second);
        }
        const bool keepsName =
            working.currentNameIsMeaningful && profile_.preserveMeaningfulNames && !track.writtenByApp;
        if (auto decision = decided.find(track.trackNumber);
            !keepsName && decision != decided.end() && isUsableDecision(decision->second))
            applyDecision(working, decision->second);

        Suggestion suggestion;
        suggestion.trackNumber = track.trackNumber;
        suggestion.currentName = track.currentName;
        suggestion.role = working.role;
        suggestion.subrole = working.subrole;
        suggestion.confidence = working.confidence;
        suggestion.evidence = std::move(working.evidence);
        suggestion.safeEvidence = std::move(working.safeEvidence);
        if (keepsName) {
            suggestion.suggestedName = track.currentName;
            suggestion.needsReview = false;
            suggestion.suggestionIsVocabularyOnly = false;
            suggestion.changed = false;
            suggestion.skippedReason = keptReason;
        } else {
            suggestion.suggestedName =
                buildName(working.role, working.subrole, track.trackNumber, index, track.currentName, seen);
            suggestion.needsReview = working.needsReview;
            suggestion.changed = !Text::canonicallyEqual(suggestion.suggestedName, track.currentName);
            if (working.role == TrackRole::unknown) suggestion.skippedReason = unknownReason;
            suggestion.suggestionIsVocabularyOnly =
                working.role != TrackRole::unknown && !usesOriginal && profile_.dictionary.empty();
        }
        suggestions.push_back(std::move(suggestion));
    }
    return suggestions;
}

std::vector<Suggestion> SuggestionEngine::suggestWithoutHints(const std::vector<TrackInput>& tracks) const {
    return suggest(tracks, {}, {});
}

std::vector<Suggestion> SuggestionEngine::suggestWithoutDecisions(const std::vector<TrackInput>& tracks,
                                                                  const AudioTable& audio) const {
    return suggest(tracks, audio, {});
}

SuggestionSummary SuggestionEngine::summarize(const std::vector<Suggestion>& suggestions) const {
    SuggestionSummary summary;
    summary.templateName = profile_.name;
    summary.total = static_cast<std::int64_t>(suggestions.size());
    for (const Suggestion& s : suggestions) {
        if (s.changed) ++summary.changed;
        if (s.needsReview) ++summary.needsReview;
        if (s.confidence >= 0.8) ++summary.confident;
        if (s.skippedReason && s.skippedReason->find("already reads") != std::string::npos)
            ++summary.skippedAlreadyMeaningful;
        if (s.role == TrackRole::unknown) ++summary.unknownRole;
        ++summary.byRole[std::string(s.role.rawValue())];
    }
    return summary;
}

}  // namespace tavrel
