#include "QVXCore/LiveExport/LiveVersion.h"

#include <charconv>

#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::LiveVersion {

namespace fs = std::filesystem;

fs::path preferencesRoot() { return Places::inHome("Library/Preferences/Ableton"); }

std::optional<std::string> shortVersion(const platform::RunningApplication& application) {
    if (application.version && !application.version->empty()) return application.version;
    if (!application.bundlePath) return std::nullopt;
    return DAWNamesStore::appVersion(fs::path(*application.bundlePath));
}

std::optional<std::string> ofProcess(std::int32_t pid) {
    for (const auto& application : platform::workspace().runningApplications()) {
        if (application.pid != pid) continue;
        const auto version = shortVersion(application);
        return version ? firstWord(*version) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> firstWord(std::string_view text) {
    const std::string trimmed = Text::trimmed(text, Text::Trim::whiteSpace);
    std::string word = trimmed.substr(0, trimmed.find(' '));
    if (word.empty()) return std::nullopt;
    return word;
}

std::optional<std::int64_t> major(std::string_view text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
    if (error != std::errc() || end != text.data() + digits) return std::nullopt;
    return value;
}

std::optional<std::string> exportProblem(const std::optional<std::string>& version) {
    if (!version) return std::nullopt;
    const auto number = major(*version);
    if (!number || *number >= minimumForExport) return std::nullopt;
    return "Auto export needs Live 12 \u2014 this is Live " + std::to_string(*number) + ".";
}

bool isSettingsTitle(std::string_view title) {
    for (const auto word : settingsTitles)
        if (title.starts_with(word)) return true;
    return false;
}

std::optional<fs::path> folderNamed(const std::vector<fs::path>& folders, std::string_view version) {
    const std::string wanted = std::string(folderPrefix) + std::string(version);
    for (const auto& folder : folders)
        if (folder.filename() == wanted) return folder;
    return std::nullopt;
}

std::optional<fs::path> newestByLog(const std::vector<fs::path>& folders) {
    std::optional<fs::path> best;
    platform::WallTime bestDate = OpenProjects::distantPast;
    for (const auto& folder : folders) {
        const auto date = OpenProjects::modificationDate(folder / logName);
        if (!best || date > bestDate) {
            best = folder;
            bestDate = date;
        }
    }
    return best;
}

std::optional<fs::path> preferencesFolder(const std::vector<fs::path>& folders,
                                          const std::optional<std::string>& version) {
    std::vector<fs::path> live;
    for (const auto& folder : folders)
        if (folder.filename().string().starts_with(folderPrefix)) live.push_back(folder);
    if (!version) return newestByLog(live);
    if (auto exact = folderNamed(live, *version)) return exact;
    const auto wanted = major(*version);
    if (!wanted) return newestByLog(live);
    std::vector<fs::path> same;
    for (const auto& folder : live) {
        const std::string name = folder.filename().string();
        if (major(std::string_view(name).substr(folderPrefix.size())) == wanted) same.push_back(folder);
    }
    return newestByLog(same.empty() ? live : same);
}

}  // namespace tavrel::LiveVersion
