#pragma once

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/Organise/BounceStep.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/Projects/ProjectLibrary.h"
#include "QVXCore/StemExport/SoloBouncer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

class TrackListSurface;
struct StemRequest;

// Logic's side of an export run, for one running Logic. Every operation
// drives Logic from outside, synchronously, on the run's thread, and never
// on the main thread (opening waits for a task of its own). The run's
// changes to the project (prints, new stacks) are added to passPoint, the
// way back the owner reads after the run.
class LogicExportEnvironment : public ExportRun::Environment {
public:
    explicit LogicExportEnvironment(int32_t pid, std::optional<ProjectSafety::ReturnPoint> returnPoint = std::nullopt);

    // --- Seams (Logic's own services unless replaced) --------------------------
    // Opening through the workspace, and the wait until Logic shows it.
    std::function<ProjectLibrary::OpenResult(const std::filesystem::path&)> launch = ProjectLibrary::open;
    std::function<bool(double)> waitUntilOpen = ProjectLibrary::waitUntilOpen;
    // Starts the opening task; a thread of its own unless replaced (tests run
    // it in place).
    std::function<void(std::function<void()>)> startTask;
    // A track's Mute set and read back.
    std::function<bool(int number, bool muted, int32_t pid, TrackListSurface* surface)> setMute;
    // The master bounce into a folder.
    using MasterBounce = std::function<MasterBounceResult(const MasterSpec& spec, int32_t pid,
                                                          const std::filesystem::path& folder,
                                                          const std::string& name, std::optional<double> rate)>;
    MasterBounce bounceMaster;
    // One export through Logic's File › Export, as handed to the stem
    // exporter: the tracks expected, those that play, the folder tracks, the
    // menu item, the group names or the names to keep when every track is
    // exported, and the left-out lines.
    struct StemCall {
        std::filesystem::path parent{};
        std::vector<std::string> expected{};
        std::vector<std::string> playing{};
        std::vector<std::string> folders{};
        std::vector<std::string> menu{};
        std::optional<std::vector<std::string>> groups{};
        std::optional<std::vector<std::string>> keepOnly{};
        std::vector<std::string> leftOut{};
    };
    // The stem exporter's own export unless given.
    std::function<StemExportResult(const StemExporter& exporter, const StemCall& call)> stemExporter;
    // Stems soloed one at a time and bounced through the master.
    using SoloBounce = std::function<SoloBouncer::Result(const std::vector<std::string>& names, const MasterSpec& spec,
                                                         int32_t pid, const std::filesystem::path& folder,
                                                         std::optional<int> projectRate)>;
    SoloBounce soloBounce = SoloBouncer::bounce;

    // --- The run's requirements -----------------------------------------------
    std::string dawName() const override { return "Logic"; }
    std::string documentWord() const override { return "project"; }
    ExportRun::Front front() override;
    ExportRun::Report open(const ExportRun::URL& project) override;
    bool save() override;
    std::optional<std::string> runNote() const override;
    std::optional<std::vector<std::string>> instrumentTrackNames() override { return trackNames("Instrument"); }
    std::optional<std::vector<std::string>> audioTrackNames() override { return trackNames("Audio"); }
    ExportRun::Report printTracksInPlace(const std::vector<std::string>& tracks, const BounceSpec& spec) override;
    ExportRun::Report printRegionsInPlace(const BounceSpec& spec, bool replaceRegions) override;
    ExportRun::Report groupLooseTracks() override;
    ExportRun::Report exportStems(const StemRequest& request) override;
    ExportRun::Report exportMaster(const MasterSpec& spec, const ExportRun::URL& parent, const std::string& name,
                                   const std::optional<ExportRun::URL>& stemsFolder) override;
    // Brings Logic forward, saves first when asked and the project is (or
    // may be) edited, presses File › Close Project, answers Logic's question
    // with "Don’t Save" when not saving (any other question, or any question
    // at all when saving, is cancelled) and waits up to 20 seconds for the
    // project to go. ok with "Closed.", else one of the sentences below.
    ExportRun::Report close(bool saveFirst) override;
    bool makesOtherMixes() const override { return true; }
    std::optional<std::vector<AlternateMix::Track>> rereadTracks() override;
    ExportRun::Report makeOtherMixes(const std::vector<std::string>& mute, const MasterSpec& spec,
                                     const ExportRun::URL& folder, const std::string& fileName) override;

    const std::optional<ProjectSafety::ReturnPoint>& passPoint() const { return passPoint_; }

    // --- Track names and mutes --------------------------------------------------
    using Picks = std::map<std::string, std::set<int>>;
    struct TracksWithPicks {
        std::vector<LiveTrack> tracks;
        Picks picks;
    };
    // The whole track list read once, and for each word in order the tracks
    // Logic's Edit › Select Tracks item of that title picks; none when the read
    // stopped short or a pick got no answer.
    std::optional<TracksWithPicks> readTracksWithPicks(const std::vector<std::string>& words);
    // The names of the tracks of a kind ("Instrument", "Audio") that Logic
    // does not call unused, each name once in the project; none when Logic
    // could not be asked.
    std::optional<std::vector<std::string>> trackNames(const std::string& kind);
    // Names of `tracks` not folders, in the pick of `kind`, not unused, each
    // bearing a name no other such track bears.
    static std::vector<std::string> candidateNames(const std::vector<LiveTrack>& tracks, const std::set<int>& picked,
                                                   const std::set<int>& unused);
    // Mutes put back even while Esc is pending: the stop is set aside for the
    // presses and pending again after. Give the tracks that did not follow.
    std::vector<std::string> unmuteTracks(const std::vector<std::pair<int, std::string>>& tracks,
                                          TrackListSurface* surface);
    std::vector<int> muteTracksAgain(const std::vector<int>& numbers, TrackListSurface* surface);

    // One other mix: mutes the pairs, bounces the master into `folder` and
    // unmutes them again whatever happened.
    ExportRun::Report bounceWithMutes(const std::vector<std::pair<int, std::string>>& tracks,
                                      TrackListSurface* surface, const MasterSpec& spec,
                                      const std::filesystem::path& folder, const std::string& name);

    // --- Stems -----------------------------------------------------------------
    ExportRun::Report exportTrackStems(const StemRequest& request);
    ExportRun::Report exportThroughFileExport(const StemRequest& request);
    static ExportRun::Report stemsReport(const StemExportResult& result, StemMethod method,
                                         const std::vector<std::string>& leftOut);
    ExportRun::Report printStemsInPlace(const StemRequest& request);
    ExportRun::Report bounceStemsThroughMaster(const StemRequest& request);
    // Copies each printed track's first new audio file out of the project
    // into `folder` and says which are missing or silent.
    static ExportRun::Report copyPrintedOut(const std::vector<std::string>& names,
                                            const std::vector<BounceStep>& steps, const std::filesystem::path& project,
                                            const std::filesystem::path& folder);
    // Copies files written inside the project (named from its folder) into
    // `folder`; how many were copied.
    static std::size_t copyWrittenOut(const std::vector<std::string>& filesWritten,
                                      const std::filesystem::path& project, const std::filesystem::path& folder);

    // The report of a master bounce.
    static ExportRun::Report masterReport(const MasterBounceResult& result);
    // Moves the bounced files from the temporary folder into `folder`; an
    // older file of the same name goes to the Trash, or, when the Trash
    // refuses it, stays and the new file takes a free name (`notes` says so).
    static std::vector<MasterFile> moveBounced(const std::vector<MasterFile>& files,
                                               const std::filesystem::path& folder, std::vector<std::string>& notes);

    // --- Sentences ------------------------------------------------------------------
    static constexpr std::string_view closed = "Closed.";
    static constexpr std::string_view saveNotConfirmed = "Logic did not confirm the save, so the project was left open.";
    static constexpr std::string_view askedUnexpected =
        "Logic asked something unexpected while closing; it was cancelled and the project left open.";
    static constexpr std::string_view notClosedInTime = "The project did not close within 20 seconds.";
    static constexpr std::string_view closeUnavailable = "Logic's Close Project command is not available.";
    static constexpr std::string_view nothingInFront = "Logic has no project in front to close.";
    static constexpr std::string_view listUnread = "The track list could not be read.";
    static constexpr std::string_view noGroups = "No two loose tracks share a kind; the folders stay as they are.";
    static constexpr std::string_view topLevelUnknown = "Could not tell which tracks are already in folders.";
    static constexpr std::string_view nothingBounced = "Stopped: you pressed Esc. Nothing was bounced.";

    static constexpr double frontSeconds = 4.0;
    static constexpr double saveSeconds = 20.0;
    static constexpr double closeSeconds = 20.0;
    static constexpr double closePollSeconds = 0.3;
    static constexpr double openSeconds = 120.0;
    // The launch and its wait get this much beyond the open limit before the
    // caller gives up on them.
    static constexpr double openMarginSeconds = 15.0;
    static constexpr double settleSeconds = 90.0;
    static constexpr double quietSeconds = 2.0;
    static constexpr double settlePauseSeconds = 0.5;
    static constexpr int undoBudget = 2;

private:
    bool mute(int number, bool on, TrackListSurface* surface);
    std::optional<double> projectRate();
    // The front document's file name without its extension; "Project" when
    // Logic shows no document file.
    std::string frontProjectName() const;
    // Adds another way back's steps and budget to passPoint, when there is one.
    void merge(const ProjectSafety::ReturnPoint& other);
    MasterBounceResult bounce(const MasterSpec& spec, const std::filesystem::path& folder, const std::string& name);
    StemExportResult runExporter(const StemRequest& request, StemCall call);

    // The run is one drive: an Esc pressed during a scan inside it stays
    // pressed until the run is over, for the run to see.
    DriveStop::Drive drive_;
    int32_t pid_;
    std::optional<ProjectSafety::ReturnPoint> passPoint_;
};

}  // namespace tavrel
