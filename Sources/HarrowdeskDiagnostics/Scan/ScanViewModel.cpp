#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Support/Places.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/PageSwitch.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <QUrl>

namespace tavrel::app {

namespace {

bool boolSetting(const std::string& key, bool fallback) { return settingBool(key).value_or(fallback); }
bool jsonBoolSetting(const std::string& key, bool fallback) { return storedJSONBool(key).value_or(fallback); }

std::optional<std::vector<std::filesystem::path>> storedFolderList(const std::string& key) {
    auto texts = readStoredJSON<std::vector<std::string>>(key);
    if (!texts) return std::nullopt;
    std::vector<std::filesystem::path> folders;
    for (const auto& text : *texts) {
        QUrl url(QString::fromStdString(text));
        if (!url.isLocalFile()) return std::nullopt;
        folders.emplace_back(url.toLocalFile().toStdString());
    }
    return folders;
}

Json::Value folderListJSON(const std::vector<std::filesystem::path>& folders) {
    auto list = Json::Value::array();
    for (const auto& folder : folders)
        list.push_back(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toStdString());
    return list;
}

std::optional<std::set<CloudFolders::Service>> storedServices(const std::string& key) {
    auto texts = readStoredJSON<std::vector<std::string>>(key);
    if (!texts) return std::nullopt;
    std::set<CloudFolders::Service> services;
    for (const auto& text : *texts) {
        auto service = CloudFolders::serviceFromRawValue(text);
        if (!service) return std::nullopt;
        services.insert(*service);
    }
    return services;
}

Json::Value servicesJSON(const std::set<CloudFolders::Service> services) {
    auto list = Json::Value::array();
    for (auto service : services) list.push_back(std::string(CloudFolders::rawValue(service)));
    return list;
}

std::optional<DeliverySpec> storedDeliverySpec() {
    auto value = settingValue("deliverySpec");
    if (!value) return std::nullopt;
    return DeliverySpec::fromJson(*value);
}

// Where the settings page keeps its chosen pane.
void openSettingsPane(std::string_view pane) { setSettingValue("settingsPane", std::string(pane)); }

}  // namespace

std::optional<bool> storedJSONBool(const std::string& key) {
    auto text = settingText(key);
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

std::vector<std::filesystem::path> ScanViewModel::defaultLibraryFolders() {
    std::vector<std::filesystem::path> roots{Places::inHome("Music/Logic"), Places::inHome("Music"),
                                             Places::inHome("Documents"), Places::inHome("Desktop")};
    return Edition::current().dawScope().relevantFolders(roots);
}

ScanViewModel::ScanViewModel(QObject* parent)
    : QObject(parent),
      profileStore_(std::make_unique<ProfileStore>()),
      auditLog_(std::make_unique<AuditLog>()) {
    const Edition edition = Edition::current();
    State& s = state_;
    s.screen = edition.firstScreen();
    s.profile = NamingTemplate(NamingTemplate::producer).profile();
    s.listenToAudio = boolSetting("listenToAudio", true);
    s.showInspector = boolSetting("showInspectorBoard", false);
    s.keepAwakeWhileExporting = jsonBoolSetting("keepAwakeWhileExporting", true);
    s.deliverySpec = storedDeliverySpec().value_or(DeliverySpec::mixEngineer());
    s.exportParent = settingText("exportParent")
                         .transform([](const std::string& text) { return std::filesystem::path(text); })
                         .value_or(Places::inHome("Desktop"));
    s.tidyNames = boolSetting("tidyNames", true);
    s.tidyColours = boolSetting("organizeColour", true);
    s.tidyGroups = boolSetting("organizeGroup", true);
    s.groupKind = settingText("organizeKind") == "bus" ? StackKind::bus : StackKind::folder;
    s.bounceLength =
        settingText("bounceLength") == "regionsOnly" ? BounceLength::regionsOnly : BounceLength::wholeTrack;
    s.projectDAW = readStoredJSON<DAWKind>("projectDAW");
    s.libraryFolders = storedFolderList("libraryFolders").value_or(defaultLibraryFolders());
    s.cloudShown = storedServices("cloudShown")
                       .value_or(std::set{CloudFolders::Service::dropbox, CloudFolders::Service::googleDrive});
    s.collapsedFolders = readStoredJSON<std::set<std::string>>("collapsedFolders").value_or(std::set<std::string>{});
    s.showFolderList = jsonBoolSetting("showFolderList", true);
    s.readOnOpen = jsonBoolSetting("readOnOpen", true);
    s.openFoldersWhileScanning = boolSetting("openFoldersWhileScanning", true);
    s.nameRegionsAfterTracks = boolSetting("nameRegionsAfterTracks", false);
    drivers_.applyNamesInProTools = [this](TidyDrivers::RenameDone done) { return applyNamesInProTools(done); };
    drivers_.applyNamesInLive = [this](TidyDrivers::RenameDone done) { return applyNamesInLive(done); };
    drivers_.colourByKind = [this](std::set<int> included) { colourByKind(std::move(included)); };
    s.kindColours = readStoredJSON<KindColours>("kindColours").value_or(KindColours{});
    if (auto stored = settingValue(std::string(BounceOptions::settingsKey)); stored && stored->is_object())
        s.bounceOptions = BounceOptions::fromJson(*stored);
    s.orviHelps = boolSetting("orviHelps", false);
    s.sessionPart = readStoredJSON<SessionPart>("sessionPart").value_or(SessionPart::tracks);
    s.sessionDAW = edition.dawScope().onlyDAW().value_or(DAWKind::logic);
}

ScanViewModel::~ScanViewModel() = default;

void ScanViewModel::update(const std::function<void(State&)>& change) {
    if (inObservers_) {
        // An observer's own change: stored, not observed again.
        change(state_);
        return;
    }
    struct Watched {
        AppScreen screen;
        SessionPart sessionPart;
        bool showInspector, tidyNames, tidyColours, tidyGroups, openFoldersWhileScanning, nameRegionsAfterTracks;
        bool readOnOpen, showFolderList, keepAwakeWhileExporting, listenToAudio;
    };
    const State& s = state_;
    const Watched before{s.screen,         s.sessionPart,       s.showInspector,
                         s.tidyNames,      s.tidyColours,       s.tidyGroups,
                         s.openFoldersWhileScanning,            s.nameRegionsAfterTracks,
                         s.readOnOpen,     s.showFolderList,    s.keepAwakeWhileExporting,
                         s.listenToAudio};
    const auto deliverySpec = s.deliverySpec;
    const auto exportParent = s.exportParent;
    const auto groupKind = s.groupKind;
    const auto bounceLength = s.bounceLength;
    const auto kindColours = s.kindColours;
    const auto bounceOptions = s.bounceOptions;
    const auto libraryFolders = s.libraryFolders;
    const auto cloudShown = s.cloudShown;
    const auto collapsedFolders = s.collapsedFolders;

    change(state_);

    inObservers_ = true;
    auto plain = [&](bool was, bool now, const char* key) {
        if (was != now) setSettingValue(key, now);
    };
    auto json = [&](bool was, bool now, const char* key) {
        if (was != now) setSettingValue(key, now ? "true" : "false");
    };
    plain(before.showInspector, s.showInspector, "showInspectorBoard");
    plain(before.tidyNames, s.tidyNames, "tidyNames");
    plain(before.tidyColours, s.tidyColours, "organizeColour");
    plain(before.tidyGroups, s.tidyGroups, "organizeGroup");
    plain(before.openFoldersWhileScanning, s.openFoldersWhileScanning, "openFoldersWhileScanning");
    plain(before.nameRegionsAfterTracks, s.nameRegionsAfterTracks, "nameRegionsAfterTracks");
    plain(before.listenToAudio, s.listenToAudio, "listenToAudio");
    json(before.readOnOpen, s.readOnOpen, "readOnOpen");
    json(before.showFolderList, s.showFolderList, "showFolderList");
    json(before.keepAwakeWhileExporting, s.keepAwakeWhileExporting, "keepAwakeWhileExporting");
    if (before.sessionPart != s.sessionPart) setSettingValue("sessionPart", Json::Value(s.sessionPart));
    if (deliverySpec != s.deliverySpec)
        if (auto encoded = s.deliverySpec.toJson()) setSettingValue("deliverySpec", *encoded);
    if (exportParent != s.exportParent) setSettingValue("exportParent", s.exportParent.string());
    if (groupKind != s.groupKind) setSettingValue("organizeKind", s.groupKind == StackKind::bus ? "bus" : "folder");
    if (bounceLength != s.bounceLength)
        setSettingValue("bounceLength", s.bounceLength == BounceLength::regionsOnly ? "regionsOnly" : "wholeTrack");
    if (!(kindColours == s.kindColours)) setSettingValue("kindColours", Json::Value(s.kindColours));
    if (bounceOptions != s.bounceOptions)
        setSettingValue(std::string(BounceOptions::settingsKey), s.bounceOptions.toJson());
    if (libraryFolders != s.libraryFolders) setSettingValue("libraryFolders", folderListJSON(s.libraryFolders));
    if (cloudShown != s.cloudShown) setSettingValue("cloudShown", servicesJSON(s.cloudShown));
    if (collapsedFolders != s.collapsedFolders) setSettingValue("collapsedFolders", Json::Value(s.collapsedFolders));
    if (before.screen != s.screen) screenDidChange();
    inObservers_ = false;
    emit changed();
}

void ScanViewModel::setScreen(AppScreen screen) {
    update([screen](State& s) { s.screen = screen; });
}

void ScanViewModel::screenDidChange() {
    if (state_.screen == AppScreen::products) {
        openSettingsPane("products");
        state_.screen = AppScreen::settings;
    }
    PageGroups::remember(rawValue(state_.screen), PageSwitch::settingsMemory());
}

bool ScanViewModel::isBusy() const {
    const State& s = state_;
    return s.isScanning || s.isPlanning || s.isApplying || s.isBouncing || s.isPreparing || s.isColouring ||
           s.isPuttingColoursBack || s.isFindingMissing || s.isRemovingMissing || s.isFindingEmpty ||
           s.isDeletingEmpty || s.isConnectingLive || s.isOrdering;
}

bool ScanViewModel::isIdle() const {
    const State& s = state_;
    return !(s.isScanning || s.isApplying || s.isPlanning || s.isBouncing || s.isPreparing ||
             s.isPuttingColoursBack || s.isColouring || s.isOrviNaming || s.isFindingEmpty || s.isDeletingEmpty ||
             s.isLoadingPreview || s.isApplyConfirmationPresented || s.isBounceSheetPresented ||
             s.isPrepPresented || s.emptyPlan.has_value());
}

bool ScanViewModel::canCloseProject() const {
    const State& s = state_;
    return s.scan && !s.isScanning && !isBusy() && !s.isClosing;
}

bool ScanViewModel::canChangeSession() const {
    const State& s = state_;
    if (s.isDemo) return !s.isPlayingDemo && s.lastScan.has_value();
    if (!s.scan || s.scan->failure || !s.scan->fingerprintPassed || isBusy() || s.isPlanning) return false;
    switch (s.sessionDAW) {
    case DAWKind::logic: return !PermissionService::accessibilityMissing() && PermissionService::runningLogic();
    case DAWKind::ableton: return s.liveBridge.kind == LiveBridgeState::Kind::matching;
    case DAWKind::proTools: return s.proTools.kind == ProToolsState::Kind::matching;
    }
    return false;
}

void ScanViewModel::clearSession() {
    update([](State& s) {
        s.lastScan.reset();
        s.scan.reset();
        s.rows.clear();
        s.edits.clear();
        s.included.clear();
        s.chosenKinds.clear();
        s.audioAnalyses.clear();
        s.regionNames.clear();
        s.sessionSummary.reset();
        s.selectedTrack.reset();
    });
}

void ScanViewModel::setBoolSetting(bool value, bool State::*property, const std::string& key) {
    update([&](State& s) { s.*property = value; });
    setSettingValue(key, state_.*property);
}

void ScanViewModel::storeBoolSetting(bool State::*property, const std::string& key) {
    setSettingValue(key, state_.*property ? "true" : "false");
}

void ScanViewModel::setShowInspector(bool show) { setBoolSetting(show, &State::showInspector, "showInspectorBoard"); }

}  // namespace tavrel::app
