#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The ".logicx" bundle taken for the project Logic has open, and how sure
// that is.
struct LocatedProject {
    enum class Source {
        windowDocument,        // the document Logic's main window names
        windowTitleMatch,      // a bundle named as Logic's window title
        openFileHandles,       // a bundle among the files Logic's process holds open
        mostRecentlyModified,  // the newest bundle in the usual folders: a guess
    };

    std::filesystem::path url;
    Source source = Source::windowDocument;

    // Everything but the newest-bundle guess.
    bool isConfirmed() const { return source != Source::mostRecentlyModified; }
    bool operator==(const LocatedProject&) const = default;

    // The case name, as stored ("openFileHandles"); none for any other text.
    static std::string_view sourceName(Source source);
    static std::optional<Source> sourceNamed(std::string_view name);
};

}  // namespace tavrel
