#pragma once

#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Projects/FileNamePattern.h"
#include "QVXCore/ProTools/StemNames.h"
#include "QVXCore/ProTools/StemPrepOptions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Tidying an old folder of audio: list its audio files, propose a role, a
// subfolder and a new name for each, and copy them into a new folder beside
// it. The user's files are only ever read.
namespace tavrel::FolderTidy {

// One audio file of the folder being tidied.
struct File {
    std::filesystem::path url;  // as found, not resolved
    // Folder relative to the tidied folder, "/" between names, none at the
    // ends; empty directly in the tidied folder.
    std::string subfolder;
    TrackRole role = TrackRole::unknown;
    std::string proposed;  // new name, no folder, no extension
    bool confident = false;
    std::optional<std::string> because;  // "listening" or "name"; none for an unknown role
    bool include = true;  // whether the copy takes `proposed`

    // Role unknown, not confident, no reason, included; `proposed` defaults
    // to the current name.
    File(std::filesystem::path url, std::string subfolder, std::optional<std::string> proposed = std::nullopt);

    std::string id() const { return url.string(); }
    // The file's name without its extension.
    std::string currentName() const;
    bool renames() const { return proposed != currentName(); }

    bool operator==(const File&) const = default;
};

// What one tidy copy did.
struct Result {
    std::filesystem::path folder;  // the new folder; the tidied one when none could be made
    std::int64_t copied = 0;
    std::vector<std::string> failed;  // one finished sentence per problem, in order

    bool operator==(const Result&) const = default;
};

// Lower-case extensions of the files a scan lists.
inline constexpr std::array<std::string_view, 9> audioExtensions{
    "wav", "wave", "aif", "aiff", "caf", "mp3", "m4a", "flac", "aac"};
// DAW housekeeping folders a scan does not enter (whole names, exact).
inline constexpr std::array<std::string_view, 8> skippedFolders{
    "Ableton Project Info", "Session File Backups", "Fade Files", "Clip Groups",
    "Video Files",          "Rendered Files",       "WaveCache",  "Backup"};
// Folders with these lower-case extensions are documents (project bundles,
// plug-ins, applications): a scan never looks inside them.
inline constexpr std::array<std::string_view, 12> packageExtensions{
    "logicx", "band", "app", "bundle", "component", "vst", "vst3", "aaxplugin", "framework", "plugin",
    "rtfd", "logic"};
// Folders at this depth below the tidied folder (its children are at 1) are not entered.
inline constexpr int maxDepth = 6;
// A scan stops when it holds this many files.
inline constexpr std::size_t maxFiles = 5000;
// Take and export endings that cleanName removes, caseless.
inline constexpr std::string_view takeSuffixPattern = R"((_bip(\.\d+)?|#\d+|_\d{1,3}|\.\d{1,3})$)";

// Listening results keyed by file path (File::id).
using Listening = std::map<std::string, AudioAnalysis>;

// The audio files below `folder`, files of the folder itself first, then by
// subfolder and name in the file browser's order. Hidden items, packages,
// skipped and " cleanup" folders and folders at maxDepth are not entered.
// A folder that cannot be read gives an empty list.
std::vector<File> scan(const std::filesystem::path& folder);

// One entry per given file, in the given order, with its subfolder below
// `folder`. Nothing is filtered or sorted.
std::vector<File> files(const std::vector<std::filesystem::path>& urls, const std::filesystem::path& folder);

// The folder of `file` relative to `folder`, both resolved; empty when the
// file is not below the folder.
std::string subfolderOf(const std::filesystem::path& file, const std::filesystem::path& folder);

// Roles and names from the naming profile's suggestion engine, proposed
// per subfolder; with a pattern, each subfolder is numbered from 1 in role
// order. Repeated names within a subfolder get " 2", " 3"... Same order.
std::vector<File> propose(std::vector<File> entries, const NamingProfile& profile,
                          const std::optional<FileNamePattern>& pattern,
                          const std::optional<std::string>& projectName, const Listening& listening);

// What the stem-preparation classifier decided for one file: the fields the
// tidy reads.
struct ClassifiedStem {
    std::filesystem::path file;
    std::string name;
    TrackRole role = TrackRole::unknown;

    bool operator==(const ClassifiedStem&) const = default;
};

// The listening results keyed by file, as the stem-preparation classifier
// takes them; the first entry wins when two share a file.
std::map<std::filesystem::path, AudioAnalysis> listeningByFile(const std::vector<File>& entries,
                                                               const Listening& listening);

// Entries proposed from the classifier's stems, in the stems' order. With a
// pattern the stem at position g is named with the number g, except that a
// file the user typed a name for keeps it (its number is used up all the
// same). Stems matching no entry are dropped; no duplicate numbering.
std::vector<File> proposeFromStems(const std::vector<File>& entries, std::vector<ClassifiedStem> stems,
                                   const std::optional<FileNamePattern>& pattern,
                                   const std::optional<std::string>& projectName, const Listening& listening,
                                   const std::map<std::filesystem::path, std::string>& typedNames);

// Entries proposed by the stem-preparation classifier (StemPrep::items),
// in its order; see proposeFromStems.
std::vector<File> proposeStems(const std::vector<File>& entries, const NamingProfile& profile,
                               const StemPrep::Options& options, const std::optional<FileNamePattern>& pattern,
                               const std::optional<std::string>& projectName, const Listening& listening,
                               const StemPrep::FolderChoices& groupChoices,
                               const std::optional<std::vector<std::filesystem::path>>& order,
                               const StemPrep::TypedNames& typedNames,
                               const std::vector<std::string>& templateFolders);

// The name without take and export endings ("Vox_bip.2_3" is "Vox"); a name
// that is nothing but such an ending stays as it is.
std::string cleanName(std::string_view name);

// Repeated proposed names (caseless) numbered in list order: "Kick",
// "kick 2", "KICK 3". The first of each name is never changed.
std::vector<File> numberDuplicates(std::vector<File> entries);

// Copies every entry into a new folder beside `folder` (Cleanup::outputFolder),
// into its subfolder, under its proposed name (its current name when not
// included), keeping the file's extension. Never overwrites, never writes
// outside the new folder, never raises: every problem is a sentence in
// `failed`.
Result apply(const std::vector<File>& entries, const std::filesystem::path& folder);

}  // namespace tavrel::FolderTidy
