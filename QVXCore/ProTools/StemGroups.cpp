#include "QVXCore/ProTools/StemGroups.h"

#include "QVXCore/ProTools/StemWords.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace tavrel::StemPrep {

namespace {

template <class Table>
bool contains(const Table& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

// The first folder holding a word, words in order of preference.
template <class WordList>
std::optional<std::string> firstHolding(const WordList& wordList, const std::vector<std::string>& folders,
                                        const std::vector<std::string>& phrases) {
    for (const std::string_view word : wordList) {
        const std::string needle = ' ' + std::string(word) + ' ';
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (phrases[i].find(needle) != std::string::npos) return folders[i];
    }
    return std::nullopt;
}

}  // namespace

std::string phraseForm(std::string_view folderName) {
    std::string phrase = " ";
    for (const std::string& word : wordsOf(folderName)) phrase += word + ' ';
    if (phrase.size() == 1) phrase += ' ';
    return phrase;
}

std::optional<std::string> folderFor(TrackRole role, const std::vector<std::string>& folders) {
    std::vector<std::string> phrases;
    phrases.reserve(folders.size());
    for (const std::string& folder : folders) phrases.push_back(phraseForm(folder));
    if (auto found = firstHolding(roleFolderWords(role), folders, phrases)) return found;
    if (auto found = firstHolding(familyFolderWords(role.family()), folders, phrases)) return found;
    return firstHolding(fallbackFolderWords, folders, phrases);
}

std::optional<std::string> folderForFile(TrackRole role, const std::filesystem::path& file,
                                         const std::vector<std::string>& folders) {
    std::set<std::string> telling;
    for (std::string& word : words(file))
        if (Text::characterCount(word) >= 3 && !isNumberOnly(word)) telling.insert(std::move(word));

    std::optional<std::size_t> best;
    std::size_t bestScore = 0;
    bool tied = false;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!folderFor(role, {folders[i]})) continue;
        const auto own = wordsOf(folders[i]);
        const std::set<std::string> ownWords(own.begin(), own.end());
        const auto score = static_cast<std::size_t>(
            std::count_if(telling.begin(), telling.end(), [&](const std::string& w) { return ownWords.contains(w); }));
        if (!best || score > bestScore) {
            best = i;
            bestScore = score;
            tied = false;
        } else if (score == bestScore) {
            tied = true;
        }
    }
    if (best && bestScore > 0 && !tied) return folders[*best];
    return folderFor(role, folders);
}

std::vector<std::string> groupsToMake(const std::vector<TrackRole>& roles,
                                      const std::vector<std::string>& templateFolders,
                                      const std::vector<std::string>& extraGroups) {
    std::set<std::string> existing;
    for (const std::string& folder : templateFolders) existing.insert(Text::lowercased(folder));

    std::set<std::string, std::less<>> wanted;
    for (const std::string& extra : extraGroups)
        if (!existing.contains(Text::lowercased(extra))) wanted.insert(extra);

    std::set<TrackRole::Case> seen;
    for (const TrackRole role : roles) {
        if (!seen.insert(role).second) continue;
        const auto folder = folderFor(role, templateFolders);
        const auto group = groupName(role);
        if (!group) {
            if (!folder) wanted.insert("Other");
            continue;
        }
        if (!folder || contains(genericFolderNames, Text::lowercased(*folder))) wanted.insert(std::string(*group));
    }

    std::vector<std::string> result;
    for (const std::string_view group : allGroups)
        if (wanted.contains(group)) result.emplace_back(group);
    return result;
}

std::vector<std::string> orderGroups(const std::vector<std::string>& groupNames, const std::vector<Item>& items) {
    std::map<std::string, std::size_t> firstUse;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].folder) firstUse.try_emplace(Text::lowercased(*items[i].folder), i);

    const auto position = [&](const std::string& name) {
        const auto found = firstUse.find(Text::lowercased(name));
        return found == firstUse.end() ? std::numeric_limits<std::size_t>::max() : found->second;
    };
    std::vector<std::string> ordered = groupNames;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const std::string& a, const std::string& b) { return position(a) < position(b); });
    return ordered;
}

std::optional<std::string> neighbourFolder(const std::filesystem::path& file, const std::vector<FolderRow>& rows) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const FolderRow& r) { return r.first == file; });
    if (row == rows.end()) return std::nullopt;
    const std::optional<std::string> none;
    const auto& prev = row == rows.begin() ? none : std::prev(row)->second;
    const auto& next = std::next(row) == rows.end() ? none : std::next(row)->second;
    const auto& own = row->second;

    if (prev && next && *prev == *next && own != prev) return prev;
    if (own == needsReviewGroup) {
        if (prev && *prev != needsReviewGroup) return prev;
        if (next && *next != needsReviewGroup) return next;
    }
    return std::nullopt;
}

}  // namespace tavrel::StemPrep
