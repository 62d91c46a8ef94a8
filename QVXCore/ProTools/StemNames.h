#pragma once

#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/TrackInput.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/ProTools/StemPrepItem.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::StemPrep {

// A stem's track name and role.
struct StemName {
    std::string name;
    TrackRole role = TrackRole::unknown;

    bool operator==(const StemName&) const = default;
};

using Names = std::map<std::filesystem::path, StemName>;
using Groups = std::map<std::filesystem::path, std::string>;  // file -> group or chosen folder
using Heard = std::map<std::filesystem::path, AudioAnalysis>;
using FolderChoices = std::map<std::filesystem::path, std::string>;
using TypedNames = std::map<std::filesystem::path, std::string>;

struct NamesAndGroups {
    Names names;
    Groups groups;

    bool operator==(const NamesAndGroups&) const = default;
};

// What listening found, as far as naming stems cares: role and confidence.
bool sameHearing(const AudioAnalysis& a, const AudioAnalysis& b);
bool sameHearing(const Heard& a, const Heard& b);

// A naming template containing "{FAMILY}" names stems by family tag.
bool usesFamilyNames(const NamingProfile& profile);

// One track input per file, numbered from 1, named by the file's base name
// with the shared prefix removed (see stripPrefix).
std::vector<TrackInput> trackInputs(const std::vector<std::filesystem::path>& files, std::string_view prefix);

// The naming engine's names and roles for the files, treated as the tracks
// of one session. With family naming, a name that the engine left as it was
// or reduced to the family tag and numbers becomes a family name.
Names suggestedNames(const std::vector<std::filesystem::path>& files, const NamingProfile& profile,
                     const Heard& heard);

// Suggested names, the automatic groups, then the user's folder choices (a
// standard folder sets the role, any other becomes the stem's group; choices
// for files not in `files` are ignored) and the names of the two vocal
// groups: a "Vox FX" stem is a lead vocal named by its file; a "Vox Dry"
// stem is named after its wet twin with " Dry".
NamesAndGroups namesAndGroups(const std::vector<std::filesystem::path>& files, const NamingProfile& profile,
                              const FolderChoices& folderChoices, const Heard& heard);

// Files whose known role the engine doubts (confidence below 0.8 or marked
// for review). Unknown roles are never in the set.
std::set<std::filesystem::path> unsureFiles(const std::vector<std::filesystem::path>& files,
                                            const NamingProfile& profile, const Heard& heard);

// The names the user typed, trimmed of spaces and tabs; blank ones change
// nothing.
std::vector<Item> applyNames(std::vector<Item> items, const TypedNames& typedNames);

}  // namespace tavrel::StemPrep
