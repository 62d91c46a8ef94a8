#include "QVXCore/ProTools/StemNames.h"

#include "QVXCore/Naming/SuggestionEngine.h"
#include "QVXCore/ProTools/StemWords.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>

namespace tavrel::StemPrep {

namespace fs = std::filesystem;

namespace {

constexpr double doubtThreshold = 0.8;

std::string baseName(const fs::path& file) { return file.filename().stem().string(); }

std::vector<std::string> withoutDryAndWet(std::vector<std::string> fileWords) {
    std::erase_if(fileWords, [](const std::string& w) { return w == "dry" || w == "wet"; });
    return fileWords;
}

// Changed to nothing but the family tag and numbers ("BASS", "DRM 2").
bool isGenericSuggestion(std::string_view suggested, std::string_view tag) {
    const std::string lowerTag = Text::lowercased(tag);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= suggested.size(); ++i) {
        if (i < suggested.size() && suggested[i] != ' ') continue;
        if (i > start) {
            const std::string_view piece = suggested.substr(start, i - start);
            if (Text::lowercased(piece) != lowerTag && !isNumberOnly(piece)) return false;
        }
        start = i + 1;
    }
    return true;
}

std::vector<Suggestion> suggestionsFor(const std::vector<fs::path>& files, const NamingProfile& profile,
                                       const Heard& heard) {
    std::vector<std::string> baseNames;
    baseNames.reserve(files.size());
    for (const fs::path& file : files) baseNames.push_back(baseName(file));
    const auto inputs = trackInputs(files, commonPrefix(baseNames));

    SuggestionEngine::AudioTable audio;
    for (std::size_t k = 0; k < files.size(); ++k)
        if (const auto found = heard.find(files[k]); found != heard.end())
            audio[static_cast<std::int64_t>(k) + 1] = found->second;
    return SuggestionEngine(profile).suggest(inputs, audio, {});
}

}  // namespace

bool sameHearing(const AudioAnalysis& a, const AudioAnalysis& b) {
    return a.role == b.role && a.confidence == b.confidence;
}

bool sameHearing(const Heard& a, const Heard& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && sameHearing(x.second, y.second); });
}

bool usesFamilyNames(const NamingProfile& profile) { return profile.format.find("{FAMILY}") != std::string::npos; }

std::vector<TrackInput> trackInputs(const std::vector<fs::path>& files, std::string_view prefix) {
    std::vector<TrackInput> inputs;
    inputs.reserve(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        TrackInput input;
        input.trackNumber = static_cast<std::int64_t>(k) + 1;
        input.currentName = stripPrefix(baseName(files[k]), prefix);
        inputs.push_back(std::move(input));
    }
    return inputs;
}

Names suggestedNames(const std::vector<fs::path>& files, const NamingProfile& profile, const Heard& heard) {
    const auto suggestions = suggestionsFor(files, profile, heard);
    const bool familyNames = usesFamilyNames(profile);
    Names names;
    for (std::size_t k = 0; k < suggestions.size() && k < files.size(); ++k) {
        const Suggestion& suggestion = suggestions[k];
        const TrackRole role = suggestion.role;
        const auto family = role.family();
        const std::string_view tag = family.tag();
        std::string name = suggestion.suggestedName;
        const bool ownWords = suggestion.changed && !isGenericSuggestion(suggestion.suggestedName, tag);
        if (!ownWords && familyNames && family != TrackRole::Family::unknown && family != TrackRole::Family::routing)
            name = familyName(suggestion.currentName, tag, role);
        names[files[k]] = StemName{std::move(name), role};
    }
    return names;
}

NamesAndGroups namesAndGroups(const std::vector<fs::path>& files, const NamingProfile& profile,
                              const FolderChoices& folderChoices, const Heard& heard) {
    NamesAndGroups result;
    Names& names = result.names;
    Groups& groupsOf = result.groups;
    names = suggestedNames(files, profile, heard);

    std::map<fs::path, TrackRole> roles;
    for (const auto& [file, named] : names) roles.emplace(file, named.role);
    groupsOf = groups(files, roles);
    const bool familyNames = usesFamilyNames(profile);

    for (const auto& [file, folder] : folderChoices) {
        // A choice left over from a file no longer in the plan (a joined
        // right side, a removed stem) must not add a group to the session.
        if (std::find(files.begin(), files.end(), file) == files.end()) continue;
        const auto role = folderRole(folder);
        if (!role) {
            groupsOf[file] = folder;
            continue;
        }
        groupsOf.erase(file);
        const std::string base = baseName(file);
        std::string name = base;
        if (familyNames) {
            name = familyName(base, role->family().tag(), *role);
        } else if (const auto found = names.find(file); found != names.end() && found->second.role != TrackRole::unknown) {
            name = found->second.name;
        }
        names[file] = StemName{std::move(name), *role};
    }

    for (const auto& [file, group] : groupsOf) {
        if (group == voxFXGroup) {
            const std::string base = baseName(file);
            names[file] = StemName{familyNames ? familyName(base, "VOX", TrackRole::vocalLead) : base,
                                   TrackRole::vocalLead};
            continue;
        }
        if (group != voxDryGroup) continue;
        const auto own = names.find(file);
        if (own == names.end()) continue;
        const std::string current = own->second.name;
        if (Text::lowercased(current).find("dry") != std::string::npos) continue;

        const auto key = withoutDryAndWet(words(file));
        const auto twin = std::find_if(files.begin(), files.end(), [&](const fs::path& other) {
            return other != file && withoutDryAndWet(words(other)) == key;
        });
        std::string renamed = current + " Dry";
        if (twin != files.end()) {
            if (const auto twinName = names.find(*twin); twinName != names.end()) {
                const std::string& theirs = twinName->second.name;
                if (theirs.starts_with(current + ' ')) {
                    twinName->second.name = current;
                } else if (current.starts_with(theirs + ' ')) {
                    renamed = theirs + " Dry";
                }
            }
        }
        names[file].name = std::move(renamed);
    }
    return result;
}

std::set<fs::path> unsureFiles(const std::vector<fs::path>& files, const NamingProfile& profile, const Heard& heard) {
    const auto suggestions = suggestionsFor(files, profile, heard);
    std::set<fs::path> unsure;
    for (std::size_t k = 0; k < suggestions.size() && k < files.size(); ++k) {
        const Suggestion& suggestion = suggestions[k];
        if (suggestion.role != TrackRole::unknown &&
            (suggestion.confidence < doubtThreshold || suggestion.needsReview))
            unsure.insert(files[k]);
    }
    return unsure;
}

std::vector<Item> applyNames(std::vector<Item> items, const TypedNames& typedNames) {
    for (Item& item : items) {
        const auto typed = typedNames.find(item.file);
        if (typed == typedNames.end()) continue;
        std::string name = Text::trimmed(typed->second, Text::Trim::spacesAndTabs);
        if (!name.empty()) item.name = std::move(name);
    }
    return items;
}

}  // namespace tavrel::StemPrep
