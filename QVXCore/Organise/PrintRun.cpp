#include "QVXCore/Organise/PrintRun.h"

#include <fmt/format.h>

#include <filesystem>

namespace tavrel::PrintRun {

namespace {

using ExportRun::Status;
using namespace Sentences;

constexpr std::array<std::string_view, 4> stepRaw{"save", "printMIDI", "printEffects", "printRegions"};
constexpr std::array<std::string_view, 4> stepLabel{"save", "midi \u2192 audio", "effects \u2192 audio",
                                                    "selected regions"};

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

class Run {
public:
    Run(const Plan& plan, ExportRun::Environment& env, const StatusCallback& onStatus)
        : plan_(plan), env_(env), onStatus_(onStatus) {
        for (const auto step : allSteps) outcome_.statuses[step] = Status::waiting();
    }

    Outcome go() {
        if (plan_.choosesNothing()) return stop(Step::save, std::string(nothingChosen));
        if (!env_.front().url) return stop(Step::save, std::string(noProject));
        set(Step::save, Status::running());
        if (!env_.save()) return stop(Step::save, std::string(saveFailed));
        set(Step::save, Status::done(std::string(saved)));

        if (plan_.scope == BounceScope::selectedRegions) return regions();

        set(Step::printRegions, Status::skipped(std::string(notChosen)));
        BounceSpec effects(true, plan_.effectsAutomation, DeliverySpec::Normalize::off, true, plan_.midi.length);
        effects.regions = plan_.midi.regions;
        BounceSpec midi = plan_.midi;
        midi.leaveLogicsName = true;
        if (!print(Step::printEffects, plan_.printEffects, "audio", effects)) return outcome_;
        if (!print(Step::printMIDI, plan_.printMIDI, "software-instrument", midi)) return outcome_;
        return outcome_;
    }

private:
    void set(Step step, Status status) {
        outcome_.statuses[step] = std::move(status);
        if (onStatus_) onStatus_(step, outcome_.statuses[step]);
    }

    Outcome stop(Step step, std::string sentence) {
        set(step, Status::stopped(std::move(sentence)));
        outcome_.stoppedAt = step;
        for (const auto other : allSteps)
            if (outcome_.statuses[other].kind == Status::Case::waiting)
                set(other, Status::skipped(std::string(notRun)));
        return outcome_;
    }

    Outcome regions() {
        set(Step::printMIDI, Status::skipped(std::string(byRegions)));
        set(Step::printEffects, Status::skipped(std::string(byRegions)));
        set(Step::printRegions, Status::running());
        const auto report = env_.printRegionsInPlace(plan_.midi, plan_.replaceRegions);
        append(report);
        if (!report.ok) return stop(Step::printRegions, report.summary);
        auto& names = outcome_.printed[Step::printRegions];
        for (const auto& file : report.filesWritten) names.push_back(std::filesystem::path(file).filename().string());
        set(Step::printRegions, Status::done(report.summary));
        return outcome_;
    }

    // False when the run stopped.
    bool print(Step step, bool chosen, std::string_view kind, const BounceSpec& spec) {
        if (!chosen) {
            set(step, Status::skipped(std::string(notChosen)));
            return true;
        }
        set(step, Status::running());
        const auto names = step == Step::printEffects ? env_.audioTrackNames() : env_.instrumentTrackNames();
        if (!names) return stop(step, fmt::format("Logic could not be asked which tracks are {} tracks.", kind)), false;
        if (names->empty()) {
            set(step, Status::skipped(fmt::format("No {} track with regions.", kind)));
            return true;
        }
        const auto report = env_.printTracksInPlace(*names, spec);
        append(report);
        if (!report.ok) return stop(step, report.summary), false;
        outcome_.printed[step] = *names;
        set(step, Status::done(fmt::format("{} printed: {}", names->size(), joined(*names))));
        return true;
    }

    void append(const ExportRun::Report& report) {
        outcome_.filesWritten.insert(outcome_.filesWritten.end(), report.filesWritten.begin(),
                                     report.filesWritten.end());
    }

    const Plan& plan_;
    ExportRun::Environment& env_;
    const StatusCallback& onStatus_;
    Outcome outcome_;
};

}  // namespace

std::string_view rawValue(Step step) { return stepRaw[static_cast<std::size_t>(step)]; }

std::optional<Step> stepFromRawValue(std::string_view raw) {
    for (const auto step : allSteps)
        if (rawValue(step) == raw) return step;
    return std::nullopt;
}

std::string_view label(Step step) { return stepLabel[static_cast<std::size_t>(step)]; }

std::string Outcome::summary() const {
    if (stoppedAt) {
        const auto it = statuses.find(*stoppedAt);
        if (it != statuses.end() && it->second.kind == ExportRun::Status::Case::stopped)
            return fmt::format("Stopped at {}: {}", label(*stoppedAt), it->second.text);
    }
    if (const auto it = printed.find(Step::printRegions); it != printed.end())
        return fmt::format("Bounced the selected regions in place: {} new audio file(s). Checked.", it->second.size());
    std::size_t total = 0;
    for (const auto& [step, names] : printed) total += names.size();
    if (total > 0) return fmt::format("Printed {} track{} in Logic. Each was checked.", total, total == 1 ? "" : "s");
    return std::string(nothingNeeded);
}

Outcome run(const Plan& plan, ExportRun::Environment& environment, const StatusCallback& onStatus) {
    return Run(plan, environment, onStatus).go();
}

}  // namespace tavrel::PrintRun
