#pragma once

#include "QVXCore/Delivery/AlternateMix.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Delivery/DeliveryTarget.h"
#include "QVXCore/Delivery/MixVersion.h"
#include "QVXCore/Delivery/ReportFile.h"
#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/Organise/BounceScope.h"
#include "QVXCore/Organise/BounceSpec.h"
#include "QVXCore/StemExport/StemFile.h"
#include "QVXCore/StemExport/StemMethod.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QVXCore/Export/ExportRunOutput.h"

namespace tavrel {

class RunControl;
struct StemRequest;

namespace ExportRun {

using URL = std::filesystem::path;

// --- AfterPrinting ----------------------------------------------------------

// Whether a project the run changed is saved when it is closed.
enum class AfterPrinting { leaveAsItWas, keepPrinted };
inline constexpr std::array<AfterPrinting, 2> allAfterPrinting{AfterPrinting::leaveAsItWas,
                                                               AfterPrinting::keepPrinted};
// "leaveAsItWas", "keepPrinted": stored; exact.
std::string_view rawValue(AfterPrinting value);
std::optional<AfterPrinting> afterPrintingFromRawValue(std::string_view raw);

// --- Step -------------------------------------------------------------------

// The seven steps of one project, in the order they run.
enum class Step { open, save, group, stems, master, mixes, close };
inline constexpr std::array<Step, 7> allSteps{Step::open,   Step::save,  Step::group, Step::stems,
                                              Step::master, Step::mixes, Step::close};
// The case names; exact.
std::string_view rawValue(Step step);
std::optional<Step> stepFromRawValue(std::string_view raw);
// As sentences and the delivery sheet write it: "other mixes" for mixes.
std::string_view title(Step step);

// --- Status -----------------------------------------------------------------

// One step's state; done, skipped and stopped carry a sentence.
struct Status {
    enum class Case { done, skipped, stopped, waiting, running };
    Case kind = Case::waiting;
    std::string text;

    static Status done(std::string text) { return {Case::done, std::move(text)}; }
    static Status skipped(std::string text) { return {Case::skipped, std::move(text)}; }
    static Status stopped(std::string text) { return {Case::stopped, std::move(text)}; }
    static Status waiting() { return {Case::waiting, {}}; }
    static Status running() { return {Case::running, {}}; }

    bool operator==(const Status&) const = default;
};

// --- Plan -------------------------------------------------------------------

// Everything one run does, for every project of its list.
struct Plan {
    std::vector<URL> projects;  // empty: the document open in the DAW now
    Output output = Output::both;
    BounceSpec bounce;
    AfterPrinting afterPrinting = AfterPrinting::leaveAsItWas;
    DeliverySpec stems = DeliverySpec::mixEngineer();
    MasterSpec master = MasterSpec::standard();
    URL destinationParent;
    StemMethod stemMethod = StemMethod::everyTrack;
    bool makeGroups = false;
    std::vector<std::string> chosenTracks;
    bool collectBounces = false;
    bool soloGroups = false;
    BounceScope bounceScope = BounceScope::tracks;
    std::optional<DeliveryTarget> target;
    bool prepareVocals = false;
    std::vector<AlternateMix> alternates;
    std::vector<MixVersion> mixVersions;

    // Loose tracks of one kind go into stacks before the stems.
    bool groupsLooseTracks() const;
    // The run saves first and the close depends on afterPrinting.
    bool changesProject() const;
    bool wantsOtherMixes() const { return !alternates.empty() || !mixVersions.empty(); }
};

// --- Report -----------------------------------------------------------------

// What one environment operation did. The files written come third, as the
// print run has always made its reports; checks and measured start empty.
struct Report {
    Report() = default;
    Report(bool ok, std::string summary, std::vector<std::string> filesWritten = {},
           std::vector<std::string> details = {}, std::optional<std::filesystem::path> folder = std::nullopt,
           std::vector<std::filesystem::path> files = {})
        : ok(ok), summary(std::move(summary)), filesWritten(std::move(filesWritten)), details(std::move(details)),
          folder(std::move(folder)), files(std::move(files)) {}

    bool ok = false;
    std::string summary;
    std::vector<std::string> filesWritten;
    std::vector<std::string> details;  // see the line forms below
    std::optional<URL> folder;         // the folder the operation filled
    std::vector<URL> files;            // the files it made
    std::vector<StemCheck> checks;
    std::vector<ReportFile> measured;
    bool operator==(const Report&) const = default;
};

// --- Front ------------------------------------------------------------------

// The DAW's front document.
struct Front {
    std::optional<URL> url;  // none for a document never saved or nothing open
    std::optional<std::string> name;
    std::optional<bool> edited;  // none when the DAW does not tell
    bool otherUnsaved = false;
    bool operator==(const Front&) const = default;
};

// --- Outcomes ---------------------------------------------------------------

// What the run did for one project.
struct SessionOutcome {
    std::optional<URL> project;  // none: the open document
    std::string name;
    std::map<Step, Status> statuses;
    std::optional<Step> stoppedAt;
    std::map<Step, std::vector<std::string>> details;
    std::optional<URL> stemsFolder;
    std::optional<URL> masterFolder;
    std::vector<URL> masterFiles;
    std::vector<std::string> filesWritten;
    std::vector<StemCheck> asks;
    std::vector<std::string> warnings;  // each beginning "Warning — "
    std::vector<std::string> leftOutLines;
    std::vector<URL> mixFiles;
    std::vector<StemCheck> checks;
    std::vector<ReportFile> measured;
    std::optional<URL> sheet;
    std::optional<std::string> lengthLine;
    // Files the DAW reported that were missing, unreadable or silent on
    // disk: such a project is never said to have every file checked.
    std::vector<std::string> notOnDisk;

    bool operator==(const SessionOutcome&) const = default;
};

// What a whole run did.
struct Outcome {
    Outcome() = default;
    Outcome(std::vector<SessionOutcome> sessions, std::vector<std::filesystem::path> notAttempted)
        : sessions(std::move(sessions)), notAttempted(std::move(notAttempted)) {}

    std::vector<SessionOutcome> sessions;
    std::vector<URL> notAttempted;  // never started because the user stopped the run
    std::vector<URL> leftOut;       // taken out of the run by the user while it went

    bool stopped() const;
    // The run's one-sentence result.
    std::string summary() const;
};

// --- Line forms -------------------------------------------------------------

inline constexpr std::string_view warningPrefix = "Warning \u2014 ";
inline constexpr std::string_view leftOutPrefix = "left out \u2014 ";
inline constexpr std::string_view notRun = "Not run \u2014 an earlier step stopped.";
inline constexpr std::string_view notChosen = "Not chosen.";
inline constexpr std::string_view logicOnly = "Other mixes are made in Logic only, for now.";

// "<file> went 0.98 dB over full scale in the conversion (-0.92 dBFS as
// exported), and was clipped".
std::string clipLine(const URL& file, double peakBefore, double peakAfter);
// 48000 → "48 kHz", 44100 → "44.1 kHz".
std::string rateText(double hz);

// --- Environment ------------------------------------------------------------

// One DAW's side of a run. One object serves one run; every call is
// synchronous on the run's thread and may block for minutes. The print run
// uses 3, 5 and 7 to 10; the export run 1 to 6 and 11 to 17. Operations the
// print run does not need answer with a refusal unless a DAW implements
// them, so an environment that serves only printing stays small.
class Environment {
public:
    virtual ~Environment() = default;
    // 1, 2: "Logic" / "project", "Live" / "set", "Pro Tools" / "session".
    virtual std::string dawName() const { return "Logic"; }
    virtual std::string documentWord() const { return "project"; }
    // 3
    virtual Front front() = 0;
    // 4: opens the project and waits until it is ready.
    virtual Report open(const URL& project);
    // 5: true when the save was confirmed.
    virtual bool save() = 0;
    // 6: why the last save did not go through.
    virtual std::optional<std::string> runNote() const { return std::nullopt; }
    // 7, 8: none when the DAW could not be asked.
    virtual std::optional<std::vector<std::string>> instrumentTrackNames() = 0;
    virtual std::optional<std::vector<std::string>> audioTrackNames() = 0;
    // 9, 10
    virtual Report printTracksInPlace(const std::vector<std::string>& tracks, const BounceSpec& spec) = 0;
    // The regions selected in the DAW.
    virtual Report printRegionsInPlace(const BounceSpec& spec, bool replaceRegions) = 0;
    // 11
    virtual Report groupLooseTracks();
    // 12: `folder` is the stems folder.
    virtual Report exportStems(const StemRequest& request);
    // 13: `folder` and `files` are the master's.
    virtual Report exportMaster(const MasterSpec& spec, const URL& parent, const std::string& projectName,
                                const std::optional<URL>& stemsFolder);
    // 14: saves first when asked, else discards changes.
    virtual Report close(bool saveFirst);
    // 15, 16, 17
    virtual bool makesOtherMixes() const { return false; }
    virtual std::optional<std::vector<AlternateMix::Track>> rereadTracks() { return std::nullopt; }
    virtual Report makeOtherMixes(const std::vector<std::string>& mute, const MasterSpec& spec, const URL& folder,
                                  const std::string& fileName);
};

// --- The run ----------------------------------------------------------------

using ProjectCallback = std::function<void(int index, const URL& project)>;
using StatusCallback = std::function<void(int index, Step step, const Status& status)>;

// Carries out the plan project after project; blocks until done and never
// fails as a whole. Without a control (or with one whose order is empty for
// a plan with projects) the run makes its own.
Outcome run(const Plan& plan, Environment& environment, RunControl* control, const ProjectCallback& onProject,
            const StatusCallback& onStatus);

}  // namespace ExportRun
}  // namespace tavrel
