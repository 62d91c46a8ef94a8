#include "QVXCore/ProTools/StemPrepItems.h"

#include "QVXCore/ProTools/StemGroups.h"
#include "QVXCore/ProTools/StemWords.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

namespace tavrel::StemPrep {

namespace fs = std::filesystem;

Joined joinPairs(const std::vector<fs::path>& files, const Options& options) {
    if (!options.joinPairs) return {files, {}};
    std::map<fs::path, int> channelCounts;
    for (const fs::path& file : files)
        if (const auto header = StemChannels::header(file)) channelCounts[file] = header->channels;
    auto pairs = StemChannels::pairs(files, channelCounts);
    auto joined = StemChannels::afterJoining(files, pairs);
    return {std::move(joined), std::move(pairs)};
}

double orderKey(TrackRole role, const std::optional<std::string>& group) {
    if (group) {
        if (*group == voxFXGroup) return 3.3;
        if (*group == voxDryGroup) return 3.6;
        if (*group == printsGroup) return 4.5;
        if (*group == needsReviewGroup) return 8;
    }
    switch (role.family()) {
    case TrackRole::Family::drums: return 0;
    case TrackRole::Family::bass: return 1;
    case TrackRole::Family::instrument: return 2;
    case TrackRole::Family::vocals: return 3;
    case TrackRole::Family::fx: return 4;
    case TrackRole::Family::unknown: return 5;
    case TrackRole::Family::routing: return 6;
    }
    return 5;
}

std::vector<Item> buildItems(const std::vector<fs::path>& files, const Names& names,
                             const std::vector<std::string>& folders, const std::set<std::string>& takenNames,
                             bool rename, const Groups& groups, const std::optional<std::vector<fs::path>>& order) {
    std::set<std::string> taken;
    for (const std::string& name : takenNames) taken.insert(Text::lowercased(name));
    std::set<std::string> used = taken;

    std::map<fs::path, std::size_t> ordered;
    if (order)
        for (std::size_t i = 0; i < order->size(); ++i) ordered.try_emplace((*order)[i], i);

    const auto roleOf = [&](const fs::path& file) {
        const auto found = names.find(file);
        return found == names.end() ? TrackRole(TrackRole::unknown) : found->second.role;
    };
    const auto groupOf = [&](const fs::path& file) -> std::optional<std::string> {
        const auto found = groups.find(file);
        if (found == groups.end()) return std::nullopt;
        return found->second;
    };

    struct Key {
        std::size_t position;
        double family;
        std::size_t index;
        auto operator<=>(const Key&) const = default;
    };
    std::vector<Key> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto found = ordered.find(files[i]);
        const std::size_t position = found == ordered.end() ? std::numeric_limits<std::size_t>::max() : found->second;
        keys.push_back({position, orderKey(roleOf(files[i]), groupOf(files[i])), i});
    }
    std::sort(keys.begin(), keys.end());

    std::vector<std::string> selectable;
    for (const std::string& folder : folders) {
        const std::string lower = Text::lowercased(folder);
        const bool automatic = std::any_of(ungroupedGroups.begin(), ungroupedGroups.end(),
                                           [&](std::string_view group) { return Text::lowercased(group) == lower; });
        if (!automatic) selectable.push_back(folder);
    }

    std::vector<Item> items;
    items.reserve(files.size());
    for (const Key& key : keys) {
        const fs::path& file = files[key.index];
        Item item;
        item.file = file;
        item.role = roleOf(file);

        const auto named = names.find(file);
        if (rename && named != names.end() && !Text::trimmed(named->second.name, Text::Trim::spacesAndTabs).empty())
            item.name = named->second.name;
        else
            item.name = file.filename().stem().string();
        if (taken.contains(Text::lowercased(item.name))) item.name += " Stem";
        if (used.contains(Text::lowercased(item.name))) {
            for (int number = 2;; ++number) {
                std::string numbered = item.name + ' ' + std::to_string(number);
                if (!used.contains(Text::lowercased(numbered))) {
                    item.name = std::move(numbered);
                    break;
                }
            }
        }
        used.insert(Text::lowercased(item.name));

        if (const auto group = groupOf(file); group && !folders.empty()) {
            const std::string lower = Text::lowercased(*group);
            const auto folder = std::find_if(folders.begin(), folders.end(),
                                             [&](const std::string& f) { return Text::lowercased(f) == lower; });
            if (folder != folders.end()) item.folder = *folder;
        }
        if (!item.folder) item.folder = folderForFile(item.role, file, selectable);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<Item> items(const std::vector<fs::path>& files, const NamingProfile& profile, const Options& options,
                        const FolderChoices& folderChoices, const Heard& heard,
                        const std::optional<std::vector<fs::path>>& order, const TypedNames& typedNames,
                        const std::vector<std::string>& templateFolders) {
    const std::vector<fs::path> joined = joinPairs(files, options).files;
    const NamesAndGroups named = namesAndGroups(joined, profile, folderChoices, heard);

    std::vector<std::string> folders;
    if (options.makeGroups) {
        std::vector<TrackRole> roles;
        for (const fs::path& file : joined) {
            if (named.groups.contains(file)) continue;
            const auto found = named.names.find(file);
            roles.push_back(found == named.names.end() ? TrackRole(TrackRole::unknown) : found->second.role);
        }
        std::vector<std::string> extras;
        for (const auto& [file, group] : named.groups)
            if (std::find(extras.begin(), extras.end(), group) == extras.end()) extras.push_back(group);
        folders = groupsToMake(roles, templateFolders, extras);
    }
    folders.insert(folders.end(), templateFolders.begin(), templateFolders.end());

    auto planned = applyNames(buildItems(joined, named.names, folders, {}, options.rename, named.groups, order),
                              typedNames);

    const auto doubtful = unsureFiles(joined, profile, heard);
    for (Item& item : planned) {
        const auto typed = typedNames.find(item.file);
        const bool typedName =
            typed != typedNames.end() && !Text::trimmed(typed->second, Text::Trim::spacesAndTabs).empty();
        item.unsure = item.role != TrackRole::unknown && doubtful.contains(item.file) &&
                      !folderChoices.contains(item.file) && !typedName && !named.groups.contains(item.file);
    }
    return planned;
}

}  // namespace tavrel::StemPrep
