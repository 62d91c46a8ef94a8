#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Organise/BounceSpec.h"
#include "QVXCore/Organise/BounceStep.h"
#include "QVXCore/Organise/StackOrganizer.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The one-go tidy of an open session: save (the way back), rename, bounce,
// organise (colour and group) and export, in that order, through a per-DAW
// environment. The run knows no DAW: it decides the order, what each step
// gets, when a step is skipped or stopped and in which words.
namespace SessionPrep {

// Raw values "save", "rename", "bounce", "organize", "export".
enum class Step { save, rename, bounce, organize, exportStems };
inline constexpr std::array<Step, 5> allSteps{Step::save, Step::rename, Step::bounce, Step::organize,
                                              Step::exportStems};
std::string_view rawValue(Step step);
std::optional<Step> stepFromRawValue(std::string_view raw);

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

    bool isFinal() const { return kind == Case::done || kind == Case::skipped || kind == Case::stopped; }
    bool operator==(const Status&) const = default;
};

// One new stack: its name, its members' family and their track numbers.
struct PlannedFolder {
    std::string name;
    TrackRole::Family family = TrackRole::Family::unknown;
    std::vector<int> members;
    bool operator==(const PlannedFolder&) const = default;
};

// What the colour part of the organise step needs.
struct Colouring {
    KindColours kinds;
    std::map<int, TrackRole> roles;  // the tracks to colour
    std::set<int> stacks;            // existing stacks
    // A stack's members; none lets the colouring find them itself.
    std::optional<std::map<int, std::vector<int>>> members;
    std::map<int, int> colours;  // present colours
    bool operator==(const Colouring&) const = default;
};

// Everything one run is to do, fixed before it starts.
struct Plan {
    std::map<int, std::string> names;  // every track of the session
    std::vector<RenameRequest> renames;
    bool nameRegions = false;
    std::vector<int> bounce;
    BounceSpec bounceSpec;
    std::optional<Colouring> colouring;
    std::vector<PlannedFolder> folders;
    StackOrganizer::StackKind stackKind = StackOrganizer::StackKind::folder;
    std::map<std::string, int> ownColours;  // present colours by name
    std::optional<DeliverySpec> exportSpec;
    std::filesystem::path exportParent;

    bool isEmpty() const;
};

// What one environment operation did.
struct Report {
    bool ok = false;
    std::string summary;
    std::vector<std::string> details;
    std::vector<std::string> filesWritten;
    std::optional<std::filesystem::path> folder;
    std::optional<std::map<int, std::string>> namesNow;  // none unless the operation reports names

    Report() = default;
    Report(bool ok, std::string summary, std::vector<std::string> details = {},
           std::vector<std::string> filesWritten = {}, std::optional<std::filesystem::path> folder = std::nullopt)
        : ok(ok),
          summary(std::move(summary)),
          details(std::move(details)),
          filesWritten(std::move(filesWritten)),
          folder(std::move(folder)) {}
    bool operator==(const Report&) const = default;
};

// The result of one run: a final status for every step.
struct Outcome {
    std::map<Step, Status> statuses;
    std::optional<Step> stoppedAt;
    std::map<Step, std::vector<std::string>> details;
    std::vector<std::string> filesWritten;  // by the bounce step
    std::optional<std::filesystem::path> exportFolder;
    std::map<Step, double> seconds;  // steps that were marked running
    std::map<int, std::string> namesAfter;

    // "Stopped at <step>: <text>", else "Tidied in one go." (with the
    // verification switch on: "Tidied. Every step finished and was checked.").
    std::string summary() const;
};

// The per-DAW side of the tidy; one object serves one run. Every operation
// is synchronous on the run's thread.
class Environment {
public:
    virtual ~Environment() = default;
    // True: saved, and the way back to this version recorded.
    virtual bool saveFirst() = 0;
    virtual Report rename(const std::vector<RenameRequest>& renames, bool nameRegions) = 0;
    // The tracks by their current names, in the plan's order.
    virtual Report bounce(const std::vector<std::string>& tracks, const BounceSpec& spec) = 0;
    virtual Report colour(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles,
                          const KindColours& kinds,
                          const std::optional<std::map<int, std::vector<int>>>& members) = 0;
    // Between these two the DAW's track list may stay prepared (stacks
    // open, hidden tracks shown) from one operation to the next.
    virtual void beginTrackListCaching() = 0;
    // The track list back as the user had it, without ending the bracket.
    virtual void restoreTrackList() = 0;
    virtual void endTrackListCaching() = 0;
    virtual Report organize(const std::vector<FolderGroup>& groups, StackOrganizer::StackKind kind,
                            const std::optional<KindColours>& kinds,
                            const std::map<std::string, int>& trackColours) = 0;
    // None, or a scan with a failure, when the list could not be read.
    virtual std::optional<SessionScan> readTrackNames() = 0;
    virtual Report exportStems(const DeliverySpec& spec, const std::filesystem::path& parent,
                               const std::vector<std::string>& allTracks,
                               const std::vector<std::string>& tracksWithRegions,
                               const std::vector<std::string>& stackTracks) = 0;
};

// Called on the run's thread when a step starts and when it ends.
using StatusCallback = std::function<void(Step, const Status&)>;

// Walks the five steps over the environment; never throws. Long: call it
// from a background task.
Outcome run(const Plan& plan, Environment& environment, const StatusCallback& onStatus);

// The report of a bounce in place: not ok when halted, or when a track was
// bounced but did not get its name back.
Report bounceReport(const std::vector<BounceStep>& steps, bool halted, std::string summary,
                    std::vector<std::string> filesWritten, const std::vector<std::string>& answered);
// The report of a stack run: not ok when halted, or when a folder was made
// but not named.
Report organizeReport(const std::vector<OrganizeStep>& steps, bool halted, std::string summary);

namespace Sentences {
inline constexpr std::string_view escPrefix = "Stopped: you pressed Esc.";
inline constexpr std::string_view escBeforeStep =
    "Stopped: you pressed Esc. Nothing more was done; the saved version is the way back.";
inline constexpr std::string_view escBeforeGroupingColoured =
    "Stopped: you pressed Esc. The tracks were coloured; nothing was grouped.";
inline constexpr std::string_view escBeforeGrouping = "Stopped: you pressed Esc. Nothing was grouped.";
inline constexpr std::string_view notRun = "Not run \u2014 an earlier step stopped.";
inline constexpr std::string_view saveFailed = "Logic did not confirm the save, so nothing else was done.";
inline constexpr std::string_view saved = "Saved. This is the version to go back to.";
inline constexpr std::string_view nothingToRename = "Nothing to rename.";
inline constexpr std::string_view noMIDITracks = "No MIDI tracks chosen.";
inline constexpr std::string_view bounceTrackGone = "A track chosen for bouncing is no longer in the session.";
inline constexpr std::string_view regionsNotFoundAgain =
    "The regions were bounced, but the tracks could not all be found again by name, so nothing was coloured or "
    "grouped.";
inline constexpr std::string_view nothingToOrganise = "Nothing to colour or group.";
inline constexpr std::string_view exportNotChosen = "Export not chosen.";
inline constexpr std::string_view listNotReadAgain = "The track list could not be read again before exporting.";
inline constexpr std::string_view tidied = "Tidied in one go.";
inline constexpr std::string_view tidiedChecked = "Tidied. Every step finished and was checked.";
}  // namespace Sentences

}  // namespace SessionPrep
}  // namespace tavrel
