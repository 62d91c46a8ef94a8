#pragma once

#include "QVXCore/DAW/DAWKind.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The table of DAW menu titles and confirmed versions kept in
// "daw-names.json". Every section and every list may be absent.
struct DAWNames {
    // What is known to work with a DAW: the versions confirmed with it.
    struct Standing {
        std::optional<std::vector<std::string>> confirmed;
        bool operator==(const Standing&) const = default;
    };
    struct Logic : Standing {
        std::optional<std::vector<std::string>> createTrackStack;    // menu path
        std::optional<std::vector<std::string>> stackCreateButtons;  // dialog button titles
        std::optional<std::vector<std::string>> bounceProject;       // menu path
        std::optional<std::vector<std::string>> exportAllTracks;     // menu path
        bool operator==(const Logic&) const = default;
    };
    struct Live : Standing {
        std::optional<std::vector<std::string>> midiTabs;
        bool operator==(const Live&) const = default;
    };
    struct ProTools : Standing {
        std::optional<std::vector<std::string>> mainOutputs;
        bool operator==(const ProTools&) const = default;
    };

    std::optional<Logic> logic;        // key "logic"
    std::optional<Live> live;          // key "live"
    std::optional<ProTools> proTools;  // key "proTools"

    bool operator==(const DAWNames&) const = default;

    // The section that holds a DAW's confirmed versions; none when absent.
    const Standing* standing(DAWKind kind) const;

    // Strict: a member of the wrong type makes the whole table undecodable.
    static std::optional<DAWNames> decode(std::string_view json);

    // The two menu paths accepted for Create Track Stack, the plain one first.
    static const std::vector<std::vector<std::string>>& knownCreateTrackStackPaths();

    // The stored lists, each kept to its known titles (stored order, no empty
    // titles, none longer than 80 characters, at most 40), with the built-in
    // defaults where a text gives some.
    std::vector<std::string> proToolsMainOutputs() const;     // no default
    std::vector<std::string> liveMIDITabs() const;            // default "Tempo & MIDI", "Link, Tempo & MIDI"
    std::vector<std::string> stackCreateButtonTitles() const; // default "Create", "OK"
};

// The running table of DAW names: read once from the product support folder
// and kept, replaced when a newer table arrives from the feed.
namespace DAWNamesStore {

inline constexpr const char* fileName = "daw-names.json";
// The table's longest accepted feed answer, in bytes.
inline constexpr std::size_t maxFeedBytes = 65535;

std::filesystem::path file();

// Never fails: a missing or undecodable file gives a table without sections.
DAWNames load();

// The network-free part of the feed refresh: the body of a status-200 answer.
// When it is at most maxFeedBytes long and decodes, it becomes the running
// table; with `save` the bytes are first written atomically to file(), and a
// failed write changes nothing. True when the table was replaced.
bool accept(std::string_view body, bool save);

// The CFBundleShortVersionString of the bundle's "Contents/Info.plist" (XML
// or binary); none without a bundle, a readable list or such a text.
std::optional<std::string> appVersion(const std::optional<std::filesystem::path>& bundle);

// None when the version is one of the DAW's confirmed versions, otherwise the
// sentence that tells the user how it stands. Older and newer compare dotted
// version numbers numerically.
std::optional<std::string> versionNote(DAWKind kind, const std::optional<std::string>& version);

// Tests: forget the table so the next load reads the file again.
void resetForTests();

}  // namespace DAWNamesStore

}  // namespace tavrel
