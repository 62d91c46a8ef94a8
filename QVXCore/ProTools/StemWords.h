#pragma once

#include "QVXCore/Naming/TrackRole.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::StemPrep {

// The automatic groups a received stem can get before any instrument folder.
// Group names are compared exactly, letter case included.
inline constexpr std::string_view printsGroup = "Prints";
inline constexpr std::string_view voxDryGroup = "Vox Dry";
inline constexpr std::string_view voxFXGroup = "Vox FX";
inline constexpr std::string_view needsReviewGroup = "Needs Review";

// Word tables, all lower case. A phrase holds two words and one space.
inline constexpr std::array<std::string_view, 18> printWords{
    "print", "prints", "printed", "rough", "roughs", "roughmix", "ref", "refs", "reference",
    "2trk",  "2track", "2mix",    "mixdown", "master", "mstr", "premaster", "fullmix", "stereomix"};
inline constexpr std::array<std::string_view, 8> printPhrases{
    "rough mix", "full mix", "stereo mix", "2 track", "two track", "mix print", "main mix", "full demo"};
inline constexpr std::array<std::string_view, 13> vocalWords{
    "vox", "vocal", "vocals", "vocl", "vo", "voc", "bgv", "bgvs", "bv", "bvs", "adlib", "adlibs", "lead"};
inline constexpr std::array<std::string_view, 15> vocalEffectWords{
    "delay", "dly", "verb", "reverb", "rvb", "throw", "throws", "echo",
    "fx",    "efx", "chorus", "doubler", "slap", "slapback", "harmonizer"};
// Instrument words that also keep a shared name start from being a prefix.
inline constexpr std::array<std::string_view, 14> extraInstrumentWords{
    "lead", "main", "drum", "kick", "snare", "gtr", "guitar", "keys", "piano", "synth", "pad", "strings", "horns", "fx"};

// Words that name a folder for the role, in order of preference; empty for
// roles without any.
std::span<const std::string_view> roleFolderWords(TrackRole role);
// Words that name a folder for the family, in order; empty for routing and
// unknown.
std::span<const std::string_view> familyFolderWords(TrackRole::Family family);
// Any folder, family, vocal, print or extra instrument word (lower case).
bool isMeaningfulWord(std::string_view word);

// The lower-case runs of letters and numbers of the file's base name (the
// last extension dropped): "01_Kick-In (Sub).WAV" gives 01, kick, in, sub.
std::vector<std::string> words(const std::filesystem::path& file);
// The same cut for any text.
std::vector<std::string> wordsOf(std::string_view text);
// Not empty and made only of number characters (any script).
bool isNumberOnly(std::string_view text);

// The leading words that three or more names share, up to and including
// the separator after them ("My Song_" for My Song_Kick, My Song_Snare, ...).
// Empty with fewer than three names, when a name would keep nothing, or
// when a shared word is meaningful (Drums, Lead, Print...).
std::string commonPrefix(const std::vector<std::string>& names);
// The name without the prefix (caseless) and without the spaces,
// underscores and hyphens then left at its ends; unchanged when it does not
// begin with the prefix.
std::string stripPrefix(std::string_view name, std::string_view prefix);

// A tempo (120bpm, or a whole number from 60 to 220) or a key (Am, C#, Bbmaj).
bool isKeyOrTempoWord(std::string_view word);

// A short name of the tag and the name's own words, without track numbers,
// key and tempo marks and the family's words: "01_top loop_120bpm_Am" with
// DRM gives "DRM Top Loop". The role's title stands in when nothing is left.
std::string familyName(std::string_view name, std::string_view tag, TrackRole role);

// A print of the whole mix (rough, ref, master, "full mix"...).
bool isPrint(const std::filesystem::path& file);

// The automatic group of each file that gets one: Prints, Vox Dry (a dry
// vocal with a wet twin), Vox FX (a vocal effect) or Needs Review (unknown
// role). A file missing from `roles` counts as unknown; a file listed twice
// is judged once.
std::map<std::filesystem::path, std::string> groups(const std::vector<std::filesystem::path>& files,
                                                    const std::map<std::filesystem::path, TrackRole>& roles);

// The standard group of a role; none for bus, folder and unknown.
std::optional<std::string_view> groupName(TrackRole role);
// The role of a standard group name, exact text only ("Drums" but not "drums").
std::optional<TrackRole> folderRole(std::string_view folderName);

}  // namespace tavrel::StemPrep
