#pragma once

#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/ProTools/StemChannels.h"
#include "QVXCore/ProTools/StemNames.h"
#include "QVXCore/ProTools/StemPrepItem.h"
#include "QVXCore/ProTools/StemPrepOptions.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::StemPrep {

struct Joined {
    std::vector<std::filesystem::path> files;  // each pair as its joined file, right sides left out
    std::vector<StemChannels::Pair> pairs;
};

// With joinPairs on, the left/right pairs among the files (by their headers)
// and the file list after joining; otherwise the files untouched. Writes
// nothing.
Joined joinPairs(const std::vector<std::filesystem::path>& files, const Options& options);

// Where a stem sorts among families: drums 0, bass 1, instruments 2, vocals
// 3, Vox FX 3.3, Vox Dry 3.6, fx 4, Prints 4.5, unknown 5, routing 6, Needs
// Review 8.
double orderKey(TrackRole role, const std::optional<std::string>& group);

// One item per file: sorted by `order` (when given), then by family, then as
// given; named by the suggested name (with `rename`) or the file, never
// repeating a taken name or one given earlier (caseless: " Stem", then " 2",
// " 3"...); placed in the folder its group names, else in one its role and
// words fit (automatic groups aside).
std::vector<Item> buildItems(const std::vector<std::filesystem::path>& files, const Names& names,
                             const std::vector<std::string>& folders, const std::set<std::string>& takenNames,
                             bool rename, const Groups& groups,
                             const std::optional<std::vector<std::filesystem::path>>& order);

// The session plan for received stems: pairs joined, names, roles and groups,
// the group folders to make (with makeGroups) ahead of the template's,
// typed names, and the unsure mark on doubtful roles nothing confirmed.
std::vector<Item> items(const std::vector<std::filesystem::path>& files, const NamingProfile& profile,
                        const Options& options, const FolderChoices& folderChoices, const Heard& heard,
                        const std::optional<std::vector<std::filesystem::path>>& order,
                        const TypedNames& typedNames, const std::vector<std::string>& templateFolders);

}  // namespace tavrel::StemPrep
