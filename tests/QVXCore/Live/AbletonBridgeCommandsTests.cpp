// The typed commands: the arguments each sends and how each reads its reply,
// against a peer that answers one request with a given result.
#include <gtest/gtest.h>

#include <functional>

#include "BridgeTestPeer.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

using Bridge = AbletonBridge;
using Failure = Bridge::Failure;
using test::BridgePeer;
using Value = Json::Value;

Value parse(std::string_view text) {
    auto value = Json::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Value());
}

// Runs `call` on a connection whose script announced `hello` and answers
// the one request with `result`; `request` receives what was sent (null
// when nothing was).
template <class Call>
auto replying(const Value& result, Call call, Value* request = nullptr, Value hello = 12) {
    test::TempDir dir;
    BridgePeer peer(dir / "bridge");
    Value seen;
    peer.serve([&](BridgePeer::Connection& c) {
        if (!c.handshake(hello)) return;
        if (auto sent = c.answer(result)) seen = *sent;
    });
    auto bridge = Bridge::connect(peer.folder(), 5);
    if (!bridge) ADD_FAILURE() << bridge.error().description();
    auto outcome = call(**bridge);
    bridge->reset();
    peer.join();
    if (request) *request = seen;
    return outcome;
}

// MARK: Tracks and clips

TEST(AbletonBridgeTracks, ObjectsWithoutIndexOrNameAreSkippedAndFieldsDefault) {
    const auto tracks = replying(parse(R"([
        {"index": 0, "name": "Kick", "folder": true, "group": "Drums", "color_index": 3, "color": 255,
         "clips": 2.0, "devices": 1, "mute": false, "solo": true, "arrangement_clips": 0},
        {"index": 1},
        {"index": 2, "name": "Bass", "clips": 2.5, "devices": "2", "color_index": "3", "mute": 1},
        {"index": 2.5, "name": "Half"}
    ])"),
                                 [](Bridge& b) { return b.tracks(); });
    ASSERT_TRUE(tracks);
    ASSERT_EQ(tracks->size(), 2u);
    EXPECT_EQ((*tracks)[0], (Bridge::Track{0, "Kick", true, "Drums", 3, 255, 2, 1, false, true, 0}));
    Bridge::Track bass;
    bass.index = 2;
    bass.name = "Bass";
    EXPECT_EQ((*tracks)[1], bass) << "mistyped fields are missing, not failures";
}

TEST(AbletonBridgeTracks, ListsOfOtherThanObjectsAreMalformed) {
    for (const char* result : {R"({"index": 0})", R"([{"index": 0, "name": "A"}, 3])", "null"}) {
        SCOPED_TRACE(result);
        EXPECT_EQ(replying(parse(result), [](Bridge& b) { return b.tracks(); }).error(), Failure::malformed());
        EXPECT_EQ(replying(parse(result), [](Bridge& b) { return b.deleteEmptyTrack(0, "A"); }).error(),
                  Failure::malformed());
    }
}

TEST(AbletonBridgeTracks, ChangesSendIndexAndExpectedName) {
    struct Case {
        const char* name;
        std::function<bool(Bridge&)> call;  // whether the reply was read as expected
        Value result;
        Value request;
    };
    const std::vector<Case> cases = {
        {"delete",
         [](Bridge& b) { return b.deleteEmptyTrack(5, "Empty")->empty(); },
         Value::array(),
         {{"op", "delete_empty"}, {"index", 5}, {"expected", "Empty"}}},
        {"colour",
         [](Bridge& b) {
             return *b.setColor(1, "Kick", 7) == Bridge::ColorReport{7, std::nullopt};
         },
         {{"color_index", 7}, {"color", "red"}},
         {{"op", "set_color"}, {"index", 1}, {"expected", "Kick"}, {"color_index", 7}}},
        {"rename",
         [](Bridge& b) { return *b.renameTrack(1, "Kick", "Kick In") == "Kick In"; },
         {{"name", "Kick In"}},
         {{"op", "rename"}, {"index", 1}, {"expected", "Kick"}, {"name", "Kick In"}}},
        {"show",
         [](Bridge& b) { return b.showTrack(2, "Snare").has_value(); },
         "anything",
         {{"op", "show_track"}, {"index", 2}, {"expected", "Snare"}}},
        {"solo",
         [](Bridge& b) { return *b.setSolo(3, "Bass", true) == true; },
         {{"solo", true}},
         {{"op", "set_solo"}, {"index", 3}, {"expected", "Bass"}, {"solo", true}}},
        {"send",
         [](Bridge& b) {
             return *b.setSend(3, "Bass", 0, 0.5) == Bridge::SendLevels{0, 0.5};
         },
         {{"before", 0}, {"now", 0.5}},
         {{"op", "set_send"}, {"index", 3}, {"expected", "Bass"}, {"send", 0}, {"value", 0.5}}},
        {"clips", [](Bridge& b) { return b.clips(4)->size() == 0; }, Value::array(), {{"op", "clips"}, {"index", 4}}},
        {"name clips",
         [](Bridge& b) {
             return *b.nameClips(4, "Vox", "Vox") == std::vector<Bridge::Clip>{{"Vox", true}};
         },
         parse(R"([{"name": "Vox", "arrangement": true}])"),
         {{"op", "name_clips"}, {"index", 4}, {"expected", "Vox"}, {"name", "Vox"}}},
        {"to arrangement",
         [](Bridge& b) {
             return *b.clipToArrangement(1, "Kick", 0) == Bridge::ArrangementCopy{1, 4.0};
         },
         {{"arrangement_clips", 1}, {"last_event_time", 4}},
         {{"op", "clip_to_arrangement"}, {"index", 1}, {"expected", "Kick"}, {"time", 0.0}}},
        {"undo", [](Bridge& b) { return *b.undo(); }, {{"undone", true}}, {{"op", "undo"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value request;
        EXPECT_TRUE(replying(c.result, c.call, &request));
        request.erase("id");
        EXPECT_EQ(request, c.request);
    }
}

TEST(AbletonBridgeTracks, RepliesLackingWhatTheCommandNeedsAreMalformed) {
    const auto fails = [](const Value& result, std::function<bool(Bridge&)> call) {
        return replying(result, [&](Bridge& b) { return call(b); });
    };
    const auto malformed = [](auto outcome) { return !outcome && outcome.error() == Failure::malformed(); };
    EXPECT_TRUE(fails(Value::array(), [&](Bridge& b) { return malformed(b.setColor(0, "A", 1)); }));
    EXPECT_TRUE(fails(Value::object(), [&](Bridge& b) { return malformed(b.renameTrack(0, "A", "B")); }));
    EXPECT_TRUE(fails({{"solo", "yes"}}, [&](Bridge& b) { return malformed(b.setSolo(0, "A", true)); }));
    EXPECT_TRUE(fails({{"before", 0}}, [&](Bridge& b) { return malformed(b.setSend(0, "A", 0, 1)); }));
    EXPECT_TRUE(fails("x", [&](Bridge& b) { return malformed(b.clipToArrangement(0, "A", 0)); }));
    EXPECT_TRUE(fails({1}, [&](Bridge& b) { return malformed(b.clips(0)); }));
}

TEST(AbletonBridgeTracks, ClipsAndUndoReadWhatTheyCan) {
    EXPECT_EQ(*replying(parse("[{}, {}]"), [](Bridge& b) { return b.clips(0); }), (std::vector<Bridge::Clip>{{}, {}}));
    EXPECT_EQ(*replying(Value::object(), [](Bridge& b) { return b.clipToArrangement(0, "A", 0); }),
              Bridge::ArrangementCopy{});
    EXPECT_FALSE(*replying(Value(), [](Bridge& b) { return b.undo(); }));
    EXPECT_FALSE(*replying({{"undone", 1}}, [](Bridge& b) { return b.undo(); }));
}

// MARK: Song, music and loop

TEST(AbletonBridgeSong, EmptyReplyGivesEmptyFields) {
    const auto song = replying(Value::object(), [](Bridge& b) { return b.song(); });
    ASSERT_TRUE(song);
    EXPECT_EQ(*song, Bridge::Song{});
    EXPECT_EQ(song->beatsPerBar(), 4);
}

TEST(AbletonBridgeSong, FieldsAreReadByKind) {
    const auto song = replying(parse(R"({"tempo": 120, "root_note": 2.0, "scale_name": "Minor",
        "scale_intervals": [0, 2, 3], "song_length": 64.5, "last_event_time": 60, "loop_start": 8,
        "loop_length": 16, "is_playing": false, "signature_numerator": 6, "signature_denominator": 8,
        "scale_mode": true})"),
                               [](Bridge& b) { return b.song(); });
    ASSERT_TRUE(song);
    EXPECT_EQ(song->tempo, 120.0);
    EXPECT_EQ(song->rootNote, 2);
    EXPECT_EQ(song->scaleName, "Minor");
    EXPECT_EQ(song->scaleIntervals, (std::vector<std::int64_t>{0, 2, 3}));
    EXPECT_EQ(song->lastEventTime, 60.0);
    EXPECT_EQ(song->loop, (Bridge::Loop{false, 8, 16})) << "a loop without its flag is off";
    EXPECT_EQ(song->isPlaying, false);
    EXPECT_EQ(song->beatsPerBar(), 3);
    EXPECT_EQ(song->scaleMode, true);

    const auto odd = replying(parse(R"({"root_note": 2.5, "scale_intervals": [0, "2"], "loop_start": 8})"),
                              [](Bridge& b) { return b.song(); });
    EXPECT_EQ(odd->rootNote, std::nullopt);
    EXPECT_TRUE(odd->scaleIntervals.empty());
    EXPECT_EQ(odd->loop, std::nullopt);
    EXPECT_EQ(replying("x", [](Bridge& b) { return b.song(); }).error(), Failure::malformed());
}

TEST(AbletonBridgeSong, BeatsPerBar) {
    struct Case {
        std::optional<std::int64_t> numerator, denominator;
        double beats;
    };
    for (const auto& c : {Case{6, 8, 3}, Case{7, 4, 7}, Case{4, 4, 4}, Case{0, 4, 4}, Case{3, std::nullopt, 4},
                          Case{std::nullopt, 4, 4}, Case{3, 0, 4}}) {
        Bridge::Song song;
        song.signatureNumerator = c.numerator;
        song.signatureDenominator = c.denominator;
        EXPECT_EQ(song.beatsPerBar(), c.beats);
    }
}

TEST(AbletonBridgeSong, MusicProfilesNeedTwelveNumbers) {
    const auto music = replying(parse(R"([
        {"index": 1, "drums": true, "beats": [1,0,0,0,0,0,0,0.5,0,0,0,0], "notes": 3, "files": ["/a.wav"]},
        {"index": 2, "beats": [1,1,1,1,1,1,1,1,1,1,1]},
        {"beats": [1,0,0,0,0,0,0,0,0,0,0,0]},
        {"index": 4, "beats": [1,0,0,0,0,0,0,0,0,0,0,"1"], "files": ["/a.wav", 2]}
    ])"),
                                [](Bridge& b) { return b.music(); });
    ASSERT_TRUE(music);
    ASSERT_EQ(music->size(), 3u);
    EXPECT_EQ((*music)[0], (Bridge::TrackMusic{1, true, {1, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0}, 3, {"/a.wav"}}));
    Bridge::TrackMusic silent;
    silent.index = 2;
    EXPECT_EQ((*music)[1], silent) << "eleven numbers give zeros; no notes give 0";
    silent.index = 4;
    EXPECT_EQ((*music)[2], silent);
    EXPECT_EQ(replying(parse("[1]"), [](Bridge& b) { return b.music(); }).error(), Failure::malformed());
}

TEST(AbletonBridgeSong, SelectedClipNeedsAScriptOfVersion12) {
    for (const Value& hello : {Value(11), Value()}) {
        Value request;
        const auto clip = replying(
            Value::object(), [](Bridge& b) { return b.selectedClip(); }, &request, hello);
        EXPECT_EQ(clip.error(), Failure::live(std::string(Bridge::olderScriptSentence)));
        EXPECT_TRUE(request.is_null()) << "nothing is sent to an older script";
    }
    EXPECT_EQ(*replying(Value(), [](Bridge& b) { return b.selectedClip(); }), std::nullopt);
    EXPECT_EQ(*replying({1}, [](Bridge& b) { return b.selectedClip(); }), std::nullopt);
    const Value clip{{"is_audio", true}, {"file_path", "/a.wav"}};
    EXPECT_EQ(*replying(clip, [](Bridge& b) { return b.selectedClip(); }), clip);
}

TEST(AbletonBridgeSong, SetLoopNeedsBothLoops) {
    Value request;
    const auto change = replying(
        parse(R"({"before": {"loop_start": 0, "loop_length": 4, "loop": true},
                                          "now": {"loop_start": 8, "loop_length": 16.5}})"),
        [](Bridge& b) { return b.setLoop(8, 16.5, false); }, &request);
    EXPECT_EQ(*change, (Bridge::LoopChange{{true, 0, 4}, {false, 8, 16.5}}));
    EXPECT_EQ(request, (Value{{"op", "set_loop"}, {"id", 1}, {"start", 8.0}, {"length", 16.5}, {"on", false}}));
    EXPECT_EQ(replying(parse(R"({"before": {"loop_start": 0, "loop_length": 4}, "now": {"loop_start": 8}})"),
                       [](Bridge& b) { return b.setLoop(8, 16, true); })
                  .error(),
              Failure::malformed());
}

// MARK: Devices and parameters

TEST(AbletonBridgeDevices, DevicesAndParametersReadWithDefaults) {
    Value request;
    const auto devices = replying(
        parse(R"([
        {"path": [0], "name": "Auto-Tune", "class": "AuPluginDevice", "display": "Auto-Tune Pro", "parameters": [
            {"name": "Key"},
            {"name": "Scale", "value": 2, "text": "Minor", "display": "Minor", "min": 0, "max": 2,
             "quantized": true, "enabled": false, "automated": true},
            {"name": "Odd", "enabled": "no"},
            {"value": 1}
        ]},
        {"path": [0, 1, 2], "name": "Simpler", "parameters": [1, 2]},
        {"path": [0, "1"], "name": "Dropped"},
        {"path": [1]}
    ])"),
        [](Bridge& b) { return b.allDevices(2, true); }, &request);
    ASSERT_TRUE(devices);
    EXPECT_EQ(request, (Value{{"op", "all_devices"}, {"id", 1}, {"index", 2}, {"parameters", true}}));
    ASSERT_EQ(devices->size(), 2u);
    const auto& tuner = (*devices)[0];
    EXPECT_EQ(tuner.className, "AuPluginDevice");
    EXPECT_EQ(tuner.displayName, "Auto-Tune Pro");
    ASSERT_EQ(tuner.parameters.size(), 3u);
    Bridge::DeviceParameter key;
    key.name = "Key";
    EXPECT_EQ(tuner.parameters[0], key);
    EXPECT_EQ(tuner.parameters[1], (Bridge::DeviceParameter{"Scale", 2, "Minor", "Minor", 0, 2, true, false, true}));
    EXPECT_TRUE(tuner.parameters[2].enabled) << "only a JSON false switches it off";
    EXPECT_EQ((*devices)[1], (Bridge::Device{{0, 1, 2}, "Simpler", "", "", {}}));
    EXPECT_EQ(replying(Value::object(), [](Bridge& b) { return b.allDevices(0, true); }).error(), Failure::malformed());
}

TEST(AbletonBridgeDevices, ParameterValuesKeepOnlyWholeChoices) {
    Value request;
    const auto choices = replying(
        parse(R"([{"value": 1, "text": "C"}, {"value": 2}, {"text": "D"}])"),
        [](Bridge& b) {
            return b.parameterValues(4, "Vox", {0, 1, 0}, "Tuner", "Key");
        },
        &request);
    EXPECT_EQ(*choices, (std::vector<Bridge::Choice>{{1, "C", ""}}));
    EXPECT_EQ(request, (Value{{"op", "parameter_values"},
                              {"id", 1},
                              {"index", 4},
                              {"expected", "Vox"},
                              {"path", {0, 1, 0}},
                              {"device", "Tuner"},
                              {"parameter", "Key"}}));
}

TEST(AbletonBridgeDevices, SetParameterNeedsBothValues) {
    Value request;
    const auto change = replying(
        parse(R"({"before": {"value": 0, "text": "C", "display": "C"}, "now": {"value": 4}})"),
        [](Bridge& b) { return b.setDeviceParameter(4, "Vox", {0}, "Tuner", "Key", 4); }, &request);
    EXPECT_EQ(*change, (Bridge::ChoiceChange{{0, "C", "C"}, {4, "", ""}}));
    EXPECT_EQ(request["value"], 4.0);
    EXPECT_EQ(replying(parse(R"({"before": {"value": 0, "text": "C"}, "now": {"text": "E"}})"),
                       [](Bridge& b) { return b.setDeviceParameter(4, "Vox", {0}, "Tuner", "Key", 4); })
                  .error(),
              Failure::malformed());
}

TEST(AbletonBridgeDevices, SweepRunsRepeatTheirTextAsDisplay) {
    Value request;
    const auto sweep = replying(
        parse(R"({"runs": [{"value": 0, "text": "C"}, {"value": 1, "text": "C#"}, {"value": 2}]})"),
        [](Bridge& b) { return b.parameterSweep(4, "Vox", {0}, "Tuner", "Key", 49, 1); }, &request);
    EXPECT_EQ(*sweep, (Bridge::Sweep{{{0, "C", "C"}, {1, "C#", "C#"}}, false}));
    EXPECT_EQ(request["samples"], 49);
    EXPECT_EQ(request["settle"], 1);
    EXPECT_TRUE(replying(parse(R"({"runs": [], "back": true})"), [](Bridge& b) {
                    return b.parameterSweep(0, "A", {0}, "D", "P", 2, 0);
                })->back);
    EXPECT_EQ(
        replying(parse(R"({"runs": {}})"), [](Bridge& b) { return b.parameterSweep(0, "A", {0}, "D", "P", 2, 0); })
            .error(),
        Failure::malformed());
}

TEST(AbletonBridgeDevices, LoadLiveDeviceIgnoresTheResultButNotAnError) {
    Value request;
    EXPECT_TRUE(replying(
        Value(), [](Bridge& b) { return b.loadLiveDevice(6, "Blank", "Auto Shift"); }, &request));
    EXPECT_EQ(
        request,
        (Value{{"op", "load_live_device"}, {"id", 1}, {"index", 6}, {"expected", "Blank"}, {"name", "Auto Shift"}}));
}

}  // namespace
}  // namespace tavrel
