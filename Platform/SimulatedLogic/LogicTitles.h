#pragma once

// The titles the simulated Logic shows in another language than English, and
// the string tables that carry them on disk: Logic's own Localizable.strings
// inside its bundle and AppKit's Document.loctable. One table feeds both, so
// the menus on screen and the files a test reads always agree.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform::simlogic {

struct TitleTranslation {
    std::string_view english;
    std::string_view german;
    // AppKit's key for the standard document titles; empty for Logic's own
    // titles, which its Localizable.strings keys by the English title.
    std::string_view appKitKey;
};

std::span<const TitleTranslation> titleTranslations();

// The title as a Logic running in `language` ("en", "de") shows it; the
// English title itself when the table has no translation.
std::string translatedTitle(std::string_view english, std::string_view language);

// How the strings file is written: Apple's text format or an XML property list.
enum class StringsFormat { text, xml };

struct BundleOptions {
    std::string version = "11.1";           // CFBundleShortVersionString
    std::vector<std::string> languages{"de"};  // a .lproj each; "en" has no translations
    StringsFormat format = StringsFormat::text;
};

// Writes a bundle folder: Contents/Info.plist and, for every language,
// Contents/Resources/<language>.lproj/Localizable.strings with Logic's own
// titles. False when a file cannot be written.
bool writeBundle(const std::filesystem::path& bundle, const BundleOptions& options = {});

// Writes AppKit's Document.loctable (an XML property list keyed by language
// code, each a dictionary from key to title) with "en" and "de".
bool writeAppKitTable(const std::filesystem::path& file);

}  // namespace tavrel::platform::simlogic
