#include "QVXCore/DAW/OpenProjects.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveVersion.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"

#include <unicode/unistr.h>

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace tavrel {

std::string OpenProject::id() const {
    std::string text(rawValue(daw));
    text += ':';
    text += url ? ProtectedPlaces::standardised(url->string()) : name;
    return text;
}

namespace OpenProjects {

namespace {

bool names(DAWKind kind, const std::optional<std::string>& bundleID) {
    if (!bundleID) return false;
    if (kind == DAWKind::ableton) return bundleID->starts_with(bundleIdentifier(kind));
    return *bundleID == bundleIdentifier(kind);
}

std::string_view trimmedLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

// The name in `Control Surface="..."` of a line that also names a
// MidiRemoteScript; none otherwise.
std::optional<std::string> controlSurfaceName(std::string_view line) {
    static constexpr std::string_view marker = "Control Surface=\"";
    if (line.find("MidiRemoteScript") == std::string_view::npos) return std::nullopt;
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t begin = at + marker.size();
    const std::size_t end = line.find('"', begin);
    if (end == std::string_view::npos || end == begin) return std::nullopt;
    return std::string(line.substr(begin, end - begin));
}

}  // namespace

std::optional<platform::RunningApplication> runningApplication(DAWKind kind) {
    for (auto& application : platform::workspace().runningApplications())
        if (names(kind, application.bundleIdentifier)) return application;
    return std::nullopt;
}

std::vector<OpenProject> logicProjects(int32_t pid) {
    const auto main = LogicDocument::state(pid);
    std::vector<OpenProject> projects;
    for (const auto& window : LogicDocument::states(pid)) {
        const bool seen = std::ranges::any_of(projects, [&](const OpenProject& p) { return p.url == window.url; });
        if (seen) continue;
        projects.push_back({DAWKind::logic, window.name().value_or(""), window.url, window.edited,
                            main.url.has_value() && main.url == window.url});
    }
    if (!main.url && main.title && !main.title->empty()) {
        // "Untitled - Tracks": the project's name is what comes before the view's.
        auto name = *main.title;
        if (const auto dash = name.rfind(" - "); dash != std::string::npos && dash > 0) name.resize(dash);
        projects.insert(projects.begin(), {DAWKind::logic, name, std::nullopt, main.edited, true});
    }
    return projects;
}

std::optional<LiveTitle> liveTitle(std::string_view title) {
    static constexpr std::string_view application = " - Ableton Live";
    const std::size_t suffix = title.rfind(application);
    if (suffix == std::string_view::npos) return std::nullopt;
    std::string_view set = title.substr(0, suffix);
    // The project folder in brackets after the set's name.
    if (trimmedLine(set).ends_with(']'))
        if (const std::size_t open = set.rfind(" ["); open != std::string_view::npos) set = set.substr(0, open);
    set = trimmedLine(set);
    LiveTitle parsed;
    if (set.ends_with('*')) {
        parsed.edited = true;
        set = trimmedLine(set.substr(0, set.size() - 1));
    }
    if (set.empty()) return std::nullopt;
    parsed.name = std::string(set);
    return parsed;
}

std::vector<std::filesystem::path> liveLogSets(std::string_view log) {
    static constexpr std::string_view loading = "info: Loading document \"";
    std::vector<std::filesystem::path> sets;
    const std::size_t started = log.rfind("info: Started: Live");
    if (started == std::string_view::npos) return sets;
    std::size_t position = started;
    while ((position = log.find(loading, position)) != std::string_view::npos) {
        const std::size_t begin = position + loading.size();
        const std::size_t lineEnd = std::min(log.find('\n', begin), log.size());
        position = begin;
        // The path runs to the last quote of its line, so a quote inside a name stays.
        const std::size_t end = log.substr(0, lineEnd).rfind('"');
        if (end == std::string_view::npos || end <= begin) continue;
        std::filesystem::path set(std::string(log.substr(begin, end - begin)));
        if (!set.is_absolute()) continue;
        sets.push_back(std::move(set));
    }
    // Each set once, where it was last loaded; kept linear for long logs.
    std::unordered_set<std::string> seen;
    std::vector<std::filesystem::path> latest;
    for (auto set = sets.rbegin(); set != sets.rend(); ++set)
        if (seen.insert(set->native()).second) latest.push_back(std::move(*set));
    std::ranges::reverse(latest);
    return latest;
}

std::optional<std::filesystem::path> findLiveSetFile(const std::string& name,
                                                     const std::vector<std::filesystem::path>& sets,
                                                     const std::function<bool(const std::filesystem::path&)>& exists) {
    for (auto set = sets.rbegin(); set != sets.rend(); ++set) {
        if (set->stem().string() != name) continue;
        std::string extension = set->extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".als") continue;
        if (exists(*set)) return *set;
    }
    return std::nullopt;
}

std::vector<OpenProject> liveProjects(int32_t pid) {
    const auto app = AXSafe::application(pid);
    std::optional<std::string> mainTitle;
    if (const auto main = AXSafe::mainWindow(app)) mainTitle = AXSafe::string(*main, "AXTitle");
    std::vector<OpenProject> projects;
    std::optional<std::vector<std::filesystem::path>> sets;  // read once, when a set is seen
    for (const auto& window : AXSafe::windows(app)) {
        const auto title = AXSafe::string(window, "AXTitle");
        if (!title) continue;
        auto parsed = liveTitle(*title);
        if (!parsed) continue;
        const bool front = mainTitle == title;
        auto same = std::ranges::find_if(projects, [&](const OpenProject& p) { return p.name == parsed->name; });
        if (same != projects.end()) {
            same->front = same->front || front;
            continue;
        }
        if (!sets) {
            const auto log = fromLiveLog(Places::inHome("Library/Preferences/Ableton"), LiveExport::runningVersion(),
                                         [](const auto& folders, const auto& version) {
                                             return LiveVersion::preferencesFolder(folders, version);
                                         });
            sets = log ? liveLogSets(*log) : std::vector<std::filesystem::path>{};
        }
        auto url = findLiveSetFile(parsed->name, *sets, [](const std::filesystem::path& path) {
            std::error_code error;
            return std::filesystem::is_regular_file(path, error);
        });
        projects.push_back({DAWKind::ableton, parsed->name, std::move(url), parsed->edited, front});
    }
    return projects;
}

std::vector<OpenProject> current(bool askProTools) {
    std::vector<OpenProject> projects;
    if (const auto logic = runningApplication(DAWKind::logic)) projects = logicProjects(logic->pid);
    if (const auto live = runningApplication(DAWKind::ableton)) {
        auto open = liveProjects(live->pid);
        projects.insert(projects.end(), open.begin(), open.end());
    }
    if (askProTools)
        if (auto session = proToolsSession()) projects.push_back(std::move(*session));
    return projects;
}

std::uint16_t proToolsPort() {
    const auto stored = SettingsStore::shared().value("proToolsPort");
    if (stored && stored->is_number_integer()) {
        const auto port = stored->get<std::int64_t>();
        if (port > 0 && port <= 65535) return static_cast<std::uint16_t>(port);
    }
    return 31416;
}

std::vector<OpenProject> proToolsProjects(const ProToolsConnector& connect) {
    auto proTools = connect();
    if (!proTools || !*proTools) return {};
    const auto name = (*proTools)->sessionName();
    if (!name || !*name || (*name)->empty()) return {};
    const auto path = (*proTools)->sessionPath();
    std::optional<std::filesystem::path> url;
    if (path && *path && !(*path)->empty()) url = std::filesystem::path(**path);
    return {OpenProject{DAWKind::proTools, **name, std::move(url), std::nullopt, true}};
}

std::optional<OpenProject> proToolsSession() {
    if (!runningApplication(DAWKind::proTools)) return std::nullopt;
    auto projects = proToolsProjects([] { return ProTools::make(std::make_shared<PTSLClient>("127.0.0.1", proToolsPort())); });
    if (projects.empty()) return std::nullopt;
    return std::move(projects.front());
}

std::optional<OpenProject> pick(const std::vector<OpenProject>& projects, const std::vector<DAWKind>& order,
                                std::optional<DAWKind> only) {
    std::vector<DAWKind> daws = order;
    daws.insert(daws.end(), allDAWKinds.begin(), allDAWKinds.end());
    for (DAWKind daw : daws) {
        if (only && daw != *only) continue;
        const OpenProject* first = nullptr;
        for (const auto& project : projects) {
            if (project.daw != daw) continue;
            if (project.front) return project;
            if (!first) first = &project;
        }
        if (first) return *first;
    }
    return std::nullopt;
}

AfterQuit afterQuit(DAWKind quit, DAWKind sessionDAW, bool sessionRead, bool quitDAWRunsAgain, bool modelBusy) {
    if (!sessionRead || quit != sessionDAW || quitDAWRunsAgain) return AfterQuit::keep;
    return modelBusy ? AfterQuit::waitForRun : AfterQuit::forget;
}

std::optional<std::string> fromLiveLog(const std::filesystem::path& preferences,
                                       const std::optional<std::string>& liveVersion,
                                       const LiveFolderChooser& choose) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator listing(preferences, error);
    if (error) return std::nullopt;
    std::vector<fs::path> folders;
    for (const auto& entry : listing) {
        std::error_code kindError;
        if (entry.is_directory(kindError)) folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    const auto folder = choose(folders, liveVersion);
    if (!folder) return std::nullopt;

    const auto tail = Files::readTail(*folder / "Log.txt", liveLogTailBytes);
    if (!tail) return std::nullopt;
    const std::string& bytes = *tail;
    // The cut may land inside a character; drop its stray continuation bytes.
    std::size_t skip = 0;
    if (bytes.size() == liveLogTailBytes)
        while (skip < bytes.size() && skip < 3 && (static_cast<unsigned char>(bytes[skip]) & 0xC0) == 0x80) ++skip;
    std::string text;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data() + skip, static_cast<int32_t>(bytes.size() - skip)))
        .toUTF8String(text);
    return text;
}

std::optional<std::vector<std::string>> liveControlSurfaces(std::string_view log) {
    const std::size_t started = log.rfind("info: Started: Live");
    if (started == std::string_view::npos) return std::nullopt;
    static constexpr std::string_view listMarker = "Midi Remote Scripts:";
    const std::size_t list = log.rfind(listMarker);
    if (list == std::string_view::npos || list < started) return std::nullopt;

    std::vector<std::string> surfaces;
    std::size_t position = list + listMarker.size();
    int linesSeen = 0;
    while (linesSeen < 12 && position <= log.size()) {
        const std::size_t newline = log.find('\n', position);
        const std::size_t end = newline == std::string_view::npos ? log.size() : newline;
        const std::string_view line = log.substr(position, end - position);
        if (!trimmedLine(line).empty()) {
            ++linesSeen;
            if (auto name = controlSurfaceName(line)) surfaces.push_back(std::move(*name));
            else if (!surfaces.empty()) break;
        }
        if (newline == std::string_view::npos) break;
        position = newline + 1;
    }
    return surfaces;
}

platform::WallTime modificationDate(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return distantPast;
    const auto since = std::chrono::seconds{info.st_mtim.tv_sec} + std::chrono::nanoseconds{info.st_mtim.tv_nsec};
    return platform::WallTime{std::chrono::duration_cast<platform::WallTime::duration>(since)};
}

}  // namespace OpenProjects

}  // namespace tavrel
