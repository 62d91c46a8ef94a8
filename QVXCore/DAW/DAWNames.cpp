#include "QVXCore/DAW/DAWNames.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Plist.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace tavrel {

namespace {

constexpr std::size_t maxTitleCharacters = 80;
constexpr std::size_t maxTitles = 40;

struct DecodeError {};

std::optional<std::vector<std::string>> decodeList(const Json::Value& section, const char* key) {
    auto it = section.find(key);
    if (it == section.end() || it->is_null()) return std::nullopt;
    if (!it->is_array()) throw DecodeError{};
    std::vector<std::string> list;
    for (const auto& entry : *it) {
        if (!entry.is_string()) throw DecodeError{};
        list.push_back(entry.get<std::string>());
    }
    return list;
}

// The section under `key`: none when missing or null; a non-object fails.
const Json::Value* sectionOf(const Json::Value& root, const char* key) {
    auto it = root.find(key);
    if (it == root.end() || it->is_null()) return nullptr;
    if (!it->is_object()) throw DecodeError{};
    return &*it;
}

// The stored titles that are among `known`, without empty or over-long ones,
// at most the first 40.
std::vector<std::string> knownTitles(const std::optional<std::vector<std::string>>& stored,
                                     std::initializer_list<std::string_view> known) {
    std::vector<std::string> kept;
    if (!stored) return kept;
    for (const auto& title : *stored) {
        if (std::find(known.begin(), known.end(), title) == known.end()) continue;
        if (title.empty() || Text::characterCount(title) > maxTitleCharacters) continue;
        kept.push_back(title);
        if (kept.size() == maxTitles) break;
    }
    return kept;
}

}  // namespace

const DAWNames::Standing* DAWNames::standing(DAWKind kind) const {
    switch (kind) {
        case DAWKind::logic: return logic ? &*logic : nullptr;
        case DAWKind::ableton: return live ? &*live : nullptr;
        case DAWKind::proTools: return proTools ? &*proTools : nullptr;
    }
    return nullptr;
}

std::optional<DAWNames> DAWNames::decode(std::string_view json) {
    auto root = Json::parse(json);
    if (!root || !root->is_object()) return std::nullopt;
    try {
        DAWNames names;
        if (const auto* section = sectionOf(*root, "logic")) {
            Logic logic;
            logic.confirmed = decodeList(*section, "confirmed");
            logic.createTrackStack = decodeList(*section, "createTrackStack");
            logic.stackCreateButtons = decodeList(*section, "stackCreateButtons");
            logic.bounceProject = decodeList(*section, "bounceProject");
            logic.exportAllTracks = decodeList(*section, "exportAllTracks");
            names.logic = std::move(logic);
        }
        if (const auto* section = sectionOf(*root, "live")) {
            Live live;
            live.confirmed = decodeList(*section, "confirmed");
            live.midiTabs = decodeList(*section, "midiTabs");
            names.live = std::move(live);
        }
        if (const auto* section = sectionOf(*root, "proTools")) {
            ProTools proTools;
            proTools.confirmed = decodeList(*section, "confirmed");
            proTools.mainOutputs = decodeList(*section, "mainOutputs");
            names.proTools = std::move(proTools);
        }
        return names;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

const std::vector<std::vector<std::string>>& DAWNames::knownCreateTrackStackPaths() {
    static const std::vector<std::vector<std::string>> paths{
        {"Track", "Create Track Stack"},
        {"Track", "Create Track Stack\u2026"},
    };
    return paths;
}

std::vector<std::string> DAWNames::proToolsMainOutputs() const {
    return knownTitles(proTools ? proTools->mainOutputs : std::nullopt,
                       {"Main Out L/R", "Monitor L/R", "MON L/R", "Line Output L/R"});
}

std::vector<std::string> DAWNames::liveMIDITabs() const {
    auto tabs = knownTitles(live ? live->midiTabs : std::nullopt, {"Tempo & MIDI", "Link, Tempo & MIDI", "MIDI"});
    if (tabs.empty()) return {"Tempo & MIDI", "Link, Tempo & MIDI"};
    return tabs;
}

std::vector<std::string> DAWNames::stackCreateButtonTitles() const {
    auto titles = knownTitles(logic ? logic->stackCreateButtons : std::nullopt, {"Create", "OK"});
    if (titles.empty()) return {"Create", "OK"};
    return titles;
}

namespace DAWNamesStore {

namespace {

std::mutex tableMutex;
std::optional<DAWNames> table;  // guarded by tableMutex

DAWNames readFile() {
    auto bytes = Files::read(file());
    if (!bytes) return {};
    return DAWNames::decode(*bytes).value_or(DAWNames{});
}

// Dotted whole numbers; none when any part is not all digits.
std::optional<std::vector<unsigned long long>> versionNumbers(std::string_view text) {
    std::vector<unsigned long long> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        if (part.empty() || part.size() > 18) return std::nullopt;
        unsigned long long value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Missing trailing parts count as 0, so 11.0 and 11.0.0 compare equal.
int compareVersions(const std::vector<unsigned long long>& a, const std::vector<unsigned long long>& b) {
    const std::size_t count = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = i < a.size() ? a[i] : 0;
        const auto y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

std::filesystem::path file() { return Places::productSupport() / fileName; }

DAWNames load() {
    std::lock_guard lock(tableMutex);
    if (!table) table = readFile();
    return *table;
}

bool accept(std::string_view body, bool save) {
    if (body.size() > maxFeedBytes) return false;
    auto names = DAWNames::decode(body);
    if (!names) return false;
    std::lock_guard lock(tableMutex);
    if (save && !Files::writeAtomically(file(), body)) return false;
    table = std::move(*names);
    return true;
}

std::optional<std::string> appVersion(const std::optional<std::filesystem::path>& bundle) {
    if (!bundle || bundle->empty()) return std::nullopt;
    // An information list is a few kilobytes; a huge one is not read.
    auto bytes = Files::read(*bundle / "Contents" / "Info.plist", 16u << 20);
    if (!bytes || bytes->empty()) return std::nullopt;
    const Plist::Node root = Plist::parse(*bytes);
    return Plist::string(root.get(), "CFBundleShortVersionString");
}

std::optional<std::string> versionNote(DAWKind kind, const std::optional<std::string>& version) {
    const DAWNames names = load();
    const DAWNames::Standing* standing = names.standing(kind);
    const std::vector<std::string> confirmed =
        standing && standing->confirmed ? *standing->confirmed : std::vector<std::string>{};

    const std::string confirmedNote = confirmed.empty() ? "" : " (confirmed: " + confirmed.front() + ")";
    const std::string closing = ". If an export stops, the report says why.";
    const std::string word(displayWord(kind));

    if (!version || version->empty())
        return word + "'s version couldn't be read, so it isn't one we've confirmed" + confirmedNote + closing;
    if (std::find(confirmed.begin(), confirmed.end(), *version) != confirmed.end()) return std::nullopt;

    std::string standingText = " isn't one of the versions we've confirmed";
    if (auto numbers = versionNumbers(*version)) {
        bool olderThanAll = true, newerThanAll = true, anyComparable = false;
        for (const auto& entry : confirmed) {
            auto other = versionNumbers(entry);
            if (!other) continue;
            anyComparable = true;
            const int order = compareVersions(*numbers, *other);
            if (order >= 0) olderThanAll = false;
            if (order <= 0) newerThanAll = false;
        }
        if (anyComparable && olderThanAll) standingText = " is older than the versions we've confirmed";
        else if (anyComparable && newerThanAll) standingText = " is newer than the versions we've confirmed";
    }
    return word + " " + *version + standingText + confirmedNote + closing;
}

void resetForTests() {
    std::lock_guard lock(tableMutex);
    table.reset();
}

}  // namespace DAWNamesStore

}  // namespace tavrel
