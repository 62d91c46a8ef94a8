// The studio's Live: our script under python3 on the stub of Live's object
// model with the set opened from its file, Live's window on the in-memory
// accessibility tree reading that set, and the log Live keeps.

#include "Platform/SimulatedLive/LiveScriptProcess.h"
#include "Platform/SimulatedLive/SimulatedLive.h"
#include "Platform/SimulatedStudio/SimulatedStudio.h"
#include "Platform/System/Clock.h"
#include "Platform/System/FileWriting.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tavrel::platform {

namespace {

namespace fs = std::filesystem;

// Live's log stamps each line with the local time to the microsecond.
std::string logStamp(WallTime now) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
                        1'000'000;
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:06}", std::chrono::floor<std::chrono::seconds>(now), micros);
}

// The set's tracks as Live's window lists them: a track inside a folded
// group does not show.
std::vector<SimulatedLive::Track> windowTracks(const nlohmann::json& state) {
    std::vector<SimulatedLive::Track> tracks;
    if (!state.is_object() || !state.contains("tracks") || !state["tracks"].is_array()) return tracks;
    std::map<std::string, const nlohmann::json*> byName;
    for (const auto& track : state["tracks"])
        if (track.contains("name") && track["name"].is_string()) byName[track["name"].get<std::string>()] = &track;
    for (const auto& track : state["tracks"]) {
        SimulatedLive::Track shown{.name = track.value("name", std::string())};
        const nlohmann::json* at = &track;
        for (int depth = 0; depth < 16 && at->contains("group") && (*at)["group"].is_string(); ++depth) {
            const auto it = byName.find((*at)["group"].get<std::string>());
            if (it == byName.end()) break;
            at = it->second;
            if (at->value("fold_state", false)) shown.shows = false;
        }
        tracks.push_back(std::move(shown));
    }
    return tracks;
}

}  // namespace

std::string SimulatedStudio::liveWindowTitle(const std::string& setName) {
    return setName + " [" + setName + " Project] - Ableton Live 12 Suite";
}

std::optional<fs::path> SimulatedStudio::liveSetFile() const {
    if (!sessions_.live) return std::nullopt;
    const auto& name = sessions_.live->set.projectName;
    return folder_ / (name + " Project") / (name + ".als");
}

std::optional<fs::path> SimulatedStudio::liveLogFile() const {
    if (!sessions_.live) return std::nullopt;
    return sessions_.live->home / "Library/Preferences/Ableton" / ("Live " + sessions_.live->version) / "Log.txt";
}

bool SimulatedStudio::saveLiveSet(const fs::path& file, const StudioSession& set) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Ableton MajorVersion=\"5\" MinorVersion=\"12.0_12120\" SchemaChangeCount=\"3\" "
        "Creator=\"Ableton Live 12.1.5\" Revision=\"\">\n\t<LiveSet>\n\t\t<Tracks>\n";
    std::map<int, int> idOfNumber;  // track number → its Id
    int number = 0;
    for (const auto& track : set.tracks) {
        ++number;
        const int id = 10 + number;
        idOfNumber[number] = id;
        const char* element = track.folder ? "GroupTrack" : track.audio ? "AudioTrack" : "MidiTrack";
        int group = -1;
        if (track.parent)
            if (const auto it = idOfNumber.find(*track.parent); it != idOfNumber.end()) group = it->second;
        const auto name = xmlEscaped(track.name);
        xml += fmt::format(
            "\t\t\t<{0} Id=\"{1}\">\n\t\t\t\t<Name>\n\t\t\t\t\t<EffectiveName Value=\"{2}\" />\n"
            "\t\t\t\t\t<UserName Value=\"{2}\" />\n\t\t\t\t</Name>\n\t\t\t\t<Color Value=\"{3}\" />\n"
            "\t\t\t\t<TrackGroupId Value=\"{4}\" />\n\t\t\t\t<TrackUnfolded Value=\"{5}\" />\n",
            element, id, name, track.colourIndex.value_or(0), group, track.unfolded ? "true" : "false");
        if (!track.folder) {
            std::vector<std::string> clips = track.clips;
            if (clips.empty() && track.regions) clips.push_back(track.name);
            xml += "\t\t\t\t<DeviceChain>\n\t\t\t\t\t<MainSequencer>\n";
            xml += track.audio ? "\t\t\t\t\t\t<Sample>\n" : "\t\t\t\t\t\t<ClipTimeable>\n";
            xml += "\t\t\t\t\t\t\t<ArrangerAutomation>\n\t\t\t\t\t\t\t\t<Events>\n";
            double time = 0;
            int clipId = 0;
            for (const auto& clip : clips) {
                const auto clipName = xmlEscaped(clip);
                xml += fmt::format(
                    "\t\t\t\t\t\t\t\t\t<{0} Id=\"{1}\" Time=\"{2}\">\n"
                    "\t\t\t\t\t\t\t\t\t\t<CurrentStart Value=\"{2}\" />\n"
                    "\t\t\t\t\t\t\t\t\t\t<CurrentEnd Value=\"{3}\" />\n"
                    "\t\t\t\t\t\t\t\t\t\t<Name Value=\"{4}\" />\n",
                    track.audio ? "AudioClip" : "MidiClip", clipId++, time, time + 16, clipName);
                if (track.audio) {
                    const auto sample = xmlEscaped("Samples/Recorded/" + clip + ".wav");
                    xml += fmt::format(
                        "\t\t\t\t\t\t\t\t\t\t<SampleRef>\n\t\t\t\t\t\t\t\t\t\t\t<FileRef>\n"
                        "\t\t\t\t\t\t\t\t\t\t\t\t<RelativePathType Value=\"3\" />\n"
                        "\t\t\t\t\t\t\t\t\t\t\t\t<RelativePath Value=\"{0}\" />\n"
                        "\t\t\t\t\t\t\t\t\t\t\t\t<Path Value=\"{1}\" />\n"
                        "\t\t\t\t\t\t\t\t\t\t\t\t<Type Value=\"1\" />\n"
                        "\t\t\t\t\t\t\t\t\t\t\t</FileRef>\n\t\t\t\t\t\t\t\t\t\t</SampleRef>\n",
                        sample, xmlEscaped((file.parent_path() / ("Samples/Recorded/" + clip + ".wav")).string()));
                }
                xml += fmt::format("\t\t\t\t\t\t\t\t\t</{}>\n", track.audio ? "AudioClip" : "MidiClip");
                time += 16;
            }
            xml += "\t\t\t\t\t\t\t\t</Events>\n\t\t\t\t\t\t\t</ArrangerAutomation>\n";
            xml += track.audio ? "\t\t\t\t\t\t</Sample>\n" : "\t\t\t\t\t\t</ClipTimeable>\n";
            xml += "\t\t\t\t\t</MainSequencer>\n\t\t\t\t</DeviceChain>\n";
        }
        xml += fmt::format("\t\t\t</{}>\n", element);
    }
    xml += fmt::format(
        "\t\t</Tracks>\n\t\t<MainTrack>\n\t\t\t<DeviceChain>\n\t\t\t\t<Mixer>\n\t\t\t\t\t<Tempo>\n"
        "\t\t\t\t\t\t<Manual Value=\"{}\" />\n\t\t\t\t\t</Tempo>\n\t\t\t\t</Mixer>\n\t\t\t</DeviceChain>\n"
        "\t\t</MainTrack>\n\t</LiveSet>\n</Ableton>\n",
        set.tempo);
    const auto bytes = deflated(xml);
    return bytes && replaceFile(file, *bytes);
}

void SimulatedStudio::startLive() {
    std::lock_guard lock(mutex_);
    if (live_ || !sessions_.live) return;
    const auto& setup = *sessions_.live;
    const auto file = *liveSetFile();
    if (!saveLiveSet(file, setup.set)) throw std::runtime_error("the Live set could not be saved");
    const auto scripts = setup.installScript ? setup.installScript() : std::nullopt;
    if (!scripts) throw std::runtime_error("our script could not be put in Live's User Library");

    auto script = std::make_shared<LiveScriptProcess>(LiveScriptProcess::Options{
        .runner = setup.stub / "run_script.py", .scriptParent = *scripts, .home = setup.home, .python = setup.python});
    if (!script->ready()) throw std::runtime_error("the script did not start: " + script->problem());
    if (!script->load(file)) {
        script->stop();
        throw std::runtime_error("Live could not open " + file.string());
    }

    if (!liveEvents_) liveEvents_ = std::make_shared<RecordingEventPoster>();
    auto live = std::make_unique<SimulatedLive>(*ax_, *windows_, *liveEvents_, livePid);
    std::weak_ptr<LiveScriptProcess> weak = script;
    live->setSession({.tracks = [weak] {
                          auto process = weak.lock();
                          return process ? windowTracks(process->state()) : std::vector<SimulatedLive::Track>{};
                      },
                      .selected =
                          [weak]() -> std::optional<std::size_t> {
                          auto process = weak.lock();
                          if (!process) return std::nullopt;
                          const auto state = process->state();
                          if (!state.is_object() || !state.contains("selected_track") ||
                              !state["selected_track"].is_string())
                              return std::nullopt;
                          const auto name = state["selected_track"].get<std::string>();
                          for (std::size_t i = 0; i < state["tracks"].size(); ++i)
                              if (state["tracks"][i].value("name", std::string()) == name) return i;
                          return std::nullopt;
                      },
                      .move =
                          [weak](std::size_t index, std::optional<std::size_t> before) {
                              if (auto process = weak.lock())
                                  process->moveTrack(static_cast<int>(index),
                                                     before ? std::optional<int>(static_cast<int>(*before))
                                                            : std::nullopt);
                          }});
    live->setSetName(liveWindowTitle(setup.set.projectName));
    live->attach(*workspace_, std::string(liveBundleIdentifier), setup.version, clock().now());
    live->install();

    // What Live logs as it starts, lists its control surfaces and opens the set.
    const auto log = *liveLogFile();
    std::string text;
    {
        std::ifstream in(log, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto stamp = logStamp(clock().now());
    text += fmt::format("{0}: info: Started: Live {1}\n", stamp, setup.version);
    text += fmt::format("{0}: info: Midi Remote Scripts:\n", stamp);
    text += fmt::format("{0}: info: MidiRemoteScript: Control Surface=\"Tavrel\" loaded\n", stamp);
    text += fmt::format("{0}: info: Loading document \"{1}\"\n", stamp, file.string());
    text += fmt::format("{0}: info: Loaded document \"{1}\"\n", stamp, file.string());
    replaceFile(log, text);

    liveScript_ = std::move(script);
    live_ = std::move(live);
}

void SimulatedStudio::quitLive() {
    std::unique_ptr<SimulatedLive> gone;
    std::shared_ptr<LiveScriptProcess> script;
    {
        std::lock_guard lock(mutex_);
        gone = std::move(live_);
        script = std::move(liveScript_);
    }
    if (gone) gone->quit();
    if (script) script->stop();
    if (!gone) return;
    // A scan still reading it holds its elements; the host outlives them.
    std::lock_guard lock(mutex_);
    retiredLive_.push_back(std::move(gone));
}

bool SimulatedStudio::liveRunning() const {
    std::lock_guard lock(mutex_);
    return live_ != nullptr;
}

SimulatedLive* SimulatedStudio::live() const {
    std::lock_guard lock(mutex_);
    return live_.get();
}

LiveScriptProcess* SimulatedStudio::liveScript() const {
    std::lock_guard lock(mutex_);
    return liveScript_.get();
}

}  // namespace tavrel::platform
