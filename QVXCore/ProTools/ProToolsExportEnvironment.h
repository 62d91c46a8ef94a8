#pragma once

#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/ProToolsRouting.h"
#include "QVXCore/StemExport/StemRequest.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// Pro Tools' side of an export run: stems (track by track or by top-level
// folder, with folder and bus stems), the master in PCM and AAC and the
// instrumental and a cappella. One object serves one run, on the run's
// thread. Everything else the run may ask is refused with a sentence.
class ProToolsExportEnvironment final : public ExportRun::Environment {
public:
    using URL = std::filesystem::path;
    // What the routing read is given: the session path, Pro Tools' pid and
    // whether Pro Tools' windows may be read for it.
    using RoutingReader =
        std::function<ProToolsRouting::Reading(const std::optional<std::string>&, std::optional<int32_t>, bool)>;

    static constexpr std::string_view bundleIdentifier = "com.avid.ProTools";
    static constexpr double bounceTimeout = 600;
    static constexpr std::string_view blankFolder = "_blank stems (not delivered)";
    static constexpr std::string_view notSavedNote =
        "Pro Tools sessions are not saved by an export: printing in place and grouping are for Logic for now.";

    ProToolsExportEnvironment(std::shared_ptr<ProTools> pt, bool openedHere);

    // MARK: The run's requirements
    std::string dawName() const override { return "Pro Tools"; }
    std::string documentWord() const override { return "session"; }
    ExportRun::Front front() override;
    ExportRun::Report open(const URL& project) override;
    // Nothing is saved: false, and runNote says why.
    bool save() override;
    std::optional<std::string> runNote() const override { return runNote_; }
    std::optional<std::vector<std::string>> instrumentTrackNames() override { return std::nullopt; }
    std::optional<std::vector<std::string>> audioTrackNames() override { return std::nullopt; }
    ExportRun::Report printTracksInPlace(const std::vector<std::string>& tracks, const BounceSpec& spec) override;
    ExportRun::Report printRegionsInPlace(const BounceSpec& spec, bool replaceRegions) override;
    ExportRun::Report groupLooseTracks() override;
    ExportRun::Report exportStems(const StemRequest& request) override;
    ExportRun::Report exportMaster(const MasterSpec& spec, const URL& parent, const std::string& projectName,
                                   const std::optional<URL>& stemsFolder) override;
    ExportRun::Report close(bool saveFirst) override;

    // MARK: Shared by the stem, master and version exports
    const std::shared_ptr<ProTools>& pt() const { return pt_; }
    const std::optional<ProTools::MixSource>& source() const { return source_; }
    DAWAnswerer& answerer() { return *answerer_; }
    void setAnswerer(std::shared_ptr<DAWAnswerer> answerer) { answerer_ = std::move(answerer); }
    void setRoutingReader(RoutingReader reader) { routingReader_ = std::move(reader); }
    // Bounces running under the answerer right now.
    int watching() const { return watching_.load(); }

    // Read once per environment, and not at all once a bounce named a source.
    std::vector<ProTools::MixSource> preferredMixSources();
    // Takes the source a bounce reported; remembers it for the session when
    // it differs from the one held before.
    void takeSource(const ProTools::MixSource& reported);
    // Runs `body` with the client's wait check giving the answerer its turns
    // and saying when a question is stuck; the check installed before comes back.
    template <class Body>
    auto runUnderAnswerer(Body&& body) -> decltype(body());
    std::string bounceFailureText(const PTSLClient::Failure& failure) const;
    static ExportRun::Report unsupportedStep(std::string_view stepText);
    // Moves a bounced file into `folder` as `baseName` and what followed the
    // bounce's name in the file's name. Never replaces: a taken name leaves
    // the file where it is and gives none.
    static std::optional<URL> moveBouncedFile(const URL& file, const URL& folder, const std::string& baseName,
                                              const ProTools::Bounce& bounce);
    static void noteFailedTrack(const std::string& name, const std::string& reason, std::vector<std::string>& list);

    // MARK: Choosing what becomes a stem (ProToolsStemChoice.cpp)
    struct Choice {
        std::vector<std::string> names;
        std::vector<std::string> leftOut;
        bool operator==(const Choice&) const = default;
    };
    static Choice stemTracks(const std::vector<PTTrack>& tracks,
                             const std::optional<std::vector<std::string>>& chosen);
    static Choice stemFolders(const std::vector<PTTrack>& tracks);
    static std::vector<PTTrack> busTracks(const std::vector<PTTrack>& tracks);
    static std::vector<PTTrack> routingFolderTracks(const std::vector<PTTrack>& tracks);
    static std::vector<std::string> vocalTrackNames(const std::vector<PTTrack>& tracks);
    static std::optional<std::string> stemsReleaseProblem(const PTSLClient& client);
    static std::vector<std::string> silentLeftOutLines(const std::vector<std::string>& names, std::string_view label);
    static std::vector<std::string> tooOldLeftOutLines(const std::vector<PTTrack>& tracks, std::string_view label,
                                                       std::string_view releaseText);
    static ProTools::TrackBounces spannedBounces(const ProTools::TrackBounces& bounces);
    static std::vector<std::string> namesOfFiles(const std::vector<std::string>& names, const std::vector<URL>& files);
    static void removeFilesNamed(std::vector<URL>& files, const std::vector<std::string>& names);
    static void removeFilesNamedAmong(std::vector<URL>& files, const std::vector<URL>& among,
                                      const std::vector<std::string>& names);
    static std::vector<std::string> expectedStemNames(const std::vector<std::string>& chosen, long long total,
                                                      const std::string& sessionName, const DeliverySpec& spec);
    // Silent audio files directly in `folder` go into its blank-stems
    // sub-folder; their names. Never replaces a file there.
    static std::vector<std::string> moveBlankStems(const URL& folder);
    static std::vector<std::string> blankStemLines(const std::vector<std::string>& names);

    // MARK: Master (ProToolsMasterExport.cpp)
    // Streams `source` into an AAC file at `destination` (M4A) at `kbps`.
    static PTSLClient::Result<void> encodeAAC(const URL& source, const URL& destination, int kbps);
    // Every file of the bounce to the Trash; failures are let be.
    static void moveFilesToTrash(const ProTools::Bounce& bounce);
    // The audio files the master lines up with: every WAV/AIFF under
    // `stemsFolder` whose path below it has no part beginning "_".
    static std::vector<URL> stemFilesToLineUp(const URL& stemsFolder);
    // The instrumental and a cappella; states put back on every path.
    PTSLClient::Result<std::vector<std::string>> makeVersions(const ProTools::BounceFormat& format, const URL& folder,
                                                              const std::string& baseName, std::vector<URL>& files);

private:
    struct StemRun;
    PTSLClient::Result<void> bounceMaster(const MasterSpec& spec, const std::string& sessionName,
                                          std::vector<URL>& bounced, const URL& folder, const std::string& safeName,
                                          std::vector<std::string>& notes, std::optional<double> rate);
    void folderAndBusStems(StemRun& run);
    std::optional<std::string> sessionPath();

    std::shared_ptr<ProTools> pt_;
    std::optional<ProTools::MixSource> source_;
    bool preferredRead_ = false;
    std::vector<ProTools::MixSource> preferredSources_;
    std::shared_ptr<DAWAnswerer> answerer_;
    RoutingReader routingReader_;
    std::optional<std::string> runNote_;
    std::atomic<int> watching_{0};
};

// The wait check the environment installs: gives the answerer a look at
// most once a second, and answers its stuck sentence.
PTSLClient::WaitCheck proToolsWaitCheck(const std::shared_ptr<DAWAnswerer>& answerer);

template <class Body>
auto ProToolsExportEnvironment::runUnderAnswerer(Body&& body) -> decltype(body()) {
    struct Restore {
        ProToolsExportEnvironment& environment;
        PTSLClient::WaitCheck before;
        ~Restore() {
            PTSLClient::setWaitCheck(std::move(before));
            --environment.watching_;
        }
    };
    Restore restore{*this, PTSLClient::swapWaitCheck(proToolsWaitCheck(answerer_))};
    ++watching_;
    return body();
}

}  // namespace tavrel
