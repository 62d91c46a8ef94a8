#pragma once

#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Logic/LogicMixerRemoval.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Logic/RenameRun.h"
#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Naming/DecidedRole.h"
#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/ProfileStore.h"
#include "QVXCore/Plugins/MissingPluginPlan.h"
#include "QVXCore/Projects/CloudService.h"
#include "QVXCore/Projects/LogicArrangement.h"
#include "QVXCore/Projects/ProjectPreview.h"
#include "QVXCore/Projects/ProjectSummary.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanValues.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::app {

// The application's central model: the last reading of the session the user
// works on, the review of it, the state of every action started from the
// review, the project library, the links to each DAW and the page shown.
// One instance lives from start-up to the end of the process, on the main
// thread. Views read `state()`; every write goes through `update`, which
// runs the observers of the stored and watched properties and then emits
// `changed` once.
class ScanViewModel final : public QObject {
    Q_OBJECT
public:
    using NameReveal = app::NameReveal;
    using EmptyPlan = app::EmptyPlan;
    using ProToolsState = app::ProToolsState;
    using LiveBridgeState = app::LiveBridgeState;
    using SessionPart = app::SessionPart;
    using ActionReport = app::ActionReport;
    using OrviNote = app::OrviNote;
    using LikeThis = app::LikeThis;
    using KeyWrite = app::KeyWrite;
    using FolderEntry = app::FolderEntry;

    using Progress = std::pair<int, int>;  // done, total

    // The properties, in declaration order. Properties whose types belong
    // to parts not built yet are left out until those parts arrive.
    struct State {
        std::optional<SessionScan> scan;
        AppScreen screen = AppScreen::session;
        std::optional<ProjectSummary> sessionSummary;
        std::vector<ReviewRow> rows;
        bool isScanning = false;
        std::vector<NamingProfile> profiles;
        NamingProfile profile = NamingTemplate(NamingTemplate::producer).profile();
        bool profileRestored = false;
        std::map<int, std::string> edits;
        std::optional<std::string> lastLearned;
        bool listenToAudio = true;
        std::map<int, AudioAnalysis> audioAnalyses;
        std::optional<Progress> audioProgress;
        std::optional<std::string> audioNote;
        std::map<int, std::vector<std::string>> regionNames;
        std::map<int, std::filesystem::path> trackAudio;
        std::optional<LogicArrangement> arrangement;
        std::map<std::string, double> trackStarts;
        bool isHearingMusic = false;
        std::optional<KeyWrite> keyWrite;
        std::optional<LikeThis> pendingLike;
        std::map<int, std::pair<std::string, TrackRole>> chosenKinds;
        std::optional<int> selectedTrack;
        bool showInspector = false;
        std::set<int> closedFolders;
        std::optional<std::string> foldersSetFor;
        bool isApplyConfirmationPresented = false;
        bool isApplying = false;
        std::optional<Progress> applyProgress;
        std::optional<RenameRun> lastRun;
        std::set<std::string> writtenNames;
        bool keepAwakeWhileExporting = true;
        DeliverySpec deliverySpec = DeliverySpec::mixEngineer();
        std::filesystem::path exportParent;
        bool isPlanning = false;
        std::optional<std::string> returnMessage;
        bool tidyNames = true;
        bool tidyColours = true;
        bool tidyGroups = true;
        bool tidyBounce = false;
        StackKind groupKind = StackKind::folder;
        std::map<TrackRole::Family, std::string> groupNames;
        std::set<TrackRole::Family> groupsLeftOut;
        std::optional<std::map<int, std::vector<int>>> stackMembers;
        std::optional<std::string> stackProblem;
        std::optional<std::set<int>> bounceable;
        bool proToolsColours = false;
        std::optional<TidyPart> tidyOnly;
        bool isBounceSheetPresented = false;
        BounceLength bounceLength = BounceLength::wholeTrack;
        std::vector<std::pair<std::string, TrackRole>> bounceCandidates;
        bool isBouncing = false;
        bool isPrepPresented = false;
        bool isPreparing = false;
        struct Written {
            std::set<std::string> names;
            std::map<std::string, int> colours;
        };
        std::optional<Written> tidyWritten;
        std::optional<std::string> tidyCheck;
        bool isCheckingTidy = false;
        std::function<void()> afterScan;
        std::optional<std::string> tidyNeedsSave;
        std::set<int> included;
        std::optional<SessionScan> lastScan;
        std::vector<ProjectSummary> projects;
        bool isLoadingProjects = false;
        std::string projectSearch;
        std::map<std::string, std::vector<std::string>> projectTags;
        std::optional<std::string> openStatus;
        bool openStatusWorking = false;
        std::set<std::string> openedHere;
        struct CloseStatus {
            std::string text;
            bool waiting = false;
        };
        std::optional<CloseStatus> closeStatus;
        bool isClosing = false;
        std::optional<DAWKind> projectDAW;
        std::vector<std::filesystem::path> libraryFolders;
        std::set<CloudFolders::Service> cloudShown;
        std::optional<CloudFolders::Service> onlineService;
        std::optional<std::filesystem::path> folderFilter;
        std::set<std::string> collapsedFolders;
        bool showFolderList = true;
        std::vector<FolderEntry> folderTree;
        std::optional<ProjectSummary> selectedProject;
        std::optional<ProjectPreview> preview;
        bool isLoadingPreview = false;
        bool readOnOpen = true;
        std::optional<std::filesystem::path> cleanupHandoff;
        bool openFoldersWhileScanning = true;
        bool nameRegionsAfterTracks = false;
        KindColours kindColours;
        std::vector<LogicTrackColor::Change> lastColourChanges;
        bool isPuttingColoursBack = false;
        bool isPuttingNamesBack = false;
        bool isColouring = false;
        std::map<int, std::pair<std::string, DecidedRole>> orviDecided;
        bool isOrviNaming = false;
        std::set<int> orviReading;
        std::optional<OrviNote> orviNote;
        std::set<int> placedHere;
        bool orviHelps = false;
        bool listeningPending = false;
        std::optional<std::string> orviHelpedWith;
        bool isSample = false;
        bool isCommandBarPresented = false;
        std::optional<ActionReport> actionReport;
        bool isOrderSheetPresented = false;
        bool isOrdering = false;
        std::optional<Progress> orderProgress;
        struct Outcome {
            std::string text;
            bool ok = false;
        };
        std::optional<Outcome> orderOutcome;
        bool isMissingSheetPresented = false;
        std::optional<std::vector<MissingPluginPlan::Item>> missingPlan;
        bool isFindingMissing = false;
        bool isRemovingMissing = false;
        std::optional<LogicMixer::RemovalReport> missingReport;
        std::optional<std::string> missingProblem;
        std::vector<std::string> installedNames;
        DAWKind sessionDAW = DAWKind::logic;
        SessionPart sessionPart = SessionPart::tracks;
        LiveBridgeState liveBridge;
        bool isConnectingLive = false;
        bool liveRecheckQueued = false;
        std::optional<std::string> liveConnectMessage;
        ProToolsState proTools;
        std::optional<EmptyPlan> emptyPlan;
        std::set<int> emptyChosen;
        bool isFindingEmpty = false;
        bool isDeletingEmpty = false;
        struct EmptyResult {
            std::string text;
            bool stopped = false;
        };
        std::optional<EmptyResult> emptyResult;
        bool isDemo = false;
        bool isPlayingDemo = false;
        std::optional<std::string> demoNote;
        std::optional<NameReveal> nameReveal;
        bool showingSampleLibrary = false;
        std::optional<int> toggleAnchor;
    };

    // Reads the saved settings; starts nothing.
    explicit ScanViewModel(QObject* parent = nullptr);
    ~ScanViewModel() override;

    const State& state() const { return state_; }
    const State* operator->() const { return &state_; }
    // Changes the state, runs the observers of what changed, emits `changed`.
    void update(const std::function<void(State&)>& change);

    ProfileStore& profileStore() const { return *profileStore_; }
    AuditLog& auditLog() const { return *auditLog_; }

    // Sets `screen`; screenDidChange runs as for any change of it.
    void setScreen(AppScreen screen);
    // After a change of `screen`: the products page becomes the settings
    // page on its products pane, and the page is remembered in its group.
    void screenDidChange();

    // Any of the thirteen busy flags.
    bool isBusy() const;
    // Nothing runs and no sheet or plan waits.
    bool isIdle() const;
    // Whether an operation may change the session now.
    bool canChangeSession() const;
    // Forgets the read session; the DAW, link states, flags, profile,
    // library, arrangement and tied audio stay.
    void clearSession();

    // Sets a switch and stores it as a plain Boolean.
    void setBoolSetting(bool value, bool State::*property, const std::string& key);
    // Stores a switch as JSON text ("true" or "false").
    void storeBoolSetting(bool State::*property, const std::string& key);
    void setShowInspector(bool show);

    // The default library folders of an edition's DAWs: Music/Logic, Music,
    // Documents and Desktop in the home folder, without Music/Logic when
    // the edition works without Logic.
    static std::vector<std::filesystem::path> defaultLibraryFolders();

signals:
    void changed();

private:
    void runObservers(const State& before);

    State state_;
    std::unique_ptr<ProfileStore> profileStore_;
    std::unique_ptr<AuditLog> auditLog_;
    bool inObservers_ = false;
};

// A switch stored in JSON form: the text "true" or "false". A plain Boolean
// under the key reads as absent.
std::optional<bool> storedJSONBool(const std::string& key);

}  // namespace tavrel::app
