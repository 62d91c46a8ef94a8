#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::LogicLocale {

// Logic's translations: the normalised English title to the localised text as
// stored (normalised only when compared).
using TranslationTable = std::map<std::string, std::string>;

// Normalised titles.
using TitleSet = std::set<std::string>;

// Logic's bundle identifier; only its processes are examined.
inline constexpr const char* logicBundleIdentifier = "com.apple.logic10";

// The languages recognised, in the order detection tries them; any other
// language counts as English.
const std::vector<std::string>& candidateLanguages();

// Setting (text): Logic's bundle folder, used instead of the one the running
// application reports when set.
inline constexpr const char* logicBundleSettingKey = "logicBundlePath";
// Setting (text): the folder holding AppKit's Document.loctable.
inline constexpr const char* appKitResourcesSettingKey = "appKitResourcesPath";
inline constexpr const char* defaultAppKitResources = "/System/Library/Frameworks/AppKit.framework/Resources";

// The comparable form of any title (see LogicTitle::normalised).
std::string normalisedTitle(std::string_view title);

// Every normalised form under which the English title may appear in that
// Logic: the title itself, Logic's translation and AppKit's, when there are.
TitleSet titles(std::string_view englishTitle, int32_t pid);

struct Current {
    std::string language;  // "en" for English and for anything unrecognised
    TranslationTable table;  // empty for English
    bool operator==(const Current&) const = default;
};

// Logic's language, worked out from its menu bar once per process and
// remembered; English (remembering nothing) while the menu bar is unreadable.
Current current(int32_t pid);
std::string language(int32_t pid);

// Logic's own translations for one language, from
// <bundle>/Contents/Resources/<code>.lproj/Localizable.strings; cached for the
// life of the process, empty for "en" or when the file cannot be read.
TranslationTable logicTable(const std::string& language, const std::filesystem::path& bundle);

// AppKit's translations of the standard document titles (Document.loctable),
// keyed by the normalised English text; cached, empty for "en" or on failure.
TranslationTable appKitTable(const std::string& language);

// Logic's translation of the title, or the title unchanged.
std::string localised(std::string_view englishTitle, int32_t pid);

// Empties the remembered language (the table cache stays).
void forget();

// Tests: empties the remembered language and the table cache.
void resetForTests();

}  // namespace tavrel::LogicLocale
