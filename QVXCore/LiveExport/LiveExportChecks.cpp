#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/LiveExport/LiveVersion.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

namespace tavrel {

namespace fs = std::filesystem;

namespace {

std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::string safeName(std::string name) {
    std::ranges::replace(name, '/', '_');
    std::ranges::replace(name, ':', '_');
    return name;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    return a.lexically_normal() == b.lexically_normal();
}

// Whether anything, a dangling link included, has the name.
bool taken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

const std::set<std::string>& LiveExportEnvironment::audioExtensions() {
    static const std::set<std::string> extensions{"wav", "aif", "aiff", "flac", "mp3"};
    return extensions;
}

std::vector<LiveExportEnvironment::Measured> LiveExportEnvironment::offLengthFiles(const std::vector<Measured>& files,
                                                                                   double songSeconds,
                                                                                   double tolerance) {
    std::vector<Measured> off;
    // Lengths come from frame counts: a file exactly at the tolerance must
    // not be tipped over it by the last bit of a subtraction.
    const double slack = 1e-9 * std::max(1.0, std::abs(songSeconds));
    for (const auto& file : files)
        if (std::abs(file.seconds - songSeconds) > tolerance + slack) off.push_back(file);
    return off;
}

StemCheck LiveExportEnvironment::lengthCheck(std::string_view leading, const std::vector<Measured>& files,
                                             double songSeconds) {
    const double tolerance = std::max(0.1, 0.005 * songSeconds);
    const auto off = offLengthFiles(files, songSeconds, tolerance);
    const bool passed = !files.empty() && off.empty();
    std::string detail;
    if (!off.empty()) {
        std::vector<std::string> named;
        for (std::size_t i = 0; i < off.size() && i < 4; ++i)
            named.push_back(fmt::format("{} is {:.2f} s", off[i].name, off[i].seconds));
        detail = fmt::format("{}, but {} \u2014 a time selection in Live's arrangement, or a tempo change, would do this",
                             leading, fmt::join(named, ", "));
    } else {
        detail = fmt::format("{}; {} file(s) within {:.2f} s", leading, files.size(), tolerance);
    }
    return StemCheck(std::string(lengthCheckName), passed, std::move(detail), false);
}

LiveExportEnvironment::Named LiveExportEnvironment::matchFiles(const std::vector<fs::path>& written,
                                                               const fs::path& folder,
                                                               const std::vector<std::string>& allNames,
                                                               const std::vector<std::string>& chosen,
                                                               std::string_view sideName) {
    std::vector<std::string> bases;
    for (const auto& file : written) bases.push_back(file.stem().string());
    const auto pairs = LiveExport::matchFileNames(bases, allNames);

    Named named;
    std::vector<bool> handled(written.size(), false);
    for (const auto& track : chosen) {
        const auto pair = pairs.find(track);
        const auto at = pair == pairs.end() ? bases.end() : std::ranges::find(bases, pair->second);
        if (at == bases.end()) {
            named.lines.push_back("no file from Live for " + inQuotes(track));
            continue;
        }
        const auto i = static_cast<std::size_t>(at - bases.begin());
        const fs::path& file = written[i];
        const fs::path target = folder / (safeName(track) + file.extension().string());
        if (sameFile(file, target)) {
            named.delivered.emplace(track, target);
            handled[i] = true;
            continue;
        }
        // One step that never replaces: a file that took the name meanwhile stays.
        if (Files::moveNoReplace(file, target)) {
            named.delivered.emplace(track, target);
            handled[i] = true;
        } else if (taken(target)) {
            named.lines.push_back(inQuotes(track) + ": a file named like it was already there");
        } else {
            named.lines.push_back(inQuotes(track) + ": its file could not be named after it");
        }
    }

    const fs::path side = folder / std::string(sideName);
    std::size_t others = 0, moved = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (handled[i]) continue;
        if (others++ == 0) {
            std::error_code ignored;
            fs::create_directories(side, ignored);
        }
        if (Files::moveNoReplace(written[i], side / written[i].filename())) ++moved;
    }
    if (others > 0)
        named.lines.push_back(fmt::format("{} other file(s) Live wrote \u2014 other tracks, returns, Main \u2014 moved to {}",
                                          moved, inQuotes(sideName)));

    // Folders Live left holding nothing visible go.
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end; entries.increment(error)) {
        std::error_code kindError;
        const bool isFolder = entries->is_directory(kindError);
        if (kindError || !isFolder || entries->path().filename() == side.filename()) continue;
        std::error_code listError;
        bool visible = false;
        for (fs::directory_iterator inside(entries->path(), listError), stop; !listError && inside != stop;
             inside.increment(listError))
            if (!inside->path().filename().string().starts_with('.')) visible = true;
        if (listError || visible) continue;
        std::error_code ignored;
        fs::remove_all(entries->path(), ignored);
    }
    return named;
}

std::vector<fs::path> LiveExportEnvironment::audioFiles(const std::vector<fs::path>& files,
                                                        const std::set<std::string>& extensions) {
    std::vector<fs::path> audio;
    for (const auto& file : files) {
        std::string extension = file.extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        if (extensions.contains(Text::lowercased(extension))) audio.push_back(file);
    }
    return audio;
}

std::optional<std::string> LiveExportEnvironment::liveVersion() {
    for (const auto& application : platform::workspace().runningApplications()) {
        if (application.bundleIdentifier != LiveVersion::bundleIdentifier) continue;
        const auto version = LiveVersion::shortVersion(application);
        if (!version) return std::nullopt;
        return version->substr(0, version->find(' '));
    }
    return std::nullopt;
}

}  // namespace tavrel
