#include "QVXCore/Cleanup/VocalPrep.h"
#include "QVXCore/Delivery/MusicEnd.h"
#include "QVXCore/Export/ExportRunProject.h"
#include "QVXCore/Master/RateConversion.h"
#include "QVXCore/StemExport/DeliveryReport.h"
#include "QVXCore/StemExport/StemRequest.h"
#include "QVXCore/StemExport/StemSum.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel::ExportRun::detail {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool isStemSumMix(const URL& file) {
    const auto extension = lower(file.extension().string());
    return extension == ".wav" || extension == ".aif" || extension == ".aiff";
}

// The plain lines of a report: neither warnings nor left-out lines.
std::vector<std::string> plainLines(const std::vector<std::string>& lines) {
    std::vector<std::string> plain;
    for (const auto& line : lines)
        if (!line.starts_with(warningPrefix) && !line.starts_with(leftOutPrefix)) plain.push_back(line);
    return plain;
}

struct Conversion {
    int converted = 0;
    std::vector<std::string> failures;
    std::vector<std::string> clips;
};

Conversion convertFiles(const std::vector<URL>& files, int rate) {
    Conversion result;
    for (const auto& file : files) {
        try {
            const auto peaks = RateConversion::convert(file, rate);
            if (!peaks) continue;
            ++result.converted;
            if (peaks->clips()) result.clips.push_back(clipLine(file, peaks->before, peaks->after));
        } catch (const RateConversion::Failure& failure) {
            result.failures.push_back(file.filename().string() + ": " + failure.what());
        }
    }
    return result;
}

}  // namespace

bool isPCM(const URL& file) {
    const auto extension = lower(file.extension().string());
    return extension == ".wav" || extension == ".aif" || extension == ".aiff" || extension == ".caf";
}

std::optional<std::string> ProjectRun::missingAudioSentence(const Report& stems) const {
    if (!openDetails_) return std::nullopt;
    const bool openSaidMissing = std::any_of(openDetails_->begin(), openDetails_->end(), [](const std::string& line) {
        const auto text = lower(line);
        return contains(text, "audio file not found") || contains(text, "audio files not found") ||
               (contains(text, "missing") && contains(text, "skip"));
    });
    const bool stemsMissFile = std::any_of(stems.details.begin(), stems.details.end(), [](const std::string& line) {
        return contains(line, "has a file") && contains(line, "missing:");
    });
    if (!openSaidMissing || !stemsMissFile) return std::nullopt;
    return daw_ + " said audio was missing when the " + word_ +
           " opened, and it was skipped: the tracks that played it have no file. Find the audio and open the " + word_ +
           " again to deliver them.";
}

void ProjectRun::stemsStep() {
    if (plan_.output == Output::master) {
        setStatus(Step::stems, Status::skipped(std::string(notChosen)));
        return;
    }
    setStatus(Step::stems, Status::running());
    const bool several = !plan_.projects.empty();
    if (plan_.stemMethod == StemMethod::chosenTracks && several)
        return stopAt(Step::stems, "Chosen tracks are for the session open in Logic, not several projects.");
    if (plan_.stemMethod == StemMethod::bounceInPlace && plan_.bounceScope == BounceScope::selectedRegions && several)
        return stopAt(Step::stems, "Selected regions are for the session open in Logic, not several projects.");
    if (plan_.stemMethod == StemMethod::chosenTracks && plan_.chosenTracks.empty())
        return stopAt(Step::stems, "No tracks were chosen.");

    const StemRequest request{plan_.stemMethod, plan_.stems,         plan_.bounce,     plan_.master,
                              plan_.chosenTracks, plan_.collectBounces, plan_.soloGroups, plan_.bounceScope,
                              plan_.destinationParent};
    const auto report = env_.exportStems(request);
    outcome_.stemsFolder = report.folder;
    outcome_.filesWritten.insert(outcome_.filesWritten.end(), report.filesWritten.begin(), report.filesWritten.end());
    outcome_.checks.insert(outcome_.checks.end(), report.checks.begin(), report.checks.end());
    outcome_.measured.insert(outcome_.measured.end(), report.measured.begin(), report.measured.end());

    // What is on disk decides, not what the DAW said: a stem that cannot be
    // read back is named, and a folder without one readable stem is nothing
    // to deliver.
    std::vector<URL> readable;
    std::vector<std::string> unreadable;
    if (report.folder)
        for (const auto& file : StemVerifier::audioFiles(*report.folder)) {
            if (StemVerifier::measureFile(file, StemVerifier::measuringFloorDb))
                readable.push_back(file);
            else
                unreadable.push_back(file.filename().string());
        }

    const auto missing = report.ok ? std::nullopt : missingAudioSentence(report);
    if (readable.empty()) {
        std::vector<std::string> lines = report.details;
        if (missing) lines.push_back(*missing);
        const std::string sentence =
            report.ok ? daw_ + " reported the stems as exported, but no readable audio file is in the stems folder."
                      : report.summary;
        return stopAt(Step::stems, sentence, lines);
    }
    if (!report.ok) {
        std::vector<std::string> lines = report.details;
        if (missing) lines.push_back(*missing);
        addWarnings(Step::stems, lines);
        auto plain = plainLines(report.details);
        if (missing) plain.push_back(*missing);
        DeliveryReport::appendWarnings(plain, *report.folder, outcome_.name);
    }
    if (!unreadable.empty()) {
        std::vector<std::string> lines;
        for (const auto& name : unreadable) lines.push_back(name + " is in the stems folder but could not be read back.");
        addWarnings(Step::stems, lines);
        DeliveryReport::appendWarnings(lines, *report.folder, outcome_.name);
        outcome_.notOnDisk.insert(outcome_.notOnDisk.end(), unreadable.begin(), unreadable.end());
    }
    for (const auto& line : report.details) {
        if (line.starts_with(warningPrefix) &&
            std::find(outcome_.warnings.begin(), outcome_.warnings.end(), line) == outcome_.warnings.end())
            outcome_.warnings.push_back(line);
        if (line.starts_with(leftOutPrefix)) outcome_.leftOutLines.push_back(line.substr(leftOutPrefix.size()));
    }

    std::string conversionNote;
    if (plan_.stems.convertToRate && report.folder) conversionNote = convertStems(*plan_.stems.convertToRate);

    std::string vocalNote;
    if (plan_.prepareVocals && outcome_.stemsFolder) {
        const auto result = VocalPrep::run(*outcome_.stemsFolder, VocalPrep::options());
        vocalNote = " " + VocalPrep::summary(result.prepared, result.leftAlone);
        std::vector<std::string> lines;
        for (const auto& line : result.leftAlone)
            lines.push_back(std::string(warningPrefix) + "A vocal was left as recorded: " + line);
        if (!lines.empty()) {
            outcome_.warnings.insert(outcome_.warnings.end(), lines.begin(), lines.end());
            DeliveryReport::appendWarnings(lines, *outcome_.stemsFolder, outcome_.name);
        }
    }
    setStatus(Step::stems, Status::done(softWords(report.summary) + conversionNote + vocalNote));
}

std::string ProjectRun::convertStems(int rate) {
    const auto result = convertFiles(StemVerifier::audioFiles(*outcome_.stemsFolder), rate);
    const auto rateName = rateText(rate);
    if (!result.failures.empty()) {
        std::vector<std::string> lines;
        for (const auto& line : result.failures) lines.push_back("Not converted to " + rateName + ", left as exported: " + line);
        addWarnings(Step::stems, lines);
    }
    if (!result.clips.empty()) {
        std::vector<std::string> lines;
        for (const auto& line : result.clips)
            lines.push_back(std::string(warningPrefix) + "The rate conversion clipped: " + line);
        addWarnings(Step::stems, lines);
        DeliveryReport::appendWarnings(lines, *outcome_.stemsFolder, outcome_.name);
    }
    if (result.converted == 0) return "";
    return fmt::format(" Converted {} to {}", result.converted, rateName) +
           (result.clips.empty() ? "." : fmt::format(", {} clipped.", result.clips.size()));
}

void ProjectRun::masterStep() {
    if (plan_.output == Output::stems) {
        setStatus(Step::master, Status::skipped(std::string(notChosen)));
        return;
    }
    setStatus(Step::master, Status::running());
    const auto report = env_.exportMaster(plan_.master, plan_.destinationParent, outcome_.name, outcome_.stemsFolder);
    outcome_.masterFolder = report.folder;
    outcome_.checks.insert(outcome_.checks.end(), report.checks.begin(), report.checks.end());
    outcome_.measured.insert(outcome_.measured.end(), report.measured.begin(), report.measured.end());

    // Each reported file must be there, readable and not silent; a missing
    // one is not listed as a master file.
    outcome_.masterFiles.clear();
    std::vector<std::string> problems;
    bool usable = false;
    for (const auto& file : report.files) {
        const auto measured = StemVerifier::measureFile(file, StemVerifier::measuringFloorDb);
        const auto name = file.filename().string();
        if (!measured) {
            problems.push_back(name + " was reported but is not on disk, or cannot be read.");
            outcome_.notOnDisk.push_back(name);
            continue;
        }
        outcome_.masterFiles.push_back(file);
        if (measured->silent) {
            problems.push_back(name + " is silent.");
            outcome_.notOnDisk.push_back(name);
        } else {
            usable = true;
        }
    }
    if (!report.ok && report.files.empty()) return stopAt(Step::master, report.summary, report.details);
    if (!usable) {
        std::vector<std::string> lines = report.details;
        lines.insert(lines.end(), problems.begin(), problems.end());
        const std::string sentence =
            report.files.empty() ? daw_ + " reported the master but named no file."
                                 : daw_ + " reported the master, but no master file is there to deliver.";
        return stopAt(Step::master, report.ok ? sentence : report.summary, lines);
    }
    if (!report.ok) addWarnings(Step::master, report.details);
    if (!problems.empty()) addWarnings(Step::master, problems);
    for (const auto& line : report.details)
        if (line.starts_with(warningPrefix) &&
            std::find(outcome_.warnings.begin(), outcome_.warnings.end(), line) == outcome_.warnings.end())
            outcome_.warnings.push_back(line);

    std::string note;
    if (plan_.output == Output::both && plan_.stems.convertToRate &&
        plan_.master.sampleRate == MasterSpec::SampleRate::project)
        note = convertMix(*plan_.stems.convertToRate);
    setStatus(Step::master, Status::done(report.summary + note));
}

std::string ProjectRun::convertMix(int rate) {
    std::vector<URL> pcm;
    for (const auto& file : outcome_.masterFiles)
        if (isPCM(file)) pcm.push_back(file);
    if (pcm.empty()) return "";
    const auto result = convertFiles(pcm, rate);
    const auto rateName = rateText(rate);
    if (!result.failures.empty()) {
        std::vector<std::string> lines;
        for (const auto& line : result.failures)
            lines.push_back("The mix was not converted to " + rateName + ", left as bounced: " + line);
        addWarnings(Step::master, lines);
    }
    if (!result.clips.empty()) {
        std::vector<std::string> lines;
        for (const auto& line : result.clips)
            lines.push_back(std::string(warningPrefix) + "The mix's rate conversion clipped: " + line);
        addWarnings(Step::master, lines);
        DeliveryReport::appendWarnings(lines, *deliveryFolder(), outcome_.name);
    }
    return " Converted to " + rateName + " with the stems." +
           (result.clips.empty() ? "" : " It clipped in the conversion.");
}

void ProjectRun::cutAtMusicEnd() {
    std::vector<URL> considered;
    if (outcome_.stemsFolder) considered = StemVerifier::audioFiles(*outcome_.stemsFolder);
    for (const auto& file : outcome_.masterFiles)
        if (isPCM(file)) considered.push_back(file);
    auto measuredForEnd = considered;
    for (const auto& file : outcome_.mixFiles)
        if (isPCM(file)) considered.push_back(file);
    const auto cut = MusicEnd::commonEnd(measuredForEnd, plan_.stems.tailSeconds);
    if (!cut) return;

    std::vector<std::string> failures;
    for (const auto& file : considered) {
        try {
            (void)MusicEnd::trim(file, *cut);
        } catch (const MusicEnd::Failure& failure) {
            failures.push_back(file.filename().string() + ": " + failure.what());
        }
    }
    for (auto& row : outcome_.measured)
        if (row.seconds > *cut) row.seconds = *cut;

    const auto whole = std::llround(*cut);
    std::string line = fmt::format("Cut to {}:{:02} \u2014 where the music ends, plus {} s.", whole / 60, whole % 60,
                                   static_cast<long long>(std::max(0.0, plan_.stems.tailSeconds)));
    if (std::any_of(outcome_.masterFiles.begin(), outcome_.masterFiles.end(), [](const URL& f) { return !isPCM(f); }))
        line += " MP3/AAC kept to the project end.";
    outcome_.lengthLine = line;
    if (const auto folder = deliveryFolder()) DeliveryReport::appendSection("Length", {line}, *folder, outcome_.name);
    if (!failures.empty()) {
        std::vector<std::string> lines;
        for (const auto& failure : failures) lines.push_back("Not cut, left at the project end: " + failure);
        addWarnings(Step::stems, lines);
    }
}

void ProjectRun::checksAfterMixes() {
    if (plan_.stems.endAtMusic) cutAtMusicEnd();

    if (plan_.target) {
        const auto stems = outcome_.stemsFolder ? StemVerifier::stemFiles(*outcome_.stemsFolder) : std::vector<URL>{};
        outcome_.asks = plan_.target->checkDelivery(stems, outcome_.masterFiles);
        if (const auto folder = deliveryFolder())
            DeliveryReport::appendAsks(outcome_.asks, *plan_.target, *folder, outcome_.name);
    }

    const bool comparable = plan_.stemMethod == StemMethod::everyTrack ||
                            plan_.stemMethod == StemMethod::throughMaster || plan_.stemMethod == StemMethod::groups;
    if (!comparable || plan_.stems.bypassEffects || !outcome_.stemsFolder) return;
    const auto mix = std::find_if(outcome_.masterFiles.begin(), outcome_.masterFiles.end(), isStemSumMix);
    if (mix == outcome_.masterFiles.end()) return;
    const auto result = StemSum::compare(StemVerifier::stemFiles(*outcome_.stemsFolder), *mix, 2.0, -45.0);
    if (!result) return;
    const auto check = StemSum::check(*result);
    const std::string mark = check.passed ? "\u2705" : check.warning ? "\u26A0\uFE0F" : "\u274C";
    DeliveryReport::appendSection("Do the stems add up to the mix?", {mark + " " + check.detail},
                                  *outcome_.stemsFolder, outcome_.name);
    if (!check.passed) addWarnings(Step::close, {check.name + ": " + check.detail});
}

}  // namespace tavrel::ExportRun::detail
