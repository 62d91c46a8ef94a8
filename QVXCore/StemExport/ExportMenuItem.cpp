// File › Export's items: every track, or the tracks selected, with the
// number in the item's title checked against the selection.

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace tavrel {

namespace {

const std::vector<std::vector<std::string>>& knownAllTracksPaths() {
    static const std::vector<std::vector<std::string>> known{
        {"File", "Export", "All Tracks as Audio Files"},
        {"File", "Export", "All Tracks as Audio Files\u2026"},
    };
    return known;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::vector<std::string> StemExporter::exportAllTracksPath() {
    const auto names = DAWNamesStore::load();
    const auto& known = knownAllTracksPaths();
    if (names.logic && names.logic->exportAllTracks &&
        std::ranges::find(known, *names.logic->exportAllTracks) != known.end())
        return *names.logic->exportAllTracks;
    return known.front();
}

std::optional<int> StemExporter::trackCountInItemTitle(std::string_view title) {
    std::string text(trimBlanks(title));
    text = replaceAll(std::move(text), "\u2026", "");
    if (text.ends_with("...")) text.resize(text.size() - 3);
    text = replaceAll(std::move(text), "\u2019", "'");
    text = Text::lowercased(trimBlanks(text));
    static const Text::Regex itemTitle("^[0-9]+ tracks? as audio files?$");
    if (!itemTitle.fullMatch(text)) return std::nullopt;
    int count = 0;
    const auto end = std::ranges::find_if(text, [](char c) { return c < '0' || c > '9'; });
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + (end - text.begin()), count);
    if (error != std::errc{}) return std::nullopt;
    return count;
}

std::optional<std::pair<std::string, int>> StemExporter::selectedTracksItem(int32_t pid) {
    const auto exportItem = LogicMenu::find({"File", "Export"}, pid);
    if (!exportItem) return std::nullopt;
    for (const auto& item : LogicMenu::children(*exportItem)) {
        const auto title = AXSafe::string(item, "AXTitle");
        if (!title || title->empty()) continue;
        if (const auto count = trackCountInItemTitle(*title)) return std::pair{*title, *count};
    }
    return std::nullopt;
}

std::variant<std::vector<std::string>, std::string> StemExporter::exportMenuItem(int32_t pid, int selectedCount) {
    const auto item = selectedTracksItem(pid);
    if (!item) return std::string("Logic's File \u203A Export has no item for the selected tracks");
    if (item->second == selectedCount) return std::vector<std::string>{"File", "Export", item->first};
    return fmt::format("Logic's File \u203A Export offers \"{}\": {} selected, not {}", item->first, item->second,
                       selectedCount);
}

}  // namespace tavrel
