#include "QVXCore/Strips/LiveChains.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Strips/AUPresets.h"
#include "QVXCore/Strips/ChannelStripFile.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

namespace tavrel::LiveChains {

namespace {

using Value = Json::Value;

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

bool isListOfObjects(const Value& value) {
    return value.is_array() && std::ranges::all_of(value, [](const Value& v) { return v.is_object(); });
}

// "Maker: Plug-in: Part" → "Plug-in: Part"; a name without ": " leaves nothing.
std::string liveName(std::string_view component) {
    const auto at = component.find(": ");
    if (at == std::string_view::npos) return {};
    return std::string(component.substr(at + 2));
}

bool listsFile(AbletonBridge& bridge, const std::vector<std::string>& path, const std::string& file) {
    const auto listed = bridge.request("browse", Value{{"path", path}});
    return listed && browseLists(*listed, file);
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> pluginPlaces(const Json::Value& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::vector<std::string>> out;
    for (const auto& path : value) {
        if (!path.is_array()) return std::nullopt;
        std::vector<std::string> names;
        for (const auto& name : path) {
            if (!name.is_string()) return std::nullopt;
            names.push_back(name.get<std::string>());
        }
        out.push_back(std::move(names));
    }
    return out;
}

bool browseLists(const Json::Value& listed, std::string_view file) {
    if (!isListOfObjects(listed)) return false;
    return std::ranges::any_of(listed, [&](const Value& item) {
        const auto name = item.find("name");
        return name != item.end() && name->is_string() && name->get<std::string>() == file;
    });
}

std::optional<std::int64_t> devicesListed(const Json::Value& devices) {
    if (!isListOfObjects(devices)) return std::nullopt;
    return static_cast<std::int64_t>(devices.size());
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (const auto* r = std::get_if<Outcome::Refused>(&outcome.value)) return out << "refused(\"" << r->sentence << "\")";
    const auto& s = std::get<Outcome::Sent>(outcome.value);
    out << "sent(" << s.track << ", left out " << s.leftOut;
    for (const auto& slot : s.slots) out << "; " << slot.plugin << ": " << slot.result << (slot.ok ? "" : " (not ok)");
    return out << ")";
}

int logicPluginCount(std::string_view chain) {
    static constexpr std::string_view marker = "GAMETSPP";
    int count = 0;
    std::size_t from = 0;
    while (from <= chain.size()) {
        const auto hit = ChannelStripFile::find(marker, chain.substr(from));
        if (!hit) break;
        ++count;
        from += *hit + marker.size();
    }
    return count;
}

std::optional<std::int64_t> deviceCount(AbletonBridge& bridge, std::int64_t track) {
    const auto devices = bridge.request("devices", Value{{"index", track}});
    if (!devices) return std::nullopt;
    return devicesListed(*devices);
}

Outcome send(std::string_view chain, std::string_view chainName, AbletonBridge& bridge,
             const InstalledAudioUnits::Names& installed, double wait, const std::filesystem::path& presets) {
    const auto states = AUPresets::states(chain);
    const int leftOut = logicPluginCount(chain);
    if (states.empty()) {
        if (leftOut < 1) return Outcome::refused(fmt::format("{} holds no plug-ins.", chainName));
        return Outcome::refused(
            fmt::format("{} holds only Logic's own plug-ins \u2014 Live has none of them.", chainName));
    }

    const auto selected = bridge.request("selected_track");
    const auto index = selected && selected->is_object() ? AbletonBridge::integerField("index", *selected)
                                                         : std::nullopt;
    const auto name = index ? selected->find("name") : Value::const_iterator{};
    if (!index || name == selected->end() || !name->is_string())
        return Outcome::refused("Select a track in Live first.");
    const std::string track = name->get<std::string>();

    std::vector<Slot> slots;
    const auto done = [&] { return Outcome::sent(track, slots, leftOut); };
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto& state = states[i];
        const auto component = installed.find({state.type, state.subtype, state.manufacturer});
        if (component == installed.end()) {
            slots.push_back({state.manufacturer + " " + state.subtype, "not installed on this Mac", false});
            return done();
        }
        const std::string plugin = liveName(component->second);
        const auto fail = [&](std::string result) {
            slots.push_back({plugin, std::move(result), false});
            return done();
        };

        const std::string presetName = fmt::format("{} {}", chainName, i + 1);
        const auto url = AUPresets::presetURL(component->second, presetName, presets);
        if (auto written = Files::writeAtomically(url, AUPresets::presetData(state, presetName)); !written)
            return fail("its preset could not be written: " + written.error());

        const auto found = bridge.request("find_plugin", Value{{"name", plugin}, {"format", "AUv2"}});
        const auto places = found ? pluginPlaces(*found) : std::nullopt;
        if (!places) return fail("Live's Plug-Ins could not be read");
        if (places->empty()) return fail("not in Live's Plug-Ins \u203A AUv2 (Audio Units on in Live's settings?)");
        if (places->size() > 1) return fail(fmt::format("in Live's Plug-Ins {} times", places->size()));
        const auto& path = places->front();

        const std::string file = url.filename().string();
        bool listed = false;
        for (int attempt = 0; attempt < browseAttempts && !listed; ++attempt) {
            listed = listsFile(bridge, path, file);
            if (!listed) pause(browsePauseSeconds);
        }
        if (!listed) return fail("its preset is not in Live's browser yet");

        const auto before = deviceCount(bridge, *index);
        if (!before) return fail("the track's devices could not be read");
        auto presetPath = path;
        presetPath.push_back(file);
        const auto loaded =
            bridge.request("load_plugin_preset", Value{{"index", *index}, {"expected", track}, {"path", presetPath}});
        if (!loaded) {
            if (loaded.error().kind == AbletonBridge::Failure::Case::timedOut)
                return fail("Live took too long to answer \u2014 check the track in Live");
            const auto& error = loaded.error();
            return fail("Live refused it: " + (error.text.empty() ? error.description() : error.text));
        }

        std::int64_t after = *before;
        const auto deadline = platform::clock().deadlineAfter(platform::Seconds(wait));
        while (platform::clock().monotonicNow() < deadline) {
            pause(devicePollSeconds);
            const auto devices = bridge.request("devices", Value{{"index", *index}});
            if (const auto count = devices ? devicesListed(*devices) : std::nullopt) after = *count;
            if (after != *before) break;
        }
        if (after != *before + 1)
            return fail(fmt::format("Live's track went from {} to {} devices", *before, after));
        slots.push_back({plugin, "loaded with its state", true});
    }
    return done();
}

}  // namespace tavrel::LiveChains
