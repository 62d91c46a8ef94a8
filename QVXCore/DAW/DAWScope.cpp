#include "QVXCore/DAW/DAWScope.h"

#include <algorithm>

namespace tavrel {

bool DAWScope::contains(DAWKind kind) const {
    return std::find(daws.begin(), daws.end(), kind) != daws.end();
}

std::optional<DAWKind> DAWScope::onlyDAW() const {
    if (daws.size() == 1) return daws.front();
    return std::nullopt;
}

std::string DAWScope::appName() const {
    if (auto only = onlyDAW()) {
        switch (*only) {
            case DAWKind::logic: return "Logic Pro";
            case DAWKind::ableton: return "Ableton Live";
            case DAWKind::proTools: return "Pro Tools";
        }
    }
    return "Logic, Live or Pro Tools";
}

namespace {

// A folder's last component and its parent's, ignoring trailing "/" the way
// a folder URL does.
bool isMusicLogicFolder(const std::filesystem::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::filesystem::path trimmed(text);
    if (trimmed.filename() != "Logic") return false;
    std::string parent = trimmed.parent_path().string();
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    return std::filesystem::path(parent).filename() == "Music";
}

}  // namespace

std::vector<std::filesystem::path> DAWScope::relevantFolders(const std::vector<std::filesystem::path>& folders) const {
    if (contains(DAWKind::logic)) return folders;
    std::vector<std::filesystem::path> kept;
    for (const auto& folder : folders)
        if (!isMusicLogicFolder(folder)) kept.push_back(folder);
    return kept;
}

}  // namespace tavrel
