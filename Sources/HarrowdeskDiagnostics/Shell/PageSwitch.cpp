#include "Sources/HarrowdeskDiagnostics/Shell/PageSwitch.h"

#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <algorithm>
#include <mutex>

namespace tavrel::app {

namespace {
constexpr std::array<std::string_view, 9> groupRaws{"prep",     "session",    "export",  "listen",  "backup",
                                                    "projects", "deliveries", "library", "settings"};

std::mutex signedInMutex;
std::function<bool()>& signedInSource() {
    static std::function<bool()> source;
    return source;
}

bool isProTools() { return Edition::current() == Edition::Case::proTools; }
}  // namespace

std::string_view rawValue(PageGroup group) { return groupRaws[static_cast<std::size_t>(group)]; }

std::optional<PageGroup> pageGroupFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < groupRaws.size(); ++i)
        if (groupRaws[i] == raw) return allPageGroups[i];
    return std::nullopt;
}

namespace PageGroups {

const std::vector<std::string_view>& pages(PageGroup group) {
    static const std::array<std::vector<std::string_view>, 9> table{{
        {"prep"},
        {"session"},
        {"export", "cleanup"},
        {"listen"},
        {"backup"},
        {"library"},
        {"deliveries"},
        {"sounds", "presets", "plugins"},
        {"settings"},
    }};
    return table[static_cast<std::size_t>(group)];
}

std::optional<PageGroup> containing(std::string_view page) {
    for (auto group : allPageGroups) {
        const auto& names = pages(group);
        if (std::find(names.begin(), names.end(), page) != names.end()) return group;
    }
    return std::nullopt;
}

std::string memoryKey(PageGroup group) { return "lastPage." + std::string(rawValue(group)); }

std::vector<std::string_view> availablePages(PageGroup group, const std::function<bool(std::string_view)>& test) {
    std::vector<std::string_view> kept;
    for (auto name : pages(group))
        if (test(name)) kept.push_back(name);
    return kept;
}

std::optional<std::string> openPage(PageGroup group, const std::function<bool(std::string_view)>& test,
                                    const PageMemory& memory) {
    const auto& names = pages(group);
    if (auto last = memory.read(memoryKey(group));
        last && std::find(names.begin(), names.end(), *last) != names.end() && test(*last))
        return last;
    for (auto name : names)
        if (test(name)) return std::string(name);
    return std::nullopt;
}

void remember(std::string_view page, const PageMemory& memory) {
    auto group = containing(page);
    if (!group || pages(*group).size() < 2) return;
    const auto key = memoryKey(*group);
    if (memory.read(key) == std::optional<std::string>(page)) return;
    memory.write(std::string(page), key);
}

}  // namespace PageGroups

namespace PageSwitch {

void setSignedInSource(std::function<bool()> source) {
    std::lock_guard lock(signedInMutex);
    signedInSource() = std::move(source);
}

bool signedIn() {
    std::function<bool()> source;
    {
        std::lock_guard lock(signedInMutex);
        source = signedInSource();
    }
    return source && source();
}

bool screenAvailable(AppScreen screen) {
    if (screen == AppScreen::backup) {
        if (!RunConditions::isRenderRun() && !signedIn()) return false;
        return !isProTools();
    }
    return Edition::current().shows(screen);
}

bool pageAvailable(std::string_view name) {
    auto screen = appScreenFromRawValue(name);
    return screen && screenAvailable(*screen);
}

std::vector<AppScreen> partsFor(PageGroup group) {
    auto names = PageGroups::availablePages(group, pageAvailable);
    if (isProTools()) {
        std::erase(names, std::string_view("cleanup"));
        if (group == PageGroup::prep && screenAvailable(AppScreen::cleanup)) names.push_back("cleanup");
    }
    std::vector<AppScreen> parts;
    for (auto name : names)
        if (auto screen = appScreenFromRawValue(name)) parts.push_back(*screen);
    return parts;
}

std::optional<AppScreen> screenForGroup(PageGroup group) {
    auto name = PageGroups::openPage(group, pageAvailable, settingsMemory());
    std::optional<AppScreen> screen = name ? appScreenFromRawValue(*name) : std::nullopt;
    if (!isProTools()) return screen;
    auto parts = partsFor(group);
    if (screen && std::find(parts.begin(), parts.end(), *screen) != parts.end()) return screen;
    if (parts.empty()) return std::nullopt;
    return parts.front();
}

PageGroup groupForScreen(AppScreen screen) {
    if (isProTools() && screen == AppScreen::cleanup) return PageGroup::prep;
    return PageGroups::containing(rawValue(screen)).value_or(PageGroup::session);
}

std::optional<std::string> readPageMemory(const std::string& key) { return settingText(key); }

void writePageMemory(const std::string& page, const std::string& key) { setSettingValue(key, page); }

PageMemory settingsMemory() { return {readPageMemory, writePageMemory}; }

std::string title(AppScreen screen) {
    switch (screen) {
    case AppScreen::prep: return "prep";
    case AppScreen::listen: return "listen";
    case AppScreen::session: return "session";
    case AppScreen::library: return "folders";
    case AppScreen::export_: return "export";
    case AppScreen::deliveries: return "deliveries";
    case AppScreen::backup: return "backup";
    case AppScreen::cleanup: return isProTools() ? "name files" : "clean up";
    case AppScreen::sounds: return "sounds";
    case AppScreen::presets: return "presets";
    case AppScreen::plugins: return "plug-ins";
    case AppScreen::products: return "products";
    case AppScreen::naming: return "naming";
    case AppScreen::settings: return "settings";
    }
    return {};
}

}  // namespace PageSwitch

}  // namespace tavrel::app
