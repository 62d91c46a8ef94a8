#include "QVXCore/Projects/LibraryFolders.h"

#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace tavrel::LibraryFolders {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The path without its last component; "/" for a folder at the top, and the
// empty text for a bare relative name.
std::string parentPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    const std::string trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/") return trimmed;
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

int componentCount(const std::string& path) {
    int count = 0;
    bool inComponent = false;
    for (char c : path) {
        if (c == '/') {
            inComponent = false;
        } else if (!inComponent) {
            inComponent = true;
            ++count;
        }
    }
    return count;
}

struct Project {
    std::string plainPath;
    std::string standardPath;
    std::string parent;
};

}  // namespace

std::vector<LibraryFolder> scan(const std::vector<ProjectSummary>& projects,
                                const std::vector<std::filesystem::path>& roots) {
    std::vector<Project> prepared;
    prepared.reserve(projects.size());
    // Names compared as text, so that composed and decomposed accents match.
    std::unordered_map<std::string, std::unordered_set<std::string>> namesByParent;
    for (const auto& project : projects) {
        Project entry;
        entry.plainPath = withoutTrailingSlashes(project.url.string());
        entry.standardPath = ProtectedPlaces::standardised(project.url.string());
        entry.parent = parentPath(entry.standardPath);
        namesByParent[entry.parent].insert(Text::nfc(project.name));
        prepared.push_back(std::move(entry));
    }

    std::vector<LibraryFolder> rows;
    std::unordered_set<std::string> seen;
    for (const auto& root : roots) {
        const std::string rootPath = ProtectedPlaces::standardised(root.string());
        const std::string prefix = rootPath.ends_with('/') ? rootPath : rootPath + "/";
        const int rootComponents = componentCount(rootPath);

        std::vector<const Project*> inRoot;
        for (const auto& project : prepared) {
            const bool inside = project.standardPath == rootPath || project.standardPath.starts_with(prefix);
            if (inside && !seen.contains(project.plainPath)) inRoot.push_back(&project);
        }
        for (const auto* project : inRoot) seen.insert(project->plainPath);

        rows.push_back({rootPath, lastComponent(root.string()), 0, static_cast<int>(inRoot.size()), true, false});

        std::map<std::string, int> counts;
        for (const auto* project : inRoot) {
            std::string folder = project->parent;
            while (folder.size() > rootPath.size() && folder.starts_with(prefix)) {
                ++counts[folder];
                std::string up = parentPath(folder);
                if (up.size() >= folder.size()) break;
                folder = std::move(up);
            }
        }

        std::vector<std::pair<std::string, int>> folders(counts.begin(), counts.end());
        std::stable_sort(folders.begin(), folders.end(),
                         [](const auto& a, const auto& b) { return Text::compareForBrowser(a.first, b.first) < 0; });
        for (const auto& [path, count] : folders) {
            std::string name = lastComponent(path);
            if (count == 1) {
                const auto names = namesByParent.find(path);
                if (names != namesByParent.end() && names->second.contains(Text::nfc(name))) continue;
            }
            rows.push_back({path, std::move(name), componentCount(path) - rootComponents, count, false, false});
        }
    }

    std::unordered_set<std::string> marked;
    for (const auto& row : rows) {
        if (row.isLibraryFolder) continue;
        std::string ancestor = parentPath(row.path);
        while (ancestor.size() > 1) {
            marked.insert(ancestor);
            std::string up = parentPath(ancestor);
            if (up.size() >= ancestor.size()) break;
            ancestor = std::move(up);
        }
    }
    for (auto& row : rows) row.hasChildren = marked.contains(row.path);
    return rows;
}

}  // namespace tavrel::LibraryFolders
