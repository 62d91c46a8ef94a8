// The typed commands: one request each, then the reply read into its type.
// Missing or mistyped optional fields take their defaults; only the shapes
// a caller cannot do without fail with malformed.
#include <algorithm>
#include <utility>

#include "QVXCore/Live/AbletonBridge.h"

namespace tavrel {

namespace {

using Bridge = AbletonBridge;
using Value = Json::Value;

template <class T>
Bridge::Result<T> malformed() {
    return std::unexpected(Bridge::Failure::malformed());
}

std::optional<std::string> textField(std::string_view key, const Value& object) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> flagField(std::string_view key, const Value& object) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

bool isListOfObjects(const Value& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Value& e) { return e.is_object(); });
}

// Every entry a whole number, or none.
std::optional<std::vector<std::int64_t>> integerList(std::string_view key, const Value& object) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return std::nullopt;
    std::vector<std::int64_t> list;
    for (const Value& entry : *it) {
        const auto number = Bridge::integerValue(entry);
        if (!number) return std::nullopt;
        list.push_back(*number);
    }
    return list;
}

std::vector<std::string> textList(std::string_view key, const Value& object) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return {};
    std::vector<std::string> list;
    for (const Value& entry : *it) {
        if (!entry.is_string()) return {};
        list.push_back(entry.get<std::string>());
    }
    return list;
}

Value trackArguments(std::int64_t index, std::string_view expected) {
    return Value{{"index", index}, {"expected", std::string(expected)}};
}

Value parameterArguments(std::int64_t index, std::string_view expected, const std::vector<std::int64_t>& path,
                         std::string_view device, std::string_view parameter) {
    Value arguments = trackArguments(index, expected);
    arguments["path"] = path;
    arguments["device"] = std::string(device);
    arguments["parameter"] = std::string(parameter);
    return arguments;
}

std::optional<Bridge::Track> readTrack(const Value& object) {
    const auto index = Bridge::integerField("index", object);
    auto name = textField("name", object);
    if (!index || !name) return std::nullopt;
    Bridge::Track track;
    track.index = *index;
    track.name = std::move(*name);
    track.folder = flagField("folder", object).value_or(false);
    track.group = textField("group", object);
    track.colorIndex = Bridge::integerField("color_index", object);
    track.color = Bridge::integerField("color", object);
    track.clipCount = Bridge::integerField("clips", object);
    track.deviceCount = Bridge::integerField("devices", object);
    track.muted = flagField("mute", object);
    track.soloed = flagField("solo", object);
    track.arrangementClipCount = Bridge::integerField("arrangement_clips", object);
    return track;
}

Bridge::Result<std::vector<Bridge::Track>> readTracks(const Value& result) {
    if (!isListOfObjects(result)) return malformed<std::vector<Bridge::Track>>();
    std::vector<Bridge::Track> tracks;
    for (const Value& object : result)
        if (auto track = readTrack(object)) tracks.push_back(std::move(*track));
    return tracks;
}

Bridge::Result<std::vector<Bridge::Clip>> readClips(const Value& result) {
    if (!isListOfObjects(result)) return malformed<std::vector<Bridge::Clip>>();
    std::vector<Bridge::Clip> clips;
    for (const Value& object : result)
        clips.push_back({textField("name", object).value_or(""), flagField("arrangement", object).value_or(false)});
    return clips;
}

std::optional<Bridge::Loop> readLoop(const Value& object) {
    if (!object.is_object()) return std::nullopt;
    const auto start = Bridge::numberField("loop_start", object);
    const auto length = Bridge::numberField("loop_length", object);
    if (!start || !length) return std::nullopt;
    return Bridge::Loop{flagField("loop", object).value_or(false), *start, *length};
}

std::array<double, 12> readProfile(const Value& object) {
    std::array<double, 12> profile{};
    const auto it = object.find("beats");
    if (it == object.end() || !it->is_array() || it->size() != profile.size()) return profile;
    for (const Value& entry : *it)
        if (!entry.is_number()) return profile;
    for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = (*it)[i].get<double>();
    return profile;
}

Bridge::DeviceParameter readParameter(const Value& object, std::string name) {
    Bridge::DeviceParameter parameter;
    parameter.name = std::move(name);
    parameter.value = Bridge::numberField("value", object).value_or(0);
    parameter.text = textField("text", object).value_or("");
    parameter.display = textField("display", object).value_or("");
    parameter.min = Bridge::numberField("min", object);
    parameter.max = Bridge::numberField("max", object);
    parameter.quantized = flagField("quantized", object).value_or(false);
    parameter.enabled = flagField("enabled", object).value_or(true);
    parameter.automated = flagField("automated", object).value_or(false);
    return parameter;
}

std::optional<Bridge::Device> readDevice(const Value& object) {
    auto path = integerList("path", object);
    auto name = textField("name", object);
    if (!path || !name) return std::nullopt;
    Bridge::Device device;
    device.path = std::move(*path);
    device.name = std::move(*name);
    device.className = textField("class", object).value_or("");
    device.displayName = textField("display", object).value_or("");
    if (const auto parameters = object.find("parameters"); parameters != object.end() && isListOfObjects(*parameters)) {
        for (const Value& entry : *parameters)
            if (auto parameterName = textField("name", entry))
                device.parameters.push_back(readParameter(entry, std::move(*parameterName)));
    }
    return device;
}

// A value object with a number `value` and a text `text`; `display` copies
// the text in sweeps, and is left empty in value lists.
std::optional<Bridge::Choice> readChoice(const Value& object, bool displayIsText) {
    const auto value = Bridge::numberField("value", object);
    auto text = textField("text", object);
    if (!value || !text) return std::nullopt;
    std::string display = displayIsText ? *text : std::string();
    return Bridge::Choice{*value, std::move(*text), std::move(display)};
}

std::optional<Bridge::Choice> readChangedChoice(const Value& object) {
    if (!object.is_object()) return std::nullopt;
    const auto value = Bridge::numberField("value", object);
    if (!value) return std::nullopt;
    return Bridge::Choice{*value, textField("text", object).value_or(""), textField("display", object).value_or("")};
}

const Value& member(const Value& object, const char* key) {
    static const Value none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

}  // namespace

// MARK: Tracks and clips

Bridge::Result<std::vector<Bridge::Track>> AbletonBridge::Replies::tracks(const Value& result) {
    return readTracks(result);
}

Bridge::Result<Bridge::ColorReport> AbletonBridge::Replies::colorReport(const Value& result) {
    if (!result.is_object()) return malformed<ColorReport>();
    return ColorReport{integerField("color_index", result), integerField("color", result)};
}

Bridge::Result<std::string> AbletonBridge::Replies::renamed(const Value& result) {
    if (!result.is_object()) return malformed<std::string>();
    auto renamed = textField("name", result);
    if (!renamed) return malformed<std::string>();
    return std::move(*renamed);
}

Bridge::Result<bool> AbletonBridge::Replies::soloed(const Value& result) {
    if (!result.is_object()) return malformed<bool>();
    const auto soloed = flagField("solo", result);
    if (!soloed) return malformed<bool>();
    return *soloed;
}

Bridge::Result<Bridge::SendLevels> AbletonBridge::Replies::sendLevels(const Value& result) {
    const auto before = numberField("before", result);
    const auto now = numberField("now", result);
    if (!before || !now) return malformed<SendLevels>();
    return SendLevels{*before, *now};
}

Bridge::Result<std::vector<Bridge::Clip>> AbletonBridge::Replies::clips(const Value& result) {
    return readClips(result);
}

Bridge::Result<Bridge::ArrangementCopy> AbletonBridge::Replies::arrangementCopy(const Value& result) {
    if (!result.is_object()) return malformed<ArrangementCopy>();
    return ArrangementCopy{integerField("arrangement_clips", result), numberField("last_event_time", result)};
}

bool AbletonBridge::Replies::undone(const Value& result) {
    return result.is_object() && flagField("undone", result).value_or(false);
}

Bridge::Result<std::vector<Bridge::Track>> AbletonBridge::tracks() {
    auto result = request("tracks");
    if (!result) return std::unexpected(result.error());
    return Replies::tracks(*result);
}

Bridge::Result<std::vector<Bridge::Track>> AbletonBridge::deleteEmptyTrack(std::int64_t index,
                                                                           std::string_view expected) {
    auto result = request("delete_empty", trackArguments(index, expected));
    if (!result) return std::unexpected(result.error());
    return Replies::tracks(*result);
}

Bridge::Result<Bridge::ColorReport> AbletonBridge::setColor(std::int64_t index, std::string_view expected,
                                                            std::int64_t colorIndex) {
    Value arguments = trackArguments(index, expected);
    arguments["color_index"] = colorIndex;
    auto result = request("set_color", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return Replies::colorReport(*result);
}

Bridge::Result<std::string> AbletonBridge::renameTrack(std::int64_t index, std::string_view expected,
                                                       std::string_view name) {
    Value arguments = trackArguments(index, expected);
    arguments["name"] = std::string(name);
    auto result = request("rename", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return Replies::renamed(*result);
}

Bridge::Result<void> AbletonBridge::showTrack(std::int64_t index, std::string_view expected) {
    auto result = request("show_track", trackArguments(index, expected));
    if (!result) return std::unexpected(result.error());
    return {};
}

Bridge::Result<bool> AbletonBridge::setSolo(std::int64_t index, std::string_view expected, bool solo) {
    Value arguments = trackArguments(index, expected);
    arguments["solo"] = solo;
    auto result = request("set_solo", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return Replies::soloed(*result);
}

Bridge::Result<Bridge::SendLevels> AbletonBridge::setSend(std::int64_t index, std::string_view expected,
                                                          std::int64_t send, double value) {
    Value arguments = trackArguments(index, expected);
    arguments["send"] = send;
    arguments["value"] = value;
    auto result = request("set_send", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return Replies::sendLevels(*result);
}

Bridge::Result<std::vector<Bridge::Clip>> AbletonBridge::clips(std::int64_t index) {
    auto result = request("clips", Value{{"index", index}});
    if (!result) return std::unexpected(result.error());
    return Replies::clips(*result);
}

Bridge::Result<std::vector<Bridge::Clip>> AbletonBridge::nameClips(std::int64_t index, std::string_view expected,
                                                                   std::string_view name) {
    Value arguments = trackArguments(index, expected);
    arguments["name"] = std::string(name);
    auto result = request("name_clips", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return Replies::clips(*result);
}

Bridge::Result<Bridge::ArrangementCopy> AbletonBridge::clipToArrangement(std::int64_t index, std::string_view expected,
                                                                         double time) {
    Value arguments = trackArguments(index, expected);
    arguments["time"] = time;
    auto result = request("clip_to_arrangement", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return Replies::arrangementCopy(*result);
}

Bridge::Result<bool> AbletonBridge::undo() {
    auto result = request("undo");
    if (!result) return std::unexpected(result.error());
    return Replies::undone(*result);
}

// MARK: Song, music and loop

double AbletonBridge::Song::beatsPerBar() const {
    if (!signatureNumerator || *signatureNumerator < 1 || !signatureDenominator || *signatureDenominator < 1) return 4;
    return static_cast<double>(*signatureNumerator) * 4.0 / static_cast<double>(*signatureDenominator);
}

Bridge::Result<Bridge::Song> AbletonBridge::Replies::song(const Value& result) {
    if (!result.is_object()) return malformed<Song>();
    const Value& object = result;
    Song song;
    song.tempo = numberField("tempo", object);
    song.rootNote = integerField("root_note", object);
    song.scaleName = textField("scale_name", object);
    if (auto intervals = integerList("scale_intervals", object)) song.scaleIntervals = std::move(*intervals);
    song.songLength = numberField("song_length", object);
    song.lastEventTime = numberField("last_event_time", object);
    song.loop = readLoop(object);
    song.isPlaying = flagField("is_playing", object);
    song.signatureNumerator = integerField("signature_numerator", object);
    song.signatureDenominator = integerField("signature_denominator", object);
    song.scaleMode = flagField("scale_mode", object);
    return song;
}

Bridge::Result<std::vector<Bridge::TrackMusic>> AbletonBridge::Replies::music(const Value& result) {
    if (!isListOfObjects(result)) return malformed<std::vector<TrackMusic>>();
    std::vector<TrackMusic> tracks;
    for (const Value& object : result) {
        const auto index = integerField("index", object);
        if (!index) continue;
        TrackMusic music;
        music.index = *index;
        music.drums = flagField("drums", object).value_or(false);
        music.beats = readProfile(object);
        music.noteCount = integerField("notes", object).value_or(0);
        music.files = textList("files", object);
        tracks.push_back(std::move(music));
    }
    return tracks;
}

std::optional<Json::Value> AbletonBridge::Replies::selectedClip(Json::Value result) {
    if (!result.is_object()) return std::nullopt;
    return result;
}

Bridge::Result<Bridge::LoopChange> AbletonBridge::Replies::loopChange(const Value& result) {
    if (!result.is_object()) return malformed<LoopChange>();
    const auto before = readLoop(member(result, "before"));
    const auto now = readLoop(member(result, "now"));
    if (!before || !now) return malformed<LoopChange>();
    return LoopChange{*before, *now};
}

Bridge::Result<Bridge::Song> AbletonBridge::song() {
    auto result = request("song");
    if (!result) return std::unexpected(result.error());
    return Replies::song(*result);
}

Bridge::Result<std::vector<Bridge::TrackMusic>> AbletonBridge::music() {
    auto result = request("music");
    if (!result) return std::unexpected(result.error());
    return Replies::music(*result);
}

Bridge::Result<std::optional<Json::Value>> AbletonBridge::selectedClip() {
    if (!scriptVersion_ || *scriptVersion_ < selectedClipVersion)
        return std::unexpected(Failure::live(std::string(olderScriptSentence)));
    auto result = request("selected_clip");
    if (!result) return std::unexpected(result.error());
    return Replies::selectedClip(std::move(*result));
}

Bridge::Result<Bridge::LoopChange> AbletonBridge::setLoop(double start, double length, bool on) {
    auto result = request("set_loop", Value{{"start", start}, {"length", length}, {"on", on}});
    if (!result) return std::unexpected(result.error());
    return Replies::loopChange(*result);
}

// MARK: Devices and parameters

Bridge::Result<std::vector<Bridge::Device>> AbletonBridge::Replies::devices(const Value& result) {
    if (!isListOfObjects(result)) return malformed<std::vector<Device>>();
    std::vector<Device> devices;
    for (const Value& object : result)
        if (auto device = readDevice(object)) devices.push_back(std::move(*device));
    return devices;
}

Bridge::Result<std::vector<Bridge::Choice>> AbletonBridge::Replies::choices(const Value& result) {
    if (!isListOfObjects(result)) return malformed<std::vector<Choice>>();
    std::vector<Choice> choices;
    for (const Value& object : result)
        if (auto choice = readChoice(object, false)) choices.push_back(std::move(*choice));
    return choices;
}

Bridge::Result<Bridge::ChoiceChange> AbletonBridge::Replies::choiceChange(const Value& result) {
    if (!result.is_object()) return malformed<ChoiceChange>();
    auto before = readChangedChoice(member(result, "before"));
    auto now = readChangedChoice(member(result, "now"));
    if (!before || !now) return malformed<ChoiceChange>();
    return ChoiceChange{std::move(*before), std::move(*now)};
}

Bridge::Result<Bridge::Sweep> AbletonBridge::Replies::sweep(const Value& result) {
    if (!result.is_object()) return malformed<Sweep>();
    const Value& runs = member(result, "runs");
    if (!isListOfObjects(runs)) return malformed<Sweep>();
    Sweep sweep;
    for (const Value& object : runs)
        if (auto choice = readChoice(object, true)) sweep.runs.push_back(std::move(*choice));
    sweep.back = flagField("back", result).value_or(false);
    return sweep;
}

Bridge::Result<std::vector<Bridge::Device>> AbletonBridge::allDevices(std::int64_t index, bool parameters) {
    auto result = request("all_devices", Value{{"index", index}, {"parameters", parameters}});
    if (!result) return std::unexpected(result.error());
    return Replies::devices(*result);
}

Bridge::Result<std::vector<Bridge::Choice>> AbletonBridge::parameterValues(std::int64_t index,
                                                                           std::string_view expected,
                                                                           const std::vector<std::int64_t>& path,
                                                                           std::string_view device,
                                                                           std::string_view parameter) {
    auto result = request("parameter_values", parameterArguments(index, expected, path, device, parameter));
    if (!result) return std::unexpected(result.error());
    return Replies::choices(*result);
}

Bridge::Result<Bridge::ChoiceChange> AbletonBridge::setDeviceParameter(std::int64_t index, std::string_view expected,
                                                                       const std::vector<std::int64_t>& path,
                                                                       std::string_view device,
                                                                       std::string_view parameter, double value) {
    Value arguments = parameterArguments(index, expected, path, device, parameter);
    arguments["value"] = value;
    auto result = request("set_device_parameter", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return Replies::choiceChange(*result);
}

Bridge::Result<Bridge::Sweep> AbletonBridge::parameterSweep(std::int64_t index, std::string_view expected,
                                                            const std::vector<std::int64_t>& path,
                                                            std::string_view device, std::string_view parameter,
                                                            std::int64_t samples, std::int64_t settle) {
    Value arguments = parameterArguments(index, expected, path, device, parameter);
    arguments["samples"] = samples;
    arguments["settle"] = settle;
    auto result = request("parameter_sweep", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return Replies::sweep(*result);
}

Bridge::Result<void> AbletonBridge::loadLiveDevice(std::int64_t index, std::string_view expected,
                                                   std::string_view name) {
    Value arguments = trackArguments(index, expected);
    arguments["name"] = std::string(name);
    auto result = request("load_live_device", std::move(arguments));
    if (!result) return std::unexpected(result.error());
    return {};
}

}  // namespace tavrel
