#pragma once

#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Logic/LogicMixerRemoval.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Logic/RenameRun.h"
#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Live/AbletonSet.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Naming/DecidedRole.h"
#include "QVXCore/Naming/NameCompletion.h"
#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/ProfileStore.h"
#include "QVXCore/Organise/BounceOptions.h"
#include "QVXCore/Organise/LogicPrepEnvironment.h"
#include "QVXCore/Organise/SessionBoard.h"
#include "QVXCore/Organise/SessionPrep.h"
#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Plugins/MissingPluginPlan.h"
#include "QVXCore/Projects/CloudService.h"
#include "QVXCore/Projects/LogicArrangement.h"
#include "QVXCore/Projects/ProjectPreview.h"
#include "QVXCore/Projects/ProjectSummary.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanValues.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"

#include <QObject>

#include <filesystem>
#include <cstdint>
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
        std::optional<SessionPrep::Outcome> lastPrep;
        std::map<SessionPrep::Step, SessionPrep::Status> prepStatuses;
        std::vector<ProjectSafety::ReturnOption> prepReturns;
        BounceOptions bounceOptions;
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
        // Where `lastColourChanges` were made: they go back into that project only.
        std::optional<ColourProject> lastColourProject;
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
    // A scan is held and nothing runs, a close included.
    bool canCloseProject() const;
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

    // --- Review rows (ScanReview.cpp) ------------------------------------------
    // Rebuilds the rows from the last reading, the profile, the analyses and
    // the assistant's decisions still standing; resets the ticks.
    void refreshSuggestions();
    std::vector<Suggestion> makeSuggestions(const NamingProfile& profile) const;
    // The name options of a row's name menu, at most six.
    std::vector<NameOption> suggestion(const ReviewRow& row) const;
    std::vector<ReviewRow> visibleRows() const;
    // Track number to its folder's, the first row of a number counting.
    std::map<int, int> parentFolders() const;
    void toggleFolder(int track);
    void setAllFoldersClosed(bool closed);
    // "<path or name>|<track count>": the session the folder state is for.
    static std::string sessionKey(const SessionScan& scan);
    void resetFoldersForSession();
    // A name option picked in a row: the kind when given, the name typed.
    void chooseKind(const std::string& name, std::optional<TrackRole> role, int track);
    void keepCurrentName(int track);
    void clearEdit(int track);
    // --- Learning and naming styles (ScanProfiles.cpp) ---------------------------
    // Records a typed name for the track (trimmed; the suggestion itself
    // drops the typed name) and, with `learn`, lets the style learn from
    // it: at once when no other track would change, else as `pendingLike`.
    void learnLikeThis(int track, const std::string& name, bool learn);
    // The other tracks whose suggested name `profile` would change.
    std::vector<LikeThis::Change> likeThisChanges(const NamingProfile& profile, int track) const;
    void confirmLikeThis();
    void setProfile(const NamingProfile& profile);
    bool isProfileInUse(const NamingProfile& profile) const;
    void restoreProfile();
    void saveProfile();
    void duplicateProfile();
    void deleteProfile();
    // Files larger than this are refused before they are read.
    static constexpr std::uintmax_t importLimit = std::uintmax_t(1) << 20;
    // Adds the style in a chosen file; the open panel is the page's.
    void importProfile(const std::filesystem::path& file);
    // "<name>.qvxprofile", the save panel's proposal.
    std::string exportFileName() const;
    // Writes the style in use to a chosen file, atomically.
    void exportProfile(const std::filesystem::path& file);
    // The ticked rows' new names, a line each in track order; none when
    // nothing is ticked.
    std::optional<std::string> newNamesText() const;
    // Puts newNamesText on the pasteboard; nothing when there is none.
    void copyNewNames();
    std::vector<RenameRequest> renamePlan() const;
    void takeInRenamedNames(const std::vector<RenameOutcome>& outcomes);
    // Ends a rename run made outside Logic: the run kept, the edits and
    // progress cleared, the new names taken in, and `savedSentence` shown
    // when anything was renamed.
    void finishRenameRun(const RenameRun& run, const char* savedSentence);
    bool orviDecisionStands(int track) const;

    // --- Tidy plan (ScanTidy.cpp) ----------------------------------------------
    // What drives the DAW for a tidy outside Logic. A starter answers false
    // when it refuses; then its completion never runs. The renames default
    // to the model's own starters; the others refuse and do nothing until
    // their drivers arrive.
    struct TidyDrivers {
        using RenameDone = std::function<void(const RenameRun&)>;
        std::function<bool(RenameDone)> applyNamesInProTools;
        std::function<bool(RenameDone)> applyNamesInLive;
        std::function<void(std::set<int>)> colourByKind;
        // The Logic steps after the plan's checks.
        std::function<void()> tidyInLogic;
    };
    void setTidyDrivers(TidyDrivers drivers);
    // The plan tidy would carry out now; built afresh on every call.
    SessionBoard tidyPlan() const;
    SessionBoard::Parts tidyParts() const;
    std::vector<SessionBoard::Track> boardTracks(const std::vector<ReviewRow>& rows) const;
    // Starts tidy for the session shown.
    void applyTidy();
    // The confirmed apply; the Pro Tools and Live branch of tidy.
    void askToApply();
    // Tidy only that part; clears it again when nothing would run.
    void applyTidyPart(TidyPart part);
    void setTidyNames(bool on);
    void setTidyColours(bool on);
    void setTidyGroups(bool on);
    // The print switch was flipped from `was`: finds the bounceable tracks
    // the first time it goes on.
    void didSwitchBounce(bool was);
    // The demo session tidied in the model, as if Logic had done it.
    void tidyDemo();
    void clearTidyResult();
    static constexpr const char* demoApplyNote =
        "In the demo that stays here. Open one of your projects in Logic to do it for real.";

    // --- Tidy in Logic (ScanLogicTidy.cpp) -----------------------------------------
    // The Logic steps of applyTidy: plan stacks and bounces when needed, then
    // continueTidyInLogic.
    void tidyInLogic();
    // What the planning step is handed, copied on the main thread.
    struct PlanningInputs {
        int32_t pid = 0;
        int lastTrackNumber = 0;
        std::map<int, TrackRole> roles;
        std::vector<LiveTrack> tracks;
        std::optional<std::map<int, std::vector<int>>> members;  // to reuse
        bool hasStacks = false;
        bool bounce = false;
    };
    struct Planning {
        // Present when the session has stacks.
        std::optional<std::pair<std::map<int, std::vector<int>>, std::optional<std::string>>> stacks;
        bool bounceAsked = false;
        std::optional<std::set<int>> bounceable;
    };
    // Blocks; a background thread.
    static Planning planStacksAndBounce(const PlanningInputs& inputs);
    void finishTidyPlanning(Planning planning);
    // The prep sheet, the refusal while the project is unsaved, or the run.
    void continueTidyInLogic();
    // The unsaved-changes note's "save and tidy": the run saves first.
    void saveAndTidy();
    // Each row's suggested role by its track number.
    std::map<int, TrackRole> suggestedRoles() const;
    // The tracks Logic can bounce in place; none when Logic does not say
    // which are instruments. Blocks.
    static std::optional<std::set<int>> bounceableTracks(const std::vector<LiveTrack>& tracks,
                                                         const std::map<int, TrackRole>& roles, int32_t pid);

    // --- The one-go session prep (ScanPrep.cpp) ----------------------------------
    void prepareSession();
    // From the run's thread: the step's status, applied on the main thread
    // while the run goes.
    void reportPrepStatus(SessionPrep::Step step, SessionPrep::Status status);
    struct PrepEnd {
        SessionPrep::Outcome outcome;
        std::vector<LiveTrack> tracksBefore;
        SessionPrep::Plan plan;
        std::vector<ProjectSafety::ReturnOption> returns;
        std::vector<LogicTrackColor::Change> kept;
    };
    void finishPrep(PrepEnd end);
    void forgetLastPrep();
    // The Logic environment of the last run; kept for its pass point.
    const std::shared_ptr<LogicPrepEnvironment>& prepEnvironment() const { return prepEnvironment_; }
    // The stem exporter each new environment gets; Logic's own unless set.
    void setPrepExporter(LogicStemExport::Exporter exporter) { prepExporter_ = std::move(exporter); }
    // What a run wrote: the names read back of the renamed tracks and the
    // colours by track name; none when neither.
    static std::optional<State::Written> writtenBy(const SessionPrep::Outcome& outcome,
                                                  const std::vector<RenameRequest>& renames,
                                                  const std::vector<LogicTrackColor::Change>& changes,
                                                  const std::vector<LiveTrack>& tracksBefore);
    // The reading with the run's names and colours written in, and the
    // names that changed; no Logic read.
    static std::pair<SessionScan, std::map<int, std::string>> updatedInPlace(
        const SessionScan& scan, const std::map<int, std::string>& namesAfter,
        const std::vector<LogicTrackColor::Change>& changes);

    // --- Checking what tidy wrote (ScanTidyCheck.cpp) -----------------------------
    void checkTidy();
    // The check's sentence for a fresh reading.
    static std::string tidyCheckSentence(const std::optional<SessionScan>& read, const State::Written& written);

    // --- Taking tidy back (ScanTakeBack.cpp) ---------------------------------------
    void takeTidyBack(ProjectSafety::ReturnOption option);
    // Blocks; a background thread.
    static ProjectSafety::ReturnResult goBackInLogic(int32_t pid, ProjectSafety::ReturnOption option,
                                                     const ProjectSafety::ReturnPoint& point);
    void finishTakingTidyBack(const ProjectSafety::ReturnResult& result, ProjectSafety::ReturnOption option);

    // --- Ticks ----------------------------------------------------------------
    std::set<int> defaultIncluded() const;
    // The rows the tidy plan would touch, in row order.
    std::vector<int> tickableRows() const;
    void setIncluded(int track, bool extend);
    enum class Inclusion { none, some, all };
    Inclusion inclusionState() const;

    // --- Reveal, written names, deleted tracks ----------------------------------
    // Seconds after which a reveal goes.
    static constexpr double revealSeconds = 2.2;
    void revealChangedNames(const std::optional<SessionScan>& before, const SessionScan& after);
    // Shows `reveal` and clears it 2.2 s later unless replaced.
    void reveal(NameReveal reveal);
    // The names this system wrote into the reading's project, from the
    // audit log's last 5,000 entries.
    std::set<std::string> writtenNamesFor(const SessionScan& scan) const;
    void renumberTrackState(const std::set<int>& deleted);

    // --- Reading the session (ScanReading.cpp) --------------------------------
    // What a Logic read is handed, copied on the main thread.
    struct LogicReadInputs {
        bool openFolders = true;
        bool keep = false;
        std::optional<std::set<int>> previousRegions;
        bool previousContent = false;
        bool wasActive = false;
    };
    // What the folder step gave.
    struct Membership {
        std::optional<std::map<int, std::vector<int>>> members;
        std::optional<std::string> error;
    };
    void scan(bool afterChange = false);
    void startProToolsScan();
    // The read itself, on a background thread: reads with re-reads, adds the
    // folder members, posts storeLogicScan to the main queue.
    void runLogicScan(LogicReadInputs inputs);
    // The read with its re-read sentence, kept regions and folder members.
    // Blocks; any thread.
    static std::pair<SessionScan, Membership> readLogicSession(const LogicReadInputs& inputs);
    // The members of the stacks open when the read began, checked against
    // the read and applied to its tracks' parents. `source` stands in for
    // Logic's stacks in tests.
    static Membership readFolderMembers(SessionScan& scan, const FolderMemory::MembersSource& source = nullptr);
    void storeLogicScan(SessionScan scan, Membership membership, bool keep);
    void revealNamesAfterRead(const std::optional<SessionScan>& before, const SessionScan& after);
    void loadSessionSummary(const std::optional<std::filesystem::path>& projectURL);
    void refreshMissingPlugins();
    void findTrackAudio();
    void findBounceableTracks();
    void setSessionPart(SessionPart part);

    // The Live link line for pages.
    std::string liveStatusText() const;
    // The Live link line for a Live session whose link is not ready; none otherwise.
    std::optional<std::string> liveBridgeNote() const;
    // The session's key name in lower case, from the project's summary; none without one.
    std::optional<std::string> currentKey() const;

    // Reads what is open and opens the best project (the scan action).
    void scanWhatIsOpen(std::optional<DAWKind> daw);

    // --- Pro Tools (ScanProTools.cpp) ------------------------------------------
    using RenameDone = std::function<void(const RenameRun&)>;
    // Where Pro Tools' scripting service listens on 127.0.0.1: the setting
    // "proToolsPort", else 31416.
    static std::uint16_t proToolsPort();
    // The read through the scripting service; blocks, then posts the store.
    void readProToolsSession();
    void storeProToolsScan(SessionScan read, ProToolsState link);
    // The tempo of the session's freshest copy, read in the background.
    void readProToolsSessionFile(std::filesystem::path sessionFile, bool changed);
    void storeProToolsSessionFile(const std::filesystem::path& sessionFile, std::optional<double> tempo, bool changed);
    // Reads a session file's tempo before it is checked for sense; a seam
    // for tests (the default reads the file itself).
    using TempoReader = std::function<std::optional<double>(const std::filesystem::path&)>;
    void setSessionTempoReader(TempoReader reader) { tempoReader_ = std::move(reader); }
    // Starts the renames of the review in Pro Tools; false when it refuses
    // (busy, no matching link, nothing to rename), and then `done` never runs.
    bool applyNamesInProTools(RenameDone done = nullptr);
    // The run itself: ordered steps, each read back, audited. Blocks; posts
    // progress and the end to the main queue.
    void renameInProTools(std::vector<RenameRequest> requests, std::optional<std::string> project, RenameDone done);
    bool canPutNamesBack() const;
    void putNamesBack();

    // --- Live (ScanLive.cpp) -----------------------------------------------------
    // Whether the running Live was started before the script's manifest was
    // last written.
    static bool liveNeedsRestart();
    // Compares the set open in Live with the names of the page's read.
    void checkOpenLiveSet();
    // The check itself: blocks up to 8 tries 0.5 s apart.
    static LiveBridgeState liveLinkState(const std::vector<std::string>& pageNames);
    // Queues one check 3 s later while a Live session's link stays unknown.
    void scheduleLiveRecheck();
    // What connecting the script in Live says; a seam for tests.
    using LiveConnector = std::function<std::string()>;
    void setLiveConnector(LiveConnector connector) { liveConnector_ = std::move(connector); }
    // Installs the script first when asked, connects it, then checks the link.
    void connectLiveScript(bool install);
    // Reads the set open in Live through the script, else its saved file.
    void scanLiveThroughScript(std::optional<std::filesystem::path> location, std::string name);
    void scanLiveSetFile(const std::filesystem::path& location);
    struct LiveScriptRead {
        std::optional<std::vector<AbletonBridge::Track>> tracks;
        std::optional<AbletonBridge::Song> song;
        std::vector<AbletonBridge::TrackMusic> music;
        double startSeconds = 0;
        std::optional<ProjectSummary> summary;
    };
    void storeLiveSession(LiveScriptRead read, std::optional<std::filesystem::path> location, std::string name);
    void storeLiveSetFile(std::optional<AbletonSet> set, const std::filesystem::path& location, double startSeconds,
                          std::optional<ProjectSummary> summary);
    // One row of a saved set's track other than a return, at `position` from 0.
    static LiveTrack liveTrack(int position, const AbletonTrack& track, const std::map<int, int>& parents);
    static std::vector<LiveTrack> liveTracks(const AbletonSet& set);
    bool applyNamesInLive(RenameDone done = nullptr);
    void renameInLive(std::vector<RenameRequest> requests, std::optional<std::string> project, bool nameClips,
                      RenameDone done);

    // --- Colour by kind and putting colours back (ScanColours.cpp) --------------
    using ColourDone = std::function<void(const std::string& text, bool ok)>;
    // Colours the reviewed tracks (those of `included` when given) by kind
    // in the session's DAW; the result line goes to `actionReport`, then to
    // `completion`.
    void colourByKind(std::optional<std::set<int>> included = std::nullopt, ColourDone completion = nullptr);
    // Gives the tracks of the last Logic or Pro Tools colouring their colours
    // back; `completion` runs when it ended or could not start.
    void putColoursBack(std::function<void()> completion = nullptr);
    struct ProToolsColourRequest {
        std::string name;
        int colour = 0;  // 0xRRGGBB
        bool operator==(const ProToolsColourRequest&) const = default;
    };
    struct LiveColourRequest {
        int index = 0;  // track number - 1
        std::string name;
        int colourIndex = 0;
        bool operator==(const LiveColourRequest&) const = default;
    };
    // The requests colouring by kind hands the DAW: the reviewed rows in
    // order, then the folders (Live's sorted by index).
    std::vector<ProToolsColourRequest> proToolsColourRequests(const std::optional<std::set<int>>& included) const;
    std::vector<LiveColourRequest> liveColourRequests(const std::optional<std::set<int>>& included) const;
    void finishColouring(const std::string& text, bool ok, const ColourDone& completion);
    // The DAW runs; they block, then post their end to the main queue.
    void colourInProTools(std::vector<ProToolsColourRequest> requests, std::optional<std::string> project,
                          ColourDone completion);
    void colourInLogic(std::vector<LiveTrack> tracks, std::map<int, TrackRole> roles, KindColours colours,
                       int32_t pid, std::optional<std::map<int, std::vector<int>>> members,
                       std::optional<std::string> project, ColourDone completion);
    void colourInLive(std::vector<LiveColourRequest> requests, ColourDone completion);
    // `where`: the project the changes were made in; another one open now
    // is refused with a sentence naming it.
    void putColoursBackInProTools(std::vector<LogicTrackColor::Change> changes, std::optional<ColourProject> where,
                                  std::function<void()> completion);
    // The end of a put-back: the changes forgotten when all went back, the
    // sentence after the way back's own when it follows one.
    void notePutBack(const std::string& text, bool whole, bool followUp);
    void putColoursBackInLogic(std::vector<LogicTrackColor::Change> changes, int32_t pid, std::set<int> folders,
                               std::optional<ColourProject> where, std::function<void()> completion);

    // --- Empty tracks (ScanEmptyTracks.cpp) -------------------------------------
    bool canFindEmptyTracks() const;
    void findEmptyTracks();
    bool canRemoveMissingPlugins() const;
    // Publishes a plan with every candidate ticked that is not bus-like.
    void publishEmptyPlan(EmptyPlan plan);
    // The Live plan from the script's track list, or from why it failed.
    static EmptyPlan liveEmptyPlan(const AbletonBridge::Result<std::vector<AbletonBridge::Track>>& tracks);
    // Asks the script for the set's tracks; blocks, then publishes the plan.
    void countLiveClips();
    // Deletes the ticked candidates of the plan, highest number first.
    void deleteEmptyTracks();
    // What a deletion run did.
    struct EmptyDeletion {
        std::string text;
        bool stopped = false;
        std::set<int> deleted;
        // Logic's list did not read back as planned: the session is read
        // again rather than guessed.
        bool readAgain = false;
    };
    EmptyDeletion runEmptyDeletion(DAWKind daw, std::vector<EmptyTracks::Candidate> tracks,
                                   std::optional<std::string> project);
    void dropDeletedTracks(const std::set<int>& deleted) { renumberTrackState(deleted); }

    // --- Staging and the demo (ScanDemo.cpp) ------------------------------------
    void stage(SessionScan scan, std::map<int, AudioAnalysis> analyses, std::optional<ProjectSummary> summary,
               std::map<int, std::vector<std::string>> regionNames, DAWKind daw);
    void stageEdits(const std::map<int, std::string>& typed);
    void enterDemo();
    void leaveDemo();

    // Where copied names go; the application puts them on the clipboard.
    void setPasteboard(std::function<void(const std::string&)> pasteboard) { pasteboard_ = std::move(pasteboard); }
    // Whether this application is the active one when a read starts.
    void setIsActive(std::function<bool()> isActive) { isActive_ = std::move(isActive); }

    // The default library folders of an edition's DAWs: Music/Logic, Music,
    // Documents and Desktop in the home folder, without Music/Logic when
    // the edition works without Logic.
    static std::vector<std::filesystem::path> defaultLibraryFolders();

signals:
    void changed();

private:
    void runObservers(const State& before);

    State state_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void(const std::string&)> pasteboard_;
    std::function<bool()> isActive_;
    std::unique_ptr<ProfileStore> profileStore_;
    std::unique_ptr<AuditLog> auditLog_;
    bool inObservers_ = false;
    TidyDrivers drivers_;
    TempoReader tempoReader_;
    LiveConnector liveConnector_;
    std::shared_ptr<LogicPrepEnvironment> prepEnvironment_;
    LogicStemExport::Exporter prepExporter_;
};

// A switch stored in JSON form: the text "true" or "false". A plain Boolean
// under the key reads as absent.
std::optional<bool> storedJSONBool(const std::string& key);

}  // namespace tavrel::app
