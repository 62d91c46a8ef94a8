#pragma once

// Hand-made Logic project bundles for the reader's and locator's tests.

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Plist.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {

// One entry of an XML property list dictionary: a key and its value already
// written as XML ("<integer>31</integer>").
using PlistEntry = std::pair<std::string, std::string>;

inline std::string xmlPlist(const std::vector<PlistEntry>& entries) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) text += "\t<key>" + key + "</key>\n\t" + value + "\n";
    return text + "</dict>\n</plist>\n";
}

inline std::string plInteger(long long value) { return "<integer>" + std::to_string(value) + "</integer>"; }
inline std::string plReal(const std::string& value) { return "<real>" + value + "</real>"; }
inline std::string plString(const std::string& value) { return "<string>" + value + "</string>"; }
inline std::string plBool(bool value) { return value ? "<true/>" : "<false/>"; }
inline std::string plStrings(const std::vector<std::string>& values) {
    std::string text = "<array>";
    for (const auto& value : values) text += plString(value);
    return text + "</array>";
}

enum class PlistFormat { xml, binary };

// The dictionary written out by the property-list library in either form.
inline std::string plistBytes(const std::vector<PlistEntry>& entries, PlistFormat format) {
    const auto xml = xmlPlist(entries);
    const Plist::Node root = Plist::parse(xml);
    if (!root) return {};
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::binary) plist_to_bin(root.get(), &bytes, &length);
    else plist_to_xml(root.get(), &bytes, &length);
    std::string out(bytes ? bytes : "", bytes ? length : 0);
    std::free(bytes);
    return out;
}

inline void writePlist(const std::filesystem::path& file, const std::vector<PlistEntry>& entries,
                       PlistFormat format) {
    (void)Files::writeAtomically(file, plistBytes(entries, format));
}

// A bundle with Resources/ProjectInformation.plist (unless empty) and one
// alternative "000" whose MetaData.plist holds the entries (unless empty).
inline std::filesystem::path makeBundle(const std::filesystem::path& bundle, const std::vector<PlistEntry>& metadata,
                                        const std::vector<PlistEntry>& information = {
                                            {"LastSavedFrom", plString("Logic Pro 11.1")},
                                            {"BundleVersion", plInteger(2)},
                                            {"HasProjectFolder", plBool(false)}}) {
    std::filesystem::create_directories(bundle / "Alternatives" / "000");
    std::filesystem::create_directories(bundle / "Resources");
    if (!information.empty())
        (void)Files::writeAtomically(bundle / "Resources" / "ProjectInformation.plist", xmlPlist(information));
    if (!metadata.empty())
        (void)Files::writeAtomically(bundle / "Alternatives" / "000" / "MetaData.plist", xmlPlist(metadata));
    return bundle;
}

}  // namespace tavrel::test
