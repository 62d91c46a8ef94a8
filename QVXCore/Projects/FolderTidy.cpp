#include "QVXCore/Projects/FolderTidy.h"

#include "QVXCore/Naming/SuggestionEngine.h"
#include "QVXCore/Naming/TrackInput.h"
#include "QVXCore/ProTools/StemPrepItems.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tavrel::FolderTidy {

namespace {

namespace fs = std::filesystem;

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

// Standard ("." and ".." resolved) with symbolic links resolved as far as
// the path exists; no trailing separator.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) canonical = absolute.lexically_normal();
    if (!canonical.has_filename() && canonical.has_parent_path() && canonical != canonical.root_path()) {
        canonical = canonical.parent_path();
    }
    return canonical;
}

// Compared by whole components, so "Song 2" is not taken to lie below "Song".
std::string relativeFolder(const fs::path& parent, const fs::path& root) {
    auto rootPart = root.begin();
    auto parentPart = parent.begin();
    for (; rootPart != root.end(); ++rootPart, ++parentPart) {
        if (parentPart == parent.end() || *parentPart != *rootPart) return {};
    }
    std::string out;
    for (; parentPart != parent.end(); ++parentPart) {
        const std::string part = parentPart->string();
        if (part.empty() || part == "/") continue;
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

std::string subfolderBelowRoot(const fs::path& file, const fs::path& resolvedRoot) {
    return relativeFolder(resolved(file).parent_path(), resolvedRoot);
}

struct Walk {
    fs::path root;  // resolved
    std::vector<File> found;
};

void walk(const fs::path& directory, int depth, Walk& state) {
    std::error_code error;
    fs::directory_iterator items(directory, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    for (const fs::directory_iterator end; items != end; items.increment(error)) {
        if (error) return;
        if (state.found.size() >= maxFiles) return;
        const fs::directory_entry& item = *items;
        const std::string name = item.path().filename().string();
        if (name.starts_with('.')) continue;

        // The item's own flag: links are not followed into other folders.
        std::error_code statusError;
        const fs::file_status status = item.symlink_status(statusError);
        const bool isDirectory = !statusError && fs::is_directory(status);
        if (isDirectory) {
            if (depth >= maxDepth || name.ends_with(" cleanup") || contains(skippedFolders, name) ||
                contains(packageExtensions, lowerExtension(item.path()))) {
                continue;
            }
            walk(item.path(), depth + 1, state);
            if (state.found.size() >= maxFiles) return;
            continue;
        }
        if (!contains(audioExtensions, lowerExtension(item.path()))) continue;
        state.found.emplace_back(item.path(), subfolderBelowRoot(item.path(), state.root));
    }
}

bool browserOrder(const File& a, const File& b) {
    if (a.subfolder.empty() != b.subfolder.empty()) return a.subfolder.empty();
    if (const int bySubfolder = Text::compareForBrowser(a.subfolder, b.subfolder); bySubfolder != 0) {
        return bySubfolder < 0;
    }
    return Text::compareForBrowser(a.url.filename().string(), b.url.filename().string()) < 0;
}

std::optional<std::string> reason(TrackRole role, const File& entry, const Listening& listening) {
    if (role == TrackRole::unknown) return std::nullopt;
    auto heard = listening.find(entry.id());
    if (heard != listening.end() && heard->second.role == role) return "listening";
    return "name";
}

// Steps for one subfolder: suggestions, then pattern numbers in role order,
// then repeats numbered.
void proposeGroup(std::vector<File>& group, const SuggestionEngine& engine,
                  const std::optional<FileNamePattern>& pattern, const std::optional<std::string>& projectName,
                  const Listening& listening) {
    std::vector<TrackInput> tracks;
    SuggestionEngine::AudioTable audio;
    for (std::size_t i = 0; i < group.size(); ++i) {
        TrackInput track;
        track.trackNumber = static_cast<std::int64_t>(i) + 1;
        track.currentName = cleanName(group[i].currentName());
        tracks.push_back(std::move(track));
        if (auto heard = listening.find(group[i].id()); heard != listening.end()) {
            audio.emplace(static_cast<std::int64_t>(i) + 1, heard->second);
        }
    }
    const std::vector<Suggestion> suggestions = engine.suggest(tracks, audio, {});

    for (std::size_t i = 0; i < group.size(); ++i) {
        File& entry = group[i];
        if (i >= suggestions.size()) {
            entry.proposed = tracks[i].currentName;
            continue;
        }
        const Suggestion& suggestion = suggestions[i];
        entry.role = suggestion.role;
        entry.confident = !suggestion.needsReview && suggestion.role != TrackRole::unknown;
        entry.because = reason(suggestion.role, entry, listening);
        entry.proposed = suggestion.suggestedName.empty() ? tracks[i].currentName : suggestion.suggestedName;
    }

    if (pattern) {
        std::vector<std::size_t> ranked(group.size());
        for (std::size_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&](std::size_t a, std::size_t b) { return group[a].role.index() < group[b].role.index(); });
        for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
            File& entry = group[ranked[rank]];
            entry.proposed = pattern->fileName(entry.proposed, projectName, static_cast<std::int64_t>(rank) + 1);
        }
    }
    group = numberDuplicates(std::move(group));
}

}  // namespace

File::File(fs::path url_, std::string subfolder_, std::optional<std::string> proposed_)
    : url(std::move(url_)), subfolder(std::move(subfolder_)) {
    proposed = proposed_ ? std::move(*proposed_) : currentName();
}

std::string File::currentName() const { return url.stem().string(); }

std::string subfolderOf(const fs::path& file, const fs::path& folder) {
    return subfolderBelowRoot(file, resolved(folder));
}

std::vector<File> scan(const fs::path& folder) {
    Walk state{resolved(folder), {}};
    walk(folder, 1, state);
    std::stable_sort(state.found.begin(), state.found.end(), browserOrder);
    return std::move(state.found);
}

std::vector<File> files(const std::vector<fs::path>& urls, const fs::path& folder) {
    const fs::path root = resolved(folder);
    std::vector<File> entries;
    entries.reserve(urls.size());
    for (const fs::path& url : urls) entries.emplace_back(url, subfolderBelowRoot(url, root));
    return entries;
}

std::string cleanName(std::string_view name) {
    static const Text::Regex takeSuffix(takeSuffixPattern, true);
    std::string cleaned = Text::trimmed(name, Text::Trim::blanks);
    while (true) {
        auto match = takeSuffix.search(cleaned);
        if (!match || match->begin == 0) break;
        cleaned.erase(match->begin);
    }
    return Text::trimmed(cleaned, Text::Trim::blanks);
}

std::vector<File> numberDuplicates(std::vector<File> entries) {
    std::map<std::string, std::int64_t> counts;
    for (File& entry : entries) {
        const std::int64_t count = ++counts[Text::lowercased(entry.proposed)];
        if (count >= 2) entry.proposed += " " + std::to_string(count);
    }
    return entries;
}

std::vector<File> propose(std::vector<File> entries, const NamingProfile& profile,
                          const std::optional<FileNamePattern>& pattern,
                          const std::optional<std::string>& projectName, const Listening& listening) {
    std::map<std::string, std::vector<std::size_t>> groups;  // subfolder -> positions, in list order
    for (std::size_t i = 0; i < entries.size(); ++i) groups[entries[i].subfolder].push_back(i);

    const SuggestionEngine engine(profile);
    for (const auto& [subfolder, positions] : groups) {
        std::vector<File> group;
        group.reserve(positions.size());
        for (std::size_t position : positions) group.push_back(entries[position]);
        proposeGroup(group, engine, pattern, projectName, listening);
        for (std::size_t k = 0; k < positions.size(); ++k) {
            // Only the proposal's fields change; subfolder and include stay the user's.
            File& entry = entries[positions[k]];
            entry.role = group[k].role;
            entry.confident = group[k].confident;
            entry.because = std::move(group[k].because);
            entry.proposed = std::move(group[k].proposed);
        }
    }
    return entries;
}

std::map<fs::path, AudioAnalysis> listeningByFile(const std::vector<File>& entries, const Listening& listening) {
    std::map<fs::path, AudioAnalysis> byFile;
    for (const File& entry : entries) {
        if (auto heard = listening.find(entry.id()); heard != listening.end()) byFile.emplace(entry.url, heard->second);
    }
    return byFile;
}

std::vector<File> proposeFromStems(const std::vector<File>& entries, std::vector<ClassifiedStem> stems,
                                   const std::optional<FileNamePattern>& pattern,
                                   const std::optional<std::string>& projectName, const Listening& listening,
                                   const std::map<fs::path, std::string>& typedNames) {
    if (pattern) {
        for (std::size_t g = 0; g < stems.size(); ++g) {
            if (typedNames.contains(stems[g].file)) continue;
            stems[g].name = pattern->fileName(stems[g].name, projectName, static_cast<std::int64_t>(g) + 1);
        }
    }
    std::vector<File> proposed;
    proposed.reserve(stems.size());
    for (ClassifiedStem& stem : stems) {
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const File& e) { return e.url == stem.file; });
        if (entry == entries.end()) continue;
        File file = *entry;
        file.role = stem.role;
        file.proposed = std::move(stem.name);
        file.confident = stem.role != TrackRole::unknown;
        file.because = reason(stem.role, file, listening);
        proposed.push_back(std::move(file));
    }
    return proposed;
}

}  // namespace tavrel::FolderTidy

namespace tavrel::FolderTidy {

std::vector<File> proposeStems(const std::vector<File>& entries, const NamingProfile& profile,
                               const StemPrep::Options& options, const std::optional<FileNamePattern>& pattern,
                               const std::optional<std::string>& projectName, const Listening& listening,
                               const StemPrep::FolderChoices& groupChoices,
                               const std::optional<std::vector<fs::path>>& order,
                               const StemPrep::TypedNames& typedNames,
                               const std::vector<std::string>& templateFolders) {
    std::vector<fs::path> files;
    files.reserve(entries.size());
    for (const File& entry : entries) files.push_back(entry.url);
    const auto items = StemPrep::items(files, profile, options, groupChoices, listeningByFile(entries, listening),
                                       order, typedNames, templateFolders);
    std::vector<ClassifiedStem> stems;
    stems.reserve(items.size());
    for (const StemPrep::Item& item : items) stems.push_back({item.file, item.name, item.role});
    return proposeFromStems(entries, std::move(stems), pattern, projectName, listening, typedNames);
}

}  // namespace tavrel::FolderTidy
