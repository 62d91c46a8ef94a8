#include "QVXCore/ProTools/ProToolsColouring.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/ProTools/ProTools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace tavrel {
namespace {

using ProToolsColouring::Plan;
using ProToolsColouring::Result;

// The same rule as the track list's colours, so that the palette and the
// tracks can never disagree about a text.
std::optional<int> colourOfText(std::string_view text) {
    PTTrack track;
    track.color = std::string(text);
    return track.rgb();
}

int distance(int a, int b) {
    int largest = 0;
    for (int shift : {16, 8, 0})
        largest = std::max(largest, std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
    return largest;
}

// Of tracks sharing a name, the first counts.
std::map<std::string, const PTTrack*> byName(const std::vector<PTTrack>& tracks) {
    std::map<std::string, const PTTrack*> out;
    for (const auto& track : tracks) out.emplace(track.name, &track);
    return out;
}

std::string summaryOf(std::string_view firstWords, int coloured, const std::vector<std::string>& failed) {
    if (!failed.empty()) {
        std::string names;
        const std::size_t shown = std::min<std::size_t>(failed.size(), 5);
        for (std::size_t i = 0; i < shown; ++i) names += fmt::format("{}\"{}\"", i == 0 ? "" : ", ", failed[i]);
        return fmt::format("{} {} track(s) in Pro Tools; {} did not read back as their colour: {}.", firstWords,
                           coloured, failed.size(), names);
    }
    if (coloured > 0) return fmt::format("{} {} track(s) in Pro Tools, each read back.", firstWords, coloured);
    return "Every track already had its colour.";
}

Json::Value colourCommand(const ProToolsColouring::PlanEntry& entry) {
    Json::Value names = Json::Value::array();
    for (const auto& name : entry.names) names.push_back(name);
    Json::Value body = Json::Value::object();
    body["track_names"] = std::move(names);
    body["color_index"] = entry.index;
    return body;
}

// Sends the plan and reads the colours back. A failed command ends the run
// with its failure, except when the user stopped it: then the tracks of the
// commands that went out are reported, so that they can still be put back.
PTSLClient::Result<Result> sendAndReadBack(ProTools& proTools, const Plan& plan, const std::vector<PTTrack>& before,
                                           const std::vector<int>& palette, std::string_view firstWords) {
    PTSLClient& client = *proTools.client();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // Checked before sending too: the client would send the command and
        // only then give up waiting for its answer.
        if (DriveStop::isPressed())
            return ProToolsColouring::stoppedAfter(plan, i, before, palette, firstWords);
        auto answer = client.call(PTSLCommand::setTrackColor, colourCommand(plan[i]));
        if (!answer) {
            // The command went out before the wait was cut short, so Pro
            // Tools most likely carried it out; a record too many costs a
            // put-back nothing.
            if (DriveStop::isPressed())
                return ProToolsColouring::stoppedAfter(plan, i + 1, before, palette, firstWords);
            return std::unexpected(answer.error());
        }
    }
    if (DriveStop::isPressed()) return ProToolsColouring::stoppedAfter(plan, plan.size(), before, palette, firstWords);
    auto after = proTools.tracks();
    if (!after) {
        if (DriveStop::isPressed())
            return ProToolsColouring::stoppedAfter(plan, plan.size(), before, palette, firstWords);
        return ProToolsColouring::readBack(plan, {}, before, palette, firstWords);
    }
    return ProToolsColouring::readBack(plan, *after, before, palette, firstWords);
}

}  // namespace

// MARK: Rules

std::optional<int> ProToolsColouring::rgbValue(std::string_view text) { return colourOfText(text); }

std::optional<int> ProToolsColouring::paletteIndex(int colour, const std::vector<int>& palette) {
    const bool paletteHasNoColour = std::find(palette.begin(), palette.end(), noColour) != palette.end();
    if (colour == noColour && !paletteHasNoColour) return -1;
    if (palette.empty()) return std::nullopt;
    if (const auto exact = std::find(palette.begin(), palette.end(), colour); exact != palette.end())
        return static_cast<int>(exact - palette.begin()) + 1;
    std::size_t best = 0;
    int bestDistance = distance(colour, palette[0]);
    for (std::size_t i = 1; i < palette.size(); ++i) {
        const int d = distance(colour, palette[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<int>(best) + 1;
}

std::optional<int> ProToolsColouring::paletteColour(int index, const std::vector<int>& palette) {
    if (index == -1) return noColour;
    if (index >= 1 && static_cast<std::size_t>(index) <= palette.size()) return palette[index - 1];
    return std::nullopt;
}

std::map<std::string, int> ProToolsColouring::currentColours(const std::vector<PTTrack>& tracks) {
    std::map<std::string, int> out;
    std::set<std::string> seen;
    for (const auto& track : tracks) {
        // A first track without a readable colour still hides later ones of its name.
        if (!seen.insert(track.name).second) continue;
        if (const auto colour = track.rgb()) out.emplace(track.name, *colour);
    }
    return out;
}

ProToolsColouring::Plan ProToolsColouring::plan(const std::vector<Wanted>& wanted,
                                                const std::map<std::string, int>& current,
                                                const std::vector<int>& palette) {
    std::map<int, std::vector<std::string>> byIndex;
    for (const auto& wish : wanted) {
        const auto index = paletteIndex(wish.colour, palette);
        if (!index) continue;
        const auto target = paletteColour(*index, palette);
        if (const auto now = current.find(wish.name); now != current.end() && target && now->second == *target)
            continue;
        byIndex[*index].push_back(wish.name);
    }
    Plan out;
    for (auto& [index, names] : byIndex) out.push_back({index, std::move(names)});
    return out;
}

ProToolsColouring::Result ProToolsColouring::readBack(const Plan& plan, const std::vector<PTTrack>& after,
                                                      const std::vector<PTTrack>& before,
                                                      const std::vector<int>& palette, std::string_view firstWords) {
    const auto afterByName = byName(after);
    const auto beforeByName = byName(before);
    Result result;
    for (const auto& entry : plan) {
        const auto expected = paletteColour(entry.index, palette);
        for (const auto& name : entry.names) {
            const auto found = afterByName.find(name);
            const auto read = found == afterByName.end() ? std::nullopt : found->second->rgb();
            if (!expected || !read || *read != *expected) {
                result.failed.push_back(name);
                continue;
            }
            const auto earlier = beforeByName.find(name);
            result.changes.push_back({found->second->index, name,
                                      earlier == beforeByName.end() ? std::nullopt : earlier->second->rgb(),
                                      *expected});
        }
    }
    result.coloured = static_cast<int>(result.changes.size());
    result.summary = summaryOf(firstWords, result.coloured, result.failed);
    return result;
}

ProToolsColouring::Result ProToolsColouring::stoppedAfter(const Plan& plan, std::size_t sent,
                                                          const std::vector<PTTrack>& before,
                                                          const std::vector<int>& palette,
                                                          std::string_view firstWords) {
    const auto beforeByName = byName(before);
    Result result;
    for (std::size_t i = 0; i < std::min(sent, plan.size()); ++i) {
        const auto colour = paletteColour(plan[i].index, palette);
        if (!colour) continue;
        for (const auto& name : plan[i].names) {
            // A name the list did not hold had no track to change.
            const auto track = beforeByName.find(name);
            if (track == beforeByName.end()) continue;
            result.changes.push_back({track->second->index, name, track->second->rgb(), *colour});
        }
    }
    result.coloured = static_cast<int>(result.changes.size());
    result.summary =
        result.coloured > 0
            ? fmt::format("{} {} {} track(s) in Pro Tools before the stop; they were not read back.",
                          DriveStop::message, firstWords, result.coloured)
            : fmt::format("{} No colour was changed.", DriveStop::message);
    result.stopped = true;
    return result;
}

// MARK: ProTools

PTSLClient::Result<std::vector<int>> ProTools::trackColourPalette() {
    Json::Value body = Json::Value::object();
    body["color_palette_target"] = "CPTarget_Tracks";
    auto answer = client_->call(PTSLCommand::getColorPalette, body);
    if (!answer) return std::unexpected(answer.error());
    std::vector<int> palette;
    const auto list = answer->find("color_list");
    if (list == answer->end() || !list->is_array()) return palette;
    // A list with anything but texts in it reads as no list at all.
    if (!std::all_of(list->begin(), list->end(), [](const Json::Value& v) { return v.is_string(); })) return palette;
    for (const auto& text : *list)
        if (const auto colour = ProToolsColouring::rgbValue(text.get_ref<const std::string&>())) palette.push_back(*colour);
    return palette;
}

PTSLClient::Result<ProToolsColouring::Result> ProTools::setTrackColours(
    const std::vector<ProToolsColouring::Wanted>& wanted) {
    constexpr int colourRelease = 202510;
    if (client_->serverVersion < 1 || !client_->release || *client_->release < colourRelease)
        return std::unexpected(Failure::unsupported(PTSLCommand::setTrackColor, client_->release.value_or(0)));

    auto palette = trackColourPalette();
    if (!palette) return std::unexpected(palette.error());
    if (palette->empty()) return std::unexpected(Failure::wire("Pro Tools listed no track colours"));
    auto before = tracks();
    if (!before) return std::unexpected(before.error());

    const auto plan = ProToolsColouring::plan(wanted, ProToolsColouring::currentColours(*before), *palette);
    return sendAndReadBack(*this, plan, *before, *palette, "Coloured");
}

PTSLClient::Result<ProToolsColouring::Result> ProTools::putBackTrackColours(
    const std::vector<LogicTrackColor::Change>& changes) {
    auto palette = trackColourPalette();
    if (!palette) return std::unexpected(palette.error());
    auto before = tracks();
    if (!before) return std::unexpected(before.error());

    std::vector<ProToolsColouring::Wanted> wanted;
    int unreadable = 0;
    for (const auto& change : changes) {
        if (change.before) wanted.push_back({change.name, *change.before});
        else ++unreadable;
    }
    const auto plan = ProToolsColouring::plan(wanted, ProToolsColouring::currentColours(*before), *palette);
    auto result = sendAndReadBack(*this, plan, *before, *palette, "Put back the colour of");
    if (result && unreadable > 0)
        result->summary += fmt::format(" {} had a colour that couldn't be read, so they were left.", unreadable);
    return result;
}

PTSLClient::Result<void> ProTools::setTrackColour(const std::string& name, int index) {
    Json::Value body = Json::Value::object();
    body["track_names"] = Json::Value::array({name});
    body["color_index"] = index;
    auto answer = client_->call(PTSLCommand::setTrackColor, body);
    if (!answer) return std::unexpected(answer.error());
    return {};
}

}  // namespace tavrel
