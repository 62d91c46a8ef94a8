#include "Platform/SimulatedProTools/SimulatedProToolsEngine.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::platform {

using simpt::CommandError;
using Json = simpt::Json;

namespace {

// Pro Tools writes some attributes as words and some as booleans.
std::string attributeWord(bool on) { return on ? "TAState_SetExplicitly" : "TAState_None"; }

bool hasClips(const SimulatedProTools::State& state, const std::string& track) {
    return std::any_of(state.clips.begin(), state.clips.end(),
                       [&](const SimulatedProTools::Clip& c) { return c.track == track; });
}

bool passes(const SimulatedProTools::Track& track, const std::string& filter) {
    if (filter == "All" || filter == "AllTracks") return true;
    if (filter == "Selected" || filter == "SelectedTracks") return track.selected;
    if (filter == "Hidden" || filter == "HiddenTracks") return track.hidden;
    if (filter == "Inactive" || filter == "InactiveTracks") return track.inactive;
    simpt::invalid(fmt::format("\"{}\" is not a track filter.", filter));
}

}  // namespace

Json SimulatedProTools::Engine::onTrackList(const Json& body) {
    requireSession();
    std::vector<std::pair<std::string, bool>> filters;
    if (body.contains("track_filter_list")) {
        const Json& list = body["track_filter_list"];
        if (!list.is_array()) simpt::invalid("\"track_filter_list\" is not a list.");
        for (const Json& f : list) {
            if (!f.is_object()) simpt::invalid("A track filter is not an object.");
            filters.emplace_back(simpt::text(f, "filter"), f.contains("is_inverted") && simpt::flag(f, "is_inverted"));
        }
    }
    int64_t limit = static_cast<int64_t>(state.tracks.size()), offset = 0;
    if (body.contains("pagination_request")) {
        const Json& page = simpt::object(body, "pagination_request");
        limit = simpt::integer(page, "limit");
        offset = simpt::integer(page, "offset");
        if (limit < 0 || offset < 0) simpt::invalid("A page cannot have a negative limit or offset.");
    }

    std::vector<const Track*> listed;
    for (const Track& t : state.tracks) {
        const bool keep = std::all_of(filters.begin(), filters.end(),
                                      [&](const auto& f) { return passes(t, f.first) != f.second; });
        if (keep) listed.push_back(&t);
    }

    Json entries = Json::array();
    for (int64_t i = offset; i < static_cast<int64_t>(listed.size()) && i < offset + limit; ++i) {
        const Track& t = *listed[static_cast<std::size_t>(i)];
        Json entry{{"name", t.name},
                   {"type", t.type},
                   {"format", t.format},
                   {"index", t.index},
                   {"parent_folder_name", t.parentFolder.value_or("")}};
        if (state.listsTrackIds) entry["id"] = t.id;
        if (t.color) entry["color"] = *t.color;
        if (t.parentFolder)
            if (const Track* folder = state.track(*t.parentFolder); folder && state.listsTrackIds)
                entry["parent_folder_id"] = folder->id;
        entry["track_attributes"] = {
            {"is_inactive", attributeWord(t.inactive)},
            {"is_hidden", attributeWord(t.hidden)},
            {"is_selected", attributeWord(t.selected)},
            {"contains_clips", hasClips(state, t.name)},
            {"contains_automation", state.pan.contains(t.name)},
            {"is_soloed", t.soloed},
            {"is_record_enabled", false},
            {"is_muted", t.muted},
            {"is_soloed_safe", t.soloSafe},
            {"is_open", t.open},
            {"is_frozen", false},
        };
        entries.push_back(std::move(entry));
    }
    return Json{{"track_list", std::move(entries)},
                {"pagination_response", {{"total", listed.size()}, {"limit", limit}, {"offset", offset}}}};
}

Json SimulatedProTools::Engine::onRenameTrack(const Json& body) {
    requireSession();
    const std::string current = simpt::text(body, "current_name");
    const std::string wanted = simpt::text(body, "new_name");
    if (wanted.empty()) simpt::invalid("A track needs a name.");
    Track& track = trackNamed(current);
    rememberForUndo();
    // A name another track has gets a number, as Pro Tools does.
    const std::string name = uniqueTrackName(wanted, &track);
    track.name = name;
    for (Track& t : state.tracks)
        if (t.parentFolder == current) t.parentFolder = name;
    for (Clip& c : state.clips)
        if (c.track == current) c.track = name;
    if (auto it = state.pan.find(current); it != state.pan.end()) {
        auto points = std::move(it->second);
        state.pan.erase(it);
        state.pan[name] = std::move(points);
    }
    return nullptr;
}

Json SimulatedProTools::Engine::onSelectTracks(const Json& body) {
    requireSession();
    const auto names = simpt::texts(body, "track_names");
    const std::string mode = simpt::optionalText(body, "selection_mode").value_or("SM_Replace");
    if (mode != "SM_Replace" && mode != "SM_Add" && mode != "SM_Subtract")
        simpt::invalid(fmt::format("\"{}\" is not a selection mode.", mode));
    const auto chosen = tracksNamed(names);
    if (mode == "SM_Replace")
        for (Track& t : state.tracks) t.selected = false;
    for (Track* t : chosen) t->selected = mode != "SM_Subtract";
    return nullptr;
}

Json SimulatedProTools::Engine::onTrackState(int64_t command, const Json& body) {
    requireSession();
    const auto names = simpt::texts(body, "track_names");
    const bool enabled = simpt::flag(body, "enabled");
    for (Track* t : tracksNamed(names)) {
        switch (command) {
        case setTrackMuteState: t->muted = enabled; break;
        case setTrackSoloState: t->soloed = enabled; break;
        case setTrackSoloSafeState: t->soloSafe = enabled; break;
        case setTrackHiddenState: t->hidden = enabled; break;
        case setTrackInactiveState: t->inactive = enabled; break;
        case setTrackOpenState: t->open = enabled; break;
        default: break;
        }
    }
    return nullptr;
}

Json SimulatedProTools::Engine::onCreateTracks(const Json& body) {
    requireSession();
    const int64_t count = simpt::integer(body, "number_of_tracks");
    if (count < 1 || count > 512) simpt::invalid(fmt::format("Cannot create {} tracks.", count));
    std::string base = simpt::optionalText(body, "track_name").value_or("");
    const std::string format = simpt::text(body, "track_format");
    const std::string type = simpt::text(body, "track_type");
    if (!format.starts_with("TF_")) simpt::invalid(fmt::format("\"{}\" is not a track format.", format));
    if (!type.starts_with("TT_")) simpt::invalid(fmt::format("\"{}\" is not a track type.", type));
    if (base.empty()) base = type == "TT_Audio" ? "Audio" : type.substr(3);

    // Where the new tracks go, and the folder they then belong to.
    std::size_t at = state.tracks.size();
    std::optional<std::string> parent;
    if (const auto position = simpt::optionalText(body, "insertion_point_position")) {
        const std::string reference = simpt::text(body, "insertion_point_track_name");
        const Track& ref = trackNamed(reference);
        const auto refAt = static_cast<std::size_t>(&ref - state.tracks.data());
        if (*position == "TIPoint_Before") at = refAt, parent = ref.parentFolder;
        else if (*position == "TIPoint_After") at = refAt + 1, parent = ref.parentFolder;
        else if (*position == "TIPoint_Last") at = state.tracks.size();
        else simpt::invalid(fmt::format("\"{}\" is not an insertion point.", *position));
    }

    // Audio tracks past the edition's limit are not made, and not mentioned.
    const int64_t made = type == "TT_Audio" ? std::min(count, audioTracksLeft()) : count;

    rememberForUndo();
    Json created = Json::array();
    std::vector<Track> fresh;
    for (int64_t i = 1; i <= made; ++i) {
        Track t;
        const std::string wanted = count == 1 ? base : fmt::format("{} {}", base, i);
        t.name = uniqueTrackName(wanted);
        // Names given in this same request are taken too.
        for (int n = 1; std::any_of(fresh.begin(), fresh.end(), [&](const Track& f) { return f.name == t.name; }); ++n)
            t.name = fmt::format("{}.{}", wanted, n);
        t.type = type;
        t.format = format;
        t.id = newId("track");
        t.parentFolder = parent;
        created.push_back(t.name);
        fresh.push_back(std::move(t));
    }
    state.tracks.insert(state.tracks.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
    renumber();
    return Json{{"created_track_names", std::move(created)}, {"number_of_tracks", made}};
}

Json SimulatedProTools::Engine::onColourPalette(const Json& body) {
    requireSession();
    const std::string target = simpt::optionalText(body, "color_palette_target").value_or("CPTarget_Tracks");
    Json colours = Json::array();
    for (uint32_t rgb : state.palette) colours.push_back(colourText(rgb));
    return Json{{"color_palette_target", target}, {"color_list", std::move(colours)}};
}

Json SimulatedProTools::Engine::onSetTrackColour(const Json& body) {
    requireSession();
    const auto names = simpt::texts(body, "track_names");
    const int64_t index = simpt::integer(body, "color_index");
    std::string colour;
    if (index == -1) colour = colourText(0x2A2A2A);
    else if (index >= 1 && index <= static_cast<int64_t>(state.palette.size()))
        colour = colourText(state.palette[static_cast<std::size_t>(index - 1)]);
    else simpt::invalid(fmt::format("Colour index {} is outside the palette.", index));
    const auto chosen = tracksNamed(names);
    rememberForUndo();
    for (Track* t : chosen) t->color = colour;
    return nullptr;
}

Json SimulatedProTools::Engine::onSetBreakpoints(const Json& body) {
    requireSession();
    const std::string name = simpt::text(body, "track_name");
    const Json& control = simpt::object(body, "control_id");
    const std::string type = simpt::text(control, "control_type");
    if (type != "TCType_Pan") simpt::invalid(fmt::format("Control {} cannot be automated here.", type));
    if (!body.contains("breakpoints") || !body["breakpoints"].is_array()) simpt::invalid("\"breakpoints\" is not a list.");
    trackNamed(name);
    std::vector<Breakpoint> points;
    for (const Json& point : body["breakpoints"]) {
        const Json& time = simpt::object(point, "time");
        const auto location = time.contains("location") ? simpt::wholeNumber(time["location"]) : std::nullopt;
        if (!location) simpt::invalid("A breakpoint's time is not a sample position.");
        if (!point.contains("value") || !point["value"].is_number()) simpt::invalid("A breakpoint has no value.");
        const double value = point["value"].get<double>();
        if (value < -1.0 || value > 1.0) simpt::invalid("A pan value lies between -1 and 1.");
        points.push_back({*location, value});
    }
    rememberForUndo();
    auto& kept = state.pan[name];
    for (const Breakpoint& p : points) {
        std::erase_if(kept, [&](const Breakpoint& k) { return k.location == p.location; });
        kept.push_back(p);
    }
    std::sort(kept.begin(), kept.end(), [](const Breakpoint& a, const Breakpoint& b) { return a.location < b.location; });
    return nullptr;
}

Json SimulatedProTools::Engine::onTrackControlInfo(const Json& body) {
    requireSession();
    Json list = Json::array();
    for (const std::string& name : simpt::texts(body, "track_names")) {
        trackNamed(name);
        Json points = Json::array();
        if (auto it = state.pan.find(name); it != state.pan.end())
            for (const Breakpoint& p : it->second)
                points.push_back({{"time", {{"location", fmt::format("{}", p.location)}, {"time_type", "TLType_Samples"}}},
                                  {"value", p.value}});
        list.push_back({{"track_name", name},
                        {"controls", Json::array({{{"control_type", "TCType_Pan"}, {"breakpoints", std::move(points)}}})}});
    }
    return Json{{"track_control_info_list", std::move(list)}};
}

}  // namespace tavrel::platform
