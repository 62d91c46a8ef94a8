#include "QVXCore/ProTools/StemPrepFolders.h"

#include "QVXCore/Projects/FolderTidy.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <system_error>

namespace tavrel::StemPrep {

namespace fs = std::filesystem;

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

struct Entry {
    fs::path path;
    std::string name;
    std::optional<bool> isDirectory;  // none when the flags cannot be read
    bool isPackage = false;
};

// Reads the listing with each entry's flags up front. A link is judged by
// itself, not by what it points to: a link to a folder is never walked
// (no loops), a link to a file counts as that file.
std::optional<std::vector<Entry>> listFolder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator items(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return std::nullopt;
    std::vector<Entry> entries;
    for (const fs::directory_iterator end; items != end; items.increment(error)) {
        if (error) break;
        const fs::directory_entry& item = *items;
        Entry entry{item.path(), item.path().filename().string(), std::nullopt, false};
        if (entry.name.starts_with('.')) continue;
        std::error_code statusError;
        const fs::file_status own = item.symlink_status(statusError);
        if (!statusError) {
            if (fs::is_symlink(own)) {
                std::error_code targetError;
                const fs::file_status target = item.status(targetError);
                if (!targetError && fs::is_directory(target)) continue;
                entry.isDirectory = false;
            } else {
                entry.isDirectory = fs::is_directory(own);
                entry.isPackage = *entry.isDirectory && contains(FolderTidy::packageExtensions, lowerExtension(entry.path));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool hasSideFolders(const std::vector<Entry>& entries) {
    bool tracks = false, side = false;
    for (const Entry& entry : entries) {
        tracks = tracks || entry.name == "Tracks";
        side = side || entry.name == "Buses" || entry.name == "Folders";
    }
    return tracks && side;
}

bool skipsFolder(const Entry& entry, int depth, int depthLimit, bool sideFolders) {
    if (entry.isPackage || depth >= depthLimit) return true;
    const std::string lower = Text::lowercased(entry.name);
    if (contains(skippedFolderNames, lower)) return true;
    if (entry.name.starts_with('_') || entry.name.ends_with(" cleanup")) return true;
    return sideFolders && (entry.name == "Buses" || entry.name == "Folders");
}

std::optional<int> decimalInteger(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isTempo(int value) { return value > 49 && value < 221; }

}  // namespace

void collectAudioFiles(const fs::path& folder, int depth, int depthLimit, std::vector<fs::path>& files) {
    const auto entries = listFolder(folder);
    if (!entries) return;
    const bool sideFolders = hasSideFolders(*entries);
    for (const Entry& entry : *entries) {
        if (entry.name.starts_with("._")) continue;
        if (entry.isDirectory.value_or(false)) {
            if (!skipsFolder(entry, depth, depthLimit, sideFolders))
                collectAudioFiles(entry.path, depth + 1, depthLimit, files);
            continue;
        }
        if (contains(audioExtensions, lowerExtension(entry.path))) files.push_back(entry.path);
    }
}

std::vector<fs::path> audioFiles(const fs::path& folder, int depthLimit) {
    std::vector<fs::path> files;
    collectAudioFiles(folder, 0, depthLimit, files);
    std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return Text::compareForBrowser(a.string(), b.string()) < 0;
    });
    return files;
}

std::optional<int> tempoFromNames(const std::vector<std::string>& names) {
    static const Text::Regex withBpm(R"((?i)(?:^|[^0-9])(\d{2,3})\s?bpm)");
    static const Text::Regex trailing(R"([_\- ](\d{2,3})$)");

    struct Vote {
        int tempo;
        bool firm;  // said with bpm, or by a name that says bpm
    };
    std::vector<std::optional<Vote>> votes;
    votes.reserve(names.size());
    for (const std::string& name : names) {
        std::optional<Vote> vote;
        for (const Text::Regex* pattern : {&withBpm, &trailing}) {
            const auto match = pattern->search(name);
            if (!match || match->groups.size() < 2 || !match->groups[1] || match->groups[1]->empty()) continue;
            const auto value = decimalInteger(*match->groups[1]);
            if (!value || !isTempo(*value)) continue;
            const bool saysBpm = pattern == &withBpm || Text::lowercased(name).find("bpm") != std::string::npos;
            vote = Vote{*value, saysBpm};
            break;
        }
        votes.push_back(vote);
    }

    std::map<int, int> table;  // tempo -> votes
    for (std::size_t i = 0; i < votes.size(); ++i) {
        if (!votes[i]) continue;
        bool counts = votes[i]->firm;
        for (std::size_t j = 0; !counts && j < votes.size(); ++j)
            counts = j != i && votes[j] && votes[j]->tempo == votes[i]->tempo;
        if (counts) ++table[votes[i]->tempo];
    }
    std::optional<int> best;
    int bestVotes = 0;
    for (const auto& [tempo, count] : table) {  // ascending, so ties keep the smaller tempo
        if (count > bestVotes) {
            best = tempo;
            bestVotes = count;
        }
    }
    return best;
}

}  // namespace tavrel::StemPrep
