#include "QVXCore/Export/ExportRun.h"

#include "QVXCore/StemExport/StemRequest.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

namespace tavrel::ExportRun {

std::string_view rawValue(AfterPrinting value) {
    switch (value) {
    case AfterPrinting::leaveAsItWas: return "leaveAsItWas";
    case AfterPrinting::keepPrinted: return "keepPrinted";
    }
    return "leaveAsItWas";
}

std::optional<AfterPrinting> afterPrintingFromRawValue(std::string_view raw) {
    for (const auto value : allAfterPrinting)
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}

std::string_view rawValue(Step step) {
    switch (step) {
    case Step::open: return "open";
    case Step::save: return "save";
    case Step::group: return "group";
    case Step::stems: return "stems";
    case Step::master: return "master";
    case Step::mixes: return "mixes";
    case Step::close: return "close";
    }
    return "open";
}

std::optional<Step> stepFromRawValue(std::string_view raw) {
    for (const auto step : allSteps)
        if (rawValue(step) == raw) return step;
    return std::nullopt;
}

std::string_view title(Step step) { return step == Step::mixes ? "other mixes" : rawValue(step); }

bool Plan::groupsLooseTracks() const {
    return output != Output::master && stemMethod == StemMethod::groups && makeGroups;
}

bool Plan::changesProject() const {
    return groupsLooseTracks() || (output != Output::master && stemMethod == StemMethod::bounceInPlace);
}

bool Outcome::stopped() const {
    return std::any_of(sessions.begin(), sessions.end(), [](const auto& s) { return s.stoppedAt.has_value(); });
}

std::string Outcome::summary() const {
    std::size_t notes = 0;
    for (const auto& session : sessions) {
        notes += session.warnings.size();
        notes += static_cast<std::size_t>(
            std::count_if(session.asks.begin(), session.asks.end(), [](const StemCheck& c) { return !c.passed; }));
    }
    const std::string notesText =
        notes > 0 ? fmt::format(" {} note{} \u2014 in the report, and below.", notes, notes == 1 ? "" : "s") : "";
    const std::string moreText =
        notAttempted.empty() ? "" : fmt::format(" {} more not started.", notAttempted.size());
    const auto exported = std::count_if(sessions.begin(), sessions.end(), [](const auto& s) { return !s.stoppedAt; });

    if (sessions.size() == 1 && sessions.front().stoppedAt) {
        const auto& session = sessions.front();
        const auto found = session.statuses.find(*session.stoppedAt);
        if (found != session.statuses.end() && found->second.kind == Status::Case::stopped)
            return "Stopped at " + session.name + ", " + std::string(title(*session.stoppedAt)) + ": " +
                   found->second.text + moreText;
    }
    std::vector<std::string> stoppedNames;
    for (const auto& session : sessions)
        if (session.stoppedAt) stoppedNames.push_back(session.name);
    if (!stoppedNames.empty())
        return fmt::format("Exported {} of {} projects. Not exported: {}.", exported, sessions.size(),
                           fmt::join(stoppedNames, ", ")) +
               notesText + moreText;
    // A file the DAW reported but that is not on disk, or silent, was not
    // checked, whatever the DAW said.
    std::vector<std::string> notOnDisk;
    for (const auto& session : sessions) notOnDisk.insert(notOnDisk.end(), session.notOnDisk.begin(), session.notOnDisk.end());
    const std::string checked =
        notOnDisk.empty() ? "Every file was checked."
                          : fmt::format("Missing or silent on disk: {}.", fmt::join(notOnDisk, ", "));
    if (sessions.size() == 1) return "Exported. " + checked + notesText + moreText;
    return fmt::format("Exported {} projects. ", exported) + checked + notesText + moreText;
}

std::string clipLine(const URL& file, double peakBefore, double peakAfter) {
    return fmt::format("{} went {:.2f} dB over full scale in the conversion ({:.2f} dBFS as exported), and was clipped",
                       file.filename().string(), 20 * std::log10(peakAfter),
                       20 * std::log10(std::max(peakBefore, 1e-9)));
}

std::string rateText(double hz) {
    if (std::fmod(hz, 1000.0) == 0) return fmt::format("{} kHz", static_cast<long long>(hz / 1000));
    return fmt::format("{:.1f} kHz", hz / 1000);
}

// --- Answers of a DAW that does not do the operation ------------------------

namespace {

Report refusal(const Environment& environment, std::string_view what) {
    Report report;
    report.summary = fmt::format("{} cannot {} here.", environment.dawName(), what);
    return report;
}

}  // namespace

Report Environment::open(const URL&) { return refusal(*this, "open a " + documentWord()); }
Report Environment::groupLooseTracks() { return refusal(*this, "group tracks"); }
Report Environment::exportStems(const StemRequest&) { return refusal(*this, "export stems"); }
Report Environment::exportMaster(const MasterSpec&, const URL&, const std::string&, const std::optional<URL>&) {
    return refusal(*this, "bounce the master");
}
Report Environment::close(bool) { return refusal(*this, "close the " + documentWord()); }

Report Environment::makeOtherMixes(const std::vector<std::string>&, const MasterSpec&, const URL&,
                                   const std::string&) {
    Report report;
    report.summary = std::string(logicOnly);
    return report;
}

}  // namespace tavrel::ExportRun
