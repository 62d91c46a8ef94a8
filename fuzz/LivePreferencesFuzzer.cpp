// What Live leaves on disk for us to read: the names of the folders in its
// preferences folder with their logs' dates, the version text of its
// application bundle's information list, and the names of the files it
// exported. The first line is a version, each further line a folder name
// (the odd ones get a Log.txt dated by their length); the whole input is
// also the bundle's Info.plist, and the lines the names of exported files
// and tracks.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "FuzzCheck.h"
#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveVersion.h"

namespace {

namespace fs = std::filesystem;
using tavrel::fuzz::check;

// Kept for the whole process (never destroyed), so the exit handler can remove it.
const fs::path& workFolder() {
    static const fs::path* folder = [] {
        std::string pattern = (fs::temp_directory_path() / "live-preferences-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        auto* path = new fs::path(made ? made : "/tmp/live-preferences-fuzz");
        // Each run leaves nothing behind in the temporary folder.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(workFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size() && out.size() < 24) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A name the file system takes: one component, not too long.
std::string folderName(std::string name) {
    std::erase(name, '/');
    std::erase(name, '\0');
    if (name.size() > 120) name.resize(120);
    if (name == "." || name == "..") name.clear();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    const std::string_view input = fuzz::text(data, size);
    const auto parts = lines(input);

    const auto version = LiveVersion::firstWord(parts.front());
    if (version) {
        check(!version->empty() && version->find(' ') == std::string::npos);
        if (const auto problem = LiveVersion::exportProblem(version)) check(LiveVersion::major(*version) < 12);
    }
    (void)LiveVersion::isSettingsTitle(parts.front());

    const fs::path root = workFolder();
    std::error_code ignored;
    fs::remove_all(root / "prefs", ignored);
    std::vector<fs::path> folders;
    std::set<std::string> made;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string name = folderName(parts[i]);
        if (name.empty() || !made.insert(name).second) continue;
        const fs::path folder = root / "prefs" / name;
        if (!fs::create_directories(folder, ignored)) continue;
        folders.push_back(folder);
        if (i % 2 == 1) {
            std::ofstream(folder / "Log.txt") << name;
            fs::last_write_time(folder / "Log.txt",
                                fs::file_time_type(std::chrono::seconds(1'000'000 + name.size())), ignored);
        }
    }
    for (const auto& wanted : {version, std::optional<std::string>()}) {
        if (const auto chosen = LiveVersion::preferencesFolder(folders, wanted)) {
            check(std::ranges::find(folders, *chosen) != folders.end());
            check(chosen->filename().string().starts_with(LiveVersion::folderPrefix));
        }
    }

    // The bundle's information list.
    const fs::path bundle = root / "Live.app";
    fs::create_directories(bundle / "Contents", ignored);
    std::ofstream(bundle / "Contents/Info.plist", std::ios::binary | std::ios::trunc).write(input.data(),
                                                                                             static_cast<std::streamsize>(input.size()));
    platform::RunningApplication live;
    live.bundlePath = bundle.string();
    if (const auto stated = LiveVersion::shortVersion(live)) (void)LiveVersion::exportProblem(LiveVersion::firstWord(*stated));

    // Exported files and tracks named alike.
    const auto pairs = LiveExport::matchFileNames(parts, parts);
    std::set<std::string> taken;
    for (const auto& [track, file] : pairs) taken.insert(file);
    check(taken.size() <= pairs.size());
    return 0;
}
