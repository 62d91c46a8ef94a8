#pragma once

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/ProTools/StemPrepItem.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel::StemPrep {

// The standard groups in the order they are made.
inline constexpr std::array<std::string_view, 15> allGroups{
    "Drums",   "Bass",   "Guitars", "Keys", "Synths", "Pads",   "Strings",     "Vocals",
    "BGV",     "Vox FX", "Vox Dry", "FX",   "Prints", "Other",  "Needs Review"};
// The groups the pages offer: allGroups without "Other".
inline constexpr std::array<std::string_view, 14> groupOrder{
    "Drums", "Bass",   "Guitars", "Keys", "Synths", "Pads",   "Strings",
    "Vocals", "BGV",   "Vox FX",  "Vox Dry", "FX",  "Prints", "Needs Review"};
// The automatic groups, never chosen by role.
inline constexpr std::array<std::string_view, 4> ungroupedGroups{"Vox FX", "Vox Dry", "Prints", "Needs Review"};
// Groups whose stems are prints or dry copies rather than parts of the mix.
inline constexpr std::array<std::string_view, 2> printAndDryGroups{"Prints", "Vox Dry"};
// Folder words that take a stem of any role when nothing better matches.
inline constexpr std::array<std::string_view, 6> fallbackFolderWords{"stems", "audio tracks", "audio",
                                                                     "tracks", "other", "misc"};
// Template folders with these lower-case names are not instrument folders.
inline constexpr std::array<std::string_view, 4> genericFolderNames{"stems", "audio tracks", "audio", "tracks"};

// A folder name as " word word ", lower case, so that a word (or a two-word
// phrase) is found only whole: "LEAD-VOX_1" gives " lead vox 1 ".
std::string phraseForm(std::string_view folderName);

// The folder for a role: the role's own words first, then its family's, then
// the fallback words; for each word the first folder that holds it.
std::optional<std::string> folderFor(TrackRole role, const std::vector<std::string>& folders);

// As folderFor, but among folders that would each take the role, the one
// sharing most of the file's telling words (three or more characters, not
// only digits) wins when it wins alone.
std::optional<std::string> folderForFile(TrackRole role, const std::filesystem::path& file,
                                         const std::vector<std::string>& folders);

// The standard groups a session needs, in allGroups order: the group of each
// role that no template folder takes (a generic template folder does not
// count), "Other" for routing and unknown roles without a folder, and the
// standard names among `extraGroups` that the template lacks.
std::vector<std::string> groupsToMake(const std::vector<TrackRole>& roles,
                                      const std::vector<std::string>& templateFolders,
                                      const std::vector<std::string>& extraGroups);

// The group names in the order their first stem comes among the items
// (caseless); names no item uses keep their order at the end.
std::vector<std::string> orderGroups(const std::vector<std::string>& groupNames, const std::vector<Item>& items);

// A file and its folder as a page shows them.
using FolderRow = std::pair<std::filesystem::path, std::optional<std::string>>;

// A folder to offer for the file: the group of the stems on both sides when
// they agree, or a neighbour's group for a stem in "Needs Review".
std::optional<std::string> neighbourFolder(const std::filesystem::path& file, const std::vector<FolderRow>& rows);

}  // namespace tavrel::StemPrep
