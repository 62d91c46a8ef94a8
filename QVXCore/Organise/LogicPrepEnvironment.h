#pragma once

#include "QVXCore/Logic/LogicRegionNaming.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/RenameRun.h"
#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Organise/LogicStemExport.h"
#include "QVXCore/Organise/SessionPrep.h"
#include "QVXCore/StemExport/StemExportResult.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {


// The one-go tidy's operations on the project open in Logic. It keeps one
// way back for the whole tidy, the pass point: taken right after the save
// and grown by every later step with the Undo titles it leaves and how many,
// so that going back covers everything the tidy did. One per run; the
// application reads passPoint and colourChanges after it.
class LogicPrepEnvironment : public SessionPrep::Environment {
public:
    // The audit log must outlive the environment. `exporter` is the
    // process-wide Logic stem export unless given.
    LogicPrepEnvironment(int32_t pid, std::optional<std::string> projectName, const AuditLog& auditLog,
                         LogicStemExport::Exporter exporter = {});

    // Names regions after their tracks; Logic's own unless replaced.
    using RegionNamer =
        std::function<LogicRegionNaming::RunResult(const LogicRegionNaming::WantedNames& wanted, int32_t pid)>;
    RegionNamer regionNamer = [](const LogicRegionNaming::WantedNames& wanted, int32_t pid) {
        return LogicRegionNaming::run(wanted, pid);
    };

    const std::optional<ProjectSafety::ReturnPoint>& passPoint() const { return passPoint_; }
    const std::vector<LogicTrackColor::Change>& colourChanges() const { return colourChanges_; }

    bool saveFirst() override;
    SessionPrep::Report rename(const std::vector<RenameRequest>& renames, bool nameRegions) override;
    SessionPrep::Report bounce(const std::vector<std::string>& tracks, const BounceSpec& spec) override;
    SessionPrep::Report colour(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles,
                               const KindColours& kinds,
                               const std::optional<std::map<int, std::vector<int>>>& members) override;
    void beginTrackListCaching() override;
    void restoreTrackList() override;
    void endTrackListCaching() override;
    SessionPrep::Report organize(const std::vector<FolderGroup>& groups, StackOrganizer::StackKind kind,
                                 const std::optional<KindColours>& kinds,
                                 const std::map<std::string, int>& trackColours) override;
    std::optional<SessionScan> readTrackNames() override;
    SessionPrep::Report exportStems(const DeliverySpec& spec, const std::filesystem::path& parent,
                                    const std::vector<std::string>& allTracks,
                                    const std::vector<std::string>& tracksWithRegions,
                                    const std::vector<std::string>& stackTracks) override;

    // Parts with no Logic in them, open for checking.
    // Another return point's titles not held yet and its allowance, added.
    static void merge(ProjectSafety::ReturnPoint& pass, const ProjectSafety::ReturnPoint& other);
    // "named(count: 3)", "noneInView", "mismatch(expected: "A", read: ["B"])".
    static std::string written(const LogicRegionNaming::Outcome& outcome);
    // The audit lines of colour changes: one for each change that changed.
    static std::vector<AuditEntry> colourEntries(const std::vector<LogicTrackColor::Change>& changes,
                                                 const std::optional<std::string>& projectName,
                                                 platform::WallTime now);
    // The export's report from the exporter's result.
    static SessionPrep::Report exportReport(const StemExportResult& result);

    static constexpr std::string_view renameStep = "rename: name regions";
    static constexpr std::string_view makeStacksStep = "organize: make stacks";
    static constexpr std::string_view colourStacksStep = "organize: colour new stacks";
    static constexpr std::string_view readAgainStep = "read the track list again";

private:
    // Adds undoable steps the tidy made to the pass point: the title once,
    // the count to both the steps and the allowance.
    void grow(std::string_view title, int64_t count);
    // After a colouring: the colour steps, and the title Logic now shows.
    void growForColours(int64_t trackSteps, int64_t regionSteps, const std::optional<std::string>& titleBefore);
    SessionPrep::Report nameRegionsAfterTracks(const RenameRun& run, const std::string& renameSummary);
    void audit(int64_t track, std::string before, std::string after, bool verified, std::string note) const;

    int32_t pid_;
    std::optional<std::string> projectName_;
    const AuditLog& auditLog_;
    LogicStemExport::Exporter exporter_;
    std::optional<ProjectSafety::ReturnPoint> passPoint_;
    std::vector<LogicTrackColor::Change> colourChanges_;
};

}  // namespace tavrel
