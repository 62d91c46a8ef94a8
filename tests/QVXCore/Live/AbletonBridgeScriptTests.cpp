// Every command of the vocabulary against our real control-surface script,
// running in Python on the stub of Live's object model (stub_live/, whose
// scenario.py describes the set each test starts from).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "BridgeTestPeer.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"
#include "ScriptHost.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Bridge = AbletonBridge;
using Failure = Bridge::Failure;
using test::ScriptHost;
using Value = Json::Value;

// The version written in the script's version.py.
std::int64_t shippedVersion() {
    const auto text = Files::read(fs::path(TAVREL_SOURCE_DIR) / "Resources/AbletonRemoteScript/Tavrel/version.py");
    if (!text) return -1;
    const auto match = Text::Regex("(?m)^VERSION = (\\d+)$", false).search(*text);
    return match ? std::stoll(*match->groups[1]) : -1;
}

// A script that died mid-test is answered with nothing; writing to it must
// not raise SIGPIPE and take the whole test executable down.
TEST(ScriptHostTest, AScriptThatDiedIsAskedWithoutTakingTheTestsDown) {
    if (!ScriptHost::pythonAvailable()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    ScriptHost host;
    ASSERT_TRUE(host.ready()) << host.problem();
    ASSERT_EQ(::kill(host.pid(), SIGKILL), 0);
    // Dead but not reaped: the host still reaps its own child.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(host.pid()), &info, WEXITED | WNOWAIT), 0);

    EXPECT_TRUE(host.state().is_null());
    EXPECT_FALSE(host.moveTrack(0, std::nullopt));
    EXPECT_FALSE(host.addTrack("Late"));
    EXPECT_FALSE(host.stop());
}

class LiveScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ScriptHost::pythonAvailable()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
        host.emplace(options());
        ASSERT_TRUE(host->ready()) << host->problem();
        auto opened = Bridge::connect(host->folder(), 5);
        ASSERT_TRUE(opened) << opened.error().description();
        bridge = std::move(*opened);
    }

    virtual ScriptHost::Options options() { return {}; }

    Value track(const char* name) {
        const Value state = host->state();
        for (const Value& entry : state["tracks"])
            if (entry["name"] == name) return entry;
        return Value();
    }

    std::optional<ScriptHost> host;
    std::unique_ptr<Bridge> bridge;
};

TEST_F(LiveScript, AnnouncesItsVersionAndListsTheTracks) {
    EXPECT_EQ(bridge->scriptVersion(), shippedVersion());
    EXPECT_GE(shippedVersion(), Bridge::selectedClipVersion);

    const auto tracks = bridge->tracks();
    ASSERT_TRUE(tracks);
    std::vector<std::string> names;
    for (const auto& t : *tracks) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Drums", "Kick", "Snare", "Bass", "Vox", "Empty", "Blank"}));
    const auto& drums = (*tracks)[0];
    EXPECT_TRUE(drums.folder);
    EXPECT_EQ(drums.group, std::nullopt);
    const auto& kick = (*tracks)[1];
    EXPECT_EQ(kick.index, 1);
    EXPECT_EQ(kick.group, "Drums");
    EXPECT_EQ(kick.clipCount, 1);
    EXPECT_EQ(kick.deviceCount, 1);
    EXPECT_EQ(kick.colorIndex, 3);
    EXPECT_TRUE(kick.color);
    EXPECT_EQ(kick.soloed, false);
    EXPECT_EQ((*tracks)[3].arrangementClipCount, 1);
    EXPECT_EQ((*tracks)[4].clipCount, 0);
}

TEST_F(LiveScript, RefusesAClientWithoutTheToken) {
    bridge.reset();
    const fs::path token = host->folder() / "live.token";
    {
        std::ofstream out(token, std::ios::trunc);
        out << "not-the-token\n";
    }
    const auto refused = Bridge::connect(host->folder(), 5);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Failure::refused("not authorised"));
}

TEST_F(LiveScript, KeepsItsFilesPrivateAndRemovesThemWhenLiveLetsItGo) {
    struct stat info {};
    ASSERT_EQ(::stat(host->folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((host->folder() / "live.token").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_TRUE(host->stop());
    // Writing to a script that has gone is a write error.
    EXPECT_EQ(bridge->tracks().error(), Failure::timedOut());
    EXPECT_FALSE(Bridge::isAvailable(host->folder()));
}

TEST_F(LiveScript, TrackChangesCheckTheExpectedName) {
    EXPECT_EQ(bridge->renameTrack(3, "Bass", "Bass Gtr"), "Bass Gtr");
    EXPECT_EQ(bridge->renameTrack(3, "Bass", "Sub").error(),
              Failure::live("Track 4 is now called “Bass Gtr”, not “Bass”. Read the tracks again."));
    EXPECT_EQ(bridge->renameTrack(9, "Bass", "Sub").error(),
              Failure::live("Live has no track 10 now. Read the tracks again."));
    EXPECT_EQ(track("Bass Gtr")["name"], "Bass Gtr");

    const auto colour = bridge->setColor(3, "Bass Gtr", 30);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->colorIndex, 30);
    EXPECT_TRUE(colour->color);
    EXPECT_FALSE(bridge->setColor(3, "Bass Gtr", 70));

    EXPECT_EQ(bridge->setSolo(3, "Bass Gtr", true), true);
    EXPECT_EQ(bridge->setSend(3, "Bass Gtr", 1, 0.75), (Bridge::SendLevels{0, 0.75}));
    EXPECT_FALSE(bridge->setSend(3, "Bass Gtr", 2, 0.75)) << "the track has two sends";
    const Value bass = track("Bass Gtr");
    EXPECT_EQ(bass["color_index"], 30);
    EXPECT_EQ(bass["solo"], true);
    EXPECT_EQ(bass["sends"], Value({0.0, 0.75}));

    // Showing a track inside a folded group opens the group and selects it.
    EXPECT_TRUE(bridge->showTrack(1, "Kick"));
    EXPECT_EQ(host->state()["selected_track"], "Kick");
    EXPECT_EQ(track("Drums")["fold_state"], false);

    EXPECT_EQ(bridge->undo(), true);
    EXPECT_EQ(track("Bass Gtr")["solo"], false);
}

TEST_F(LiveScript, DeletesOnlyEmptyTracks) {
    EXPECT_EQ(bridge->deleteEmptyTrack(3, "Bass").error(), Failure::live("“Bass” has clips, so it was not deleted."));
    EXPECT_EQ(bridge->deleteEmptyTrack(0, "Drums").error(),
              Failure::live("“Drums” is a group track, so it was not deleted."));
    EXPECT_EQ(bridge->deleteEmptyTrack(5, "Blank").error().kind, Failure::Case::live);

    const auto remaining = bridge->deleteEmptyTrack(5, "Empty");
    ASSERT_TRUE(remaining);
    ASSERT_EQ(remaining->size(), 6u);
    EXPECT_EQ(remaining->back().name, "Blank");
    EXPECT_EQ(remaining->back().index, 5);
    EXPECT_EQ(track("Empty"), Value());
}

TEST_F(LiveScript, ClipsAreNamedAndCopiedIntoTheArrangement) {
    EXPECT_EQ(bridge->clips(3), (std::vector<Bridge::Clip>{{"Bass A", false}, {"Bass B", true}}));
    EXPECT_EQ(bridge->nameClips(3, "Bass", "Bass"), (std::vector<Bridge::Clip>{{"Bass", false}, {"Bass", true}}));

    EXPECT_EQ(bridge->clipToArrangement(1, "Kick", 32), (Bridge::ArrangementCopy{1, 36.0}));
    EXPECT_EQ(track("Kick")["arrangement"], Value::array({Value::array({"Kick 1", 32.0})}));
    EXPECT_EQ(bridge->clipToArrangement(6, "Blank", 0).error(),
              Failure::live("“Blank” has no clip in its session slots."));
}

TEST_F(LiveScript, SongMusicSelectedClipAndLoop) {
    const auto song = bridge->song();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->tempo, 120.0);
    EXPECT_EQ(song->rootNote, 0);
    EXPECT_EQ(song->scaleName, "Major");
    EXPECT_EQ(song->scaleIntervals, (std::vector<std::int64_t>{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(song->loop, (Bridge::Loop{false, 0, 16}));
    EXPECT_EQ(song->lastEventTime, 16.0);
    EXPECT_EQ(song->beatsPerBar(), 4);

    const auto music = bridge->music();
    ASSERT_TRUE(music);
    ASSERT_EQ(music->size(), 6u) << "the group track has no music of its own";
    const auto& kick = (*music)[0];
    EXPECT_EQ(kick.index, 1);
    EXPECT_TRUE(kick.drums);
    const auto& bass = (*music)[2];
    EXPECT_EQ(bass.index, 3);
    EXPECT_EQ(bass.beats, (std::array<double, 12>{0, 0, 0, 0, 2.5, 0, 0, 0, 0, 1, 0, 0}))
        << "E for 2 + 0.5 beats over both clips, A for 1; the muted D does not count";
    EXPECT_EQ(bass.noteCount, 3);
    EXPECT_EQ((*music)[3].files, (std::vector<std::string>{"/audio/vox.wav"}));

    const auto clip = bridge->selectedClip();
    ASSERT_TRUE(clip && *clip);
    EXPECT_EQ((**clip)["file_path"], "/audio/vox.wav");
    EXPECT_EQ((**clip)["is_audio"], true);
    // A warped clip's markers are given as sample positions.
    EXPECT_EQ((**clip)["start"], 22050.0);
    EXPECT_EQ((**clip)["sample_rate"], 44100.0);

    EXPECT_EQ(bridge->setLoop(8, 4, true), (Bridge::LoopChange{{false, 0, 16}, {true, 8, 4}}));
    EXPECT_EQ(host->state()["loop"], Value({8.0, 4.0, true}));
    EXPECT_EQ(bridge->setLoop(8, 0, true).error(), Failure::live("A loop needs a length above 0."));
}

TEST_F(LiveScript, DevicesAndParameters) {
    const auto kickDevices = bridge->allDevices(1, true);
    ASSERT_TRUE(kickDevices);
    ASSERT_EQ(kickDevices->size(), 2u);
    EXPECT_EQ((*kickDevices)[0].className, "DrumGroupDevice");
    EXPECT_EQ((*kickDevices)[1].path, (std::vector<std::int64_t>{0, 0, 0})) << "inside the rack's first chain";
    EXPECT_EQ((*kickDevices)[1].name, "Simpler");

    const auto voxDevices = bridge->allDevices(4, true);
    ASSERT_TRUE(voxDevices);
    const auto& tuner = (*voxDevices)[0];
    ASSERT_EQ(tuner.parameters.size(), 5u);
    EXPECT_EQ(tuner.parameters[1].name, "Key");
    EXPECT_TRUE(tuner.parameters[1].quantized);
    EXPECT_EQ(tuner.parameters[1].max, 11.0);
    EXPECT_TRUE(tuner.parameters[3].automated);
    EXPECT_FALSE(tuner.parameters[4].enabled);

    const auto keys = bridge->parameterValues(4, "Vox", tuner.path, "Auto-Tune Pro", "Key");
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 12u);
    EXPECT_EQ(keys->at(4), (Bridge::Choice{4, "E", ""}));

    const auto set = bridge->setDeviceParameter(4, "Vox", tuner.path, "Auto-Tune Pro", "Key", 9);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->before, (Bridge::Choice{0, "C", "C"}));
    EXPECT_EQ(set->now.value, 9);
    EXPECT_EQ(set->now.text, "A");
    EXPECT_EQ(host->state()["parameters"]["Auto-Tune Pro/Key"], 9.0);
    EXPECT_EQ(bridge->setDeviceParameter(4, "Vox", tuner.path, "EQ Eight", "Key", 1).error(),
              Failure::live("The device there is now “Auto-Tune Pro”, not “EQ Eight”. Read the devices again."));
    EXPECT_EQ(bridge->setDeviceParameter(4, "Vox", tuner.path, "Auto-Tune Pro", "Bypass Lock", 1).error().kind,
              Failure::Case::live);

    // The plug-in shows a new value only a moment later: the sweep waits for it.
    const auto sweep = bridge->parameterSweep(4, "Vox", tuner.path, "Auto-Tune Pro", "Scale", 49, 1);
    ASSERT_TRUE(sweep);
    EXPECT_EQ(sweep->runs, (std::vector<Bridge::Choice>{
                               {0, "Major", "Major"}, {1, "Minor", "Minor"}, {2, "Chromatic", "Chromatic"}}));
    EXPECT_TRUE(sweep->back);
    EXPECT_EQ(host->state()["parameters"]["Auto-Tune Pro/Scale"], 0.0);

    const auto devices = bridge->request("devices", {{"index", 4}});
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2u);
    EXPECT_EQ((*devices)[1]["name"], "EQ Eight");
}

TEST_F(LiveScript, LoadsDevicesAndPresetsThroughTheBrowser) {
    EXPECT_TRUE(bridge->loadLiveDevice(6, "Blank", "Auto Shift"));
    EXPECT_EQ(bridge->loadLiveDevice(6, "Blank", "Auto Tune").error(),
              Failure::live("Live has no device called “Auto Tune”."));

    const auto found = bridge->request("find_plugin", {{"name", "Auto-Tune Artist"}, {"format", "AUv2"}});
    ASSERT_TRUE(found);
    const Value path{"Plug-Ins", "AUv2", "Antares", "Auto-Tune Artist"};
    EXPECT_EQ(*found, Value({path}));
    const auto listed = bridge->request("browse", {{"path", path}});
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0]["name"], "Tuner 1.aupreset");

    Value preset = path;
    preset.push_back("Tuner 1.aupreset");
    EXPECT_TRUE(bridge->request("load_plugin_preset", {{"index", 6}, {"expected", "Blank"}, {"path", preset}}));
    EXPECT_EQ(track("Blank")["devices"], Value({"Auto Shift", "Auto-Tune Artist"}));
    EXPECT_EQ(bridge->request("devices", {{"index", 6}})->size(), 2u);
}

TEST_F(LiveScript, SelectionTempoScaleAndProbe) {
    EXPECT_EQ(bridge->request("selected_track"), (Value{{"index", 3}, {"name", "Bass"}}));
    EXPECT_TRUE(bridge->request("select_track", {{"index", 4}, {"expected", "Vox"}}));
    EXPECT_EQ(bridge->request("selected_track"), (Value{{"index", 4}, {"name", "Vox"}}));

    EXPECT_EQ(bridge->request("set_tempo", {{"tempo", 98.5}}), (Value{{"tempo", 98.5}}));
    EXPECT_EQ(bridge->request("set_tempo", {{"tempo", 5}}).error().kind, Failure::Case::live);
    const auto scale = bridge->request("set_scale", {{"root_note", 9}, {"scale_name", "Minor"}});
    ASSERT_TRUE(scale);
    EXPECT_EQ((*scale)["root_note"], 9);
    EXPECT_EQ(host->state()["scale_name"], "Minor");

    // The script answers every command the application sends.
    const auto probe = bridge->request("api_probe");
    ASSERT_TRUE(probe);
    EXPECT_EQ((*probe)["script_version"], shippedVersion());
    const Value vocabulary{"all_devices",
                           "api_probe",
                           "browse",
                           "clip_to_arrangement",
                           "clips",
                           "delete_empty",
                           "devices",
                           "find_plugin",
                           "load_live_device",
                           "load_plugin_preset",
                           "music",
                           "name_clips",
                           "parameter_sweep",
                           "parameter_values",
                           "rename",
                           "select_track",
                           "selected_clip",
                           "selected_track",
                           "set_color",
                           "set_device_parameter",
                           "set_loop",
                           "set_scale",
                           "set_send",
                           "set_solo",
                           "set_tempo",
                           "show_track",
                           "song",
                           "tracks",
                           "undo"};
    EXPECT_EQ((*probe)["commands"], vocabulary);
    EXPECT_EQ(bridge->request("fly").error(), Failure::live("Tavrel’s script has no command “fly”."));
}

class OlderLiveScript : public LiveScript {
protected:
    ScriptHost::Options options() override { return {.version = 11, .live = 11}; }
};

TEST_F(OlderLiveScript, SelectedClipIsRefusedBeforeAskingAnOlderScript) {
    EXPECT_EQ(bridge->scriptVersion(), 11);
    EXPECT_EQ(bridge->selectedClip().error(), Failure::live(std::string(Bridge::olderScriptSentence)));
    // The gate is the bridge's own: the connection is unharmed.
    EXPECT_TRUE(bridge->song());
    EXPECT_EQ(bridge->request("set_scale", {{"root_note", 2}, {"scale_name", "Minor"}}).error(),
              Failure::live("This Live has no scale for the set."));
}

}  // namespace
}  // namespace tavrel
