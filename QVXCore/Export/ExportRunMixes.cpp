#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/ExportRunProject.h"
#include "QVXCore/StemExport/DeliveryReport.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

namespace tavrel::ExportRun::detail {

namespace fs = std::filesystem;

namespace {

// A new dated folder "<name> <kind> <yyyyMMdd-HHmmss>" under the parent;
// none when it exists already or cannot be made.
std::optional<URL> makeDatedFolder(const URL& parent, const std::string& name, std::string_view kind) {
    try {
        return StemExporter::makeDestination(parent, name, kind);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void ProjectRun::mixesStep() {
    if (!plan_.wantsOtherMixes()) {
        setStatus(Step::mixes, Status::skipped(std::string(notChosen)));
        return;
    }
    setStatus(Step::mixes, Status::running());

    std::optional<URL> folder = outcome_.masterFolder;
    if (!folder && outcome_.stemsFolder) {
        folder = *outcome_.stemsFolder / "Master";
        std::error_code error;
        fs::create_directories(*folder, error);
    }
    if (!folder) folder = makeDatedFolder(plan_.destinationParent, outcome_.name, "mixes");
    if (!folder) {
        addWarnings(Step::mixes, {"Could not create the folder for the other mixes; none were made."});
        setStatus(Step::mixes, Status::done("None made \u2014 no folder for them."));
        return;
    }

    std::vector<std::string> made;
    std::vector<std::string> mutedLines;
    std::vector<std::string> leftOut;
    std::vector<URL> sources = outcome_.masterFiles;

    if (!plan_.alternates.empty()) {
        if (!env_.makesOtherMixes()) {
            leftOut.emplace_back(logicOnly);
        } else if (const auto tracks = env_.rereadTracks(); !tracks) {
            addWarnings(Step::mixes, {daw_ + "'s track list could not be read, so the other mixes were not made."});
        } else {
            for (const auto alternate : plan_.alternates) {
                if (!control_.waitWhilePaused()) return stopAt(Step::mixes, std::string(DriveStop::message));
                const auto mixPlan = alternate.plan(*tracks);
                const std::string lowerTitle(alternate.lowerLabel());
                if (mixPlan.skipped) {
                    leftOut.push_back(lowerTitle + ": " + *mixPlan.skipped);
                    continue;
                }
                const auto report =
                    env_.makeOtherMixes(mixPlan.mute, plan_.master, *folder, outcome_.name + alternate.fileSuffix());
                if (report.ok) {
                    outcome_.mixFiles.insert(outcome_.mixFiles.end(), report.files.begin(), report.files.end());
                    sources.insert(sources.end(), report.files.begin(), report.files.end());
                    made.push_back(lowerTitle);
                    mutedLines.push_back(fmt::format("{}: muted {}", alternate.label(), fmt::join(mixPlan.mute, ", ")));
                    if (const auto note = mixPlan.unsureNote())
                        outcome_.warnings.push_back(std::string(warningPrefix) + *note);
                    for (const auto& line : report.details)
                        if (line.starts_with(warningPrefix)) outcome_.warnings.push_back(line);
                    continue;
                }
                const bool leftLikeThat =
                    !url_ && report.summary.find("would not unmute") != std::string::npos;
                std::vector<std::string> lines{lowerTitle + " not made: " + report.summary +
                                               (leftLikeThat ? " Your project is left like that." : "")};
                lines.insert(lines.end(), report.details.begin(), report.details.end());
                addWarnings(Step::mixes, lines);
                if (leftLikeThat)
                    outcome_.warnings.insert(outcome_.warnings.begin(), std::string(warningPrefix) + report.summary);
                outcome_.mixFiles.insert(outcome_.mixFiles.end(), report.files.begin(), report.files.end());
                sources.insert(sources.end(), report.files.begin(), report.files.end());
            }
        }
    }

    int written = 0;
    std::set<std::string> skipLabels;
    bool anyPCM = false;
    for (const auto& source : sources) {
        if (!isPCM(source)) continue;
        anyPCM = true;
        const auto measured = StemVerifier::measureFile(source, StemVerifier::measuringFloorDb);
        for (const auto& version : plan_.mixVersions) {
            if (measured && !version.worthMaking(measured->bitDepth, measured->isFloat,
                                                 static_cast<int>(std::lround(measured->sampleRate)))) {
                skipLabels.insert(version.label());
                continue;
            }
            try {
                const auto file = version.write(source);
                outcome_.mixFiles.push_back(file.url);
                ++written;
                if (file.clipped)
                    outcome_.warnings.push_back(std::string(warningPrefix) + source.filename().string() +
                                                " went over full scale on the way to " + version.label() +
                                                ", and was clipped");
            } catch (const MixVersion::Failure& failure) {
                addWarnings(Step::mixes, {source.filename().string() + " could not be made " + version.label() + ": " +
                                          failure.what()});
            }
        }
    }
    if (!plan_.mixVersions.empty() && !anyPCM) leftOut.emplace_back("No WAV or AIFF mix to make versions from.");
    if (!skipLabels.empty())
        leftOut.push_back(fmt::format("{}: the mix is already that, or below it", fmt::join(skipLabels, ", ")));
    outcome_.leftOutLines.insert(outcome_.leftOutLines.end(), leftOut.begin(), leftOut.end());

    std::vector<std::string> section = mutedLines;
    for (const auto& line : leftOut) section.push_back("Left out \u2014 " + line);
    if (!section.empty()) {
        const URL reportFolder = outcome_.stemsFolder   ? *outcome_.stemsFolder
                                 : outcome_.masterFolder ? *outcome_.masterFolder
                                                         : *folder;
        DeliveryReport::appendSection("Other mixes", section, reportFolder, outcome_.name);
    }

    std::vector<std::string> parts;
    if (!made.empty()) parts.push_back(fmt::format("Made {}.", fmt::join(made, ", ")));
    if (written > 0) parts.push_back(fmt::format("{} version{} written.", written, written == 1 ? "" : "s"));
    if (!leftOut.empty()) {
        std::string text = fmt::format("Left out: {}", fmt::join(leftOut, "; "));
        // A line that ends a sentence already keeps its own full stop.
        if (!text.ends_with('.')) text += '.';
        parts.push_back(text);
    }
    std::string done;
    for (const auto& part : parts) done += (done.empty() ? "" : " ") + part;
    setStatus(Step::mixes, Status::done(done.empty() ? "Nothing to make." : done));
}

}  // namespace tavrel::ExportRun::detail
