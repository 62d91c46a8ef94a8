#include "ProToolsSimFixture.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/ProTools/ProToolsAudioFit.h"
#include "QVXCore/Support/Files.h"

#include <map>
#include <tuple>

namespace tavrel {
namespace {

using Failure = PTSLClient::Failure;
using Sim = platform::SimulatedProTools;
using Source = ProToolsMixSource;
using Names = std::vector<std::string>;

namespace fs = std::filesystem;

constexpr std::int64_t rate = 48'000;

// MARK: Span window

TEST(ProToolsSpanWindow, HalfASecondBeforeTenSecondsAfterWithinTheSession) {
    struct Case {
        const char* name;
        std::int64_t start, end, full;
        double rate;
        std::optional<ProToolsSpan> window;
    };
    const Case cases[] = {
        {"clips 60-90 s of 300 s", 60 * rate, 90 * rate, 300 * rate, rate, ProToolsSpan{2'856'000, 4'800'000}},
        {"starts near the session start", rate / 4, 10 * rate, 300 * rate, rate, ProToolsSpan{0, 20 * rate}},
        {"ends near the session end", 250 * rate, 295 * rate, 300 * rate, rate, ProToolsSpan{250 * rate - rate / 2, 300 * rate}},
        {"fractions of a frame dropped", 100, 200, 100'000, 1001, ProToolsSpan{0, 10'210}},
        {"covers 85%", 0, 245 * rate, 300 * rate, rate, std::nullopt},
        {"exactly 80% is not worth it", rate / 2, 230 * rate, 300 * rate, rate, std::nullopt},
        {"no rate", 0, 10, 1000, 0, std::nullopt},
        {"no session length", 0, 10, 0, rate, std::nullopt},
        {"empty span", 10, 10, 1'000'000, rate, std::nullopt},
        {"negative start", -1, 10, 1'000'000, rate, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProTools::spanWindow(c.start, c.end, c.full, c.rate), c.window) << c.name;
}

// MARK: On the simulated Pro Tools

std::int64_t framesOf(const fs::path& file) {
    auto audio = platform::AudioFile::open(file);
    return audio ? audio->length() : -1;
}

bool silentOver(const fs::path& file, std::int64_t first, std::int64_t count) {
    auto audio = platform::AudioFile::open(file);
    return audio && ProToolsAudioFit::isSilent(*audio, first, count, 0.0001f);
}

class TrackBounceTest : public test::ProToolsSimTest {
protected:
    using States = std::map<std::string, std::tuple<bool, bool, bool>>;  // soloed, muted, solo safe

    fs::path bounceFolder() const { return sessionFolder() / "Bounced Files"; }

    Names bounceFolderNames() const {
        Names names;
        for (const auto& entry : fs::directory_iterator(bounceFolder())) names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }

    States states() const {
        States out;
        for (const auto& t : pt_.state().tracks) out[t.name] = {t.soloed, t.muted, t.soloSafe};
        return out;
    }

    void addSimTrack(Sim::Track track) { pt_.addTrack(std::move(track)); }

    // A session of `seconds` at 48 kHz, open in Pro Tools `release`.
    std::shared_ptr<ProTools> session(std::int64_t seconds, const std::string& release = "2025.10") {
        auto pro = connect(release, false);
        pt_.openNewSession({.name = "Song", .folder = sessionFolder(), .sampleRate = rate, .length = seconds * rate});
        return pro;
    }

    void addClipTrack(const std::string& name, std::int64_t start, std::int64_t end, double level = 0.5) {
        addSimTrack({.name = name, .sound = {.level = level}});
        pt_.addClip({.track = name, .start = start, .end = end});
    }

    // Every exportMix sent: the file name, and the range when one was asked.
    Names exports() const {
        Names out;
        for (const auto& body : bodies(Sim::exportMix)) {
            std::string line = body["file_name"].get<std::string>();
            if (body.contains("start_time"))
                line += " " + body["start_time"]["location"].get<std::string>() + "-" +
                        body["end_time"]["location"].get<std::string>();
            out.push_back(line);
        }
        return out;
    }

    struct Run {
        PTSLClient::Result<ProTools::TrackBounces> result;
        std::vector<std::pair<std::string, std::string>> notes;
        Names progress;
    };

    Run bounce(ProTools& pro, const Names& names, bool withNote,
               const std::function<void(const std::string&)>& onProgress = {}) {
        Run run;
        const ProTools::BounceNote note = [&](const std::string& track, const std::string& text) {
            run.notes.emplace_back(track, text);
        };
        run.result = pro.bounceTracks(
            names, std::nullopt, {}, 600, ProToolsBounceFormat::make(ProToolsBounceFormat::FileType::wav,
                                                                     ProToolsBounceFormat::BitDepth::b16, std::nullopt, false),
            [&](const std::string& track) {
                run.progress.push_back(track);
                if (onProgress) onProgress(track);
            },
            withNote ? note : ProTools::BounceNote());
        return run;
    }

    static Names namesOf(const ProTools::TrackBounces& bounces) {
        Names out;
        for (const auto& [name, bounce] : bounces) out.push_back(name);
        return out;
    }
};

// A session with a soloed track, aux tracks to keep audible or leave alone,
// and click tracks to mute or leave alone.
class TrackBounceStatesTest : public TrackBounceTest {
protected:
    std::shared_ptr<ProTools> stateSession(const std::string& release = "2025.10") {
        auto pro = session(1, release);
        addClipTrack("Lead", 0, 24'000);
        pt_.edit([](Sim::State& s) { s.track("Lead")->soloed = true; });
        addClipTrack("Kick", 0, 12'000);
        addClipTrack("Bass", 12'000, 24'000);
        addSimTrack({.name = "Reverb", .type = "TT_Aux"});
        addSimTrack({.name = "Delay", .type = "TT_Aux", .soloSafe = true});
        addSimTrack({.name = "Click", .type = "TT_Aux"});
        addSimTrack({.name = "Click 2", .type = "TT_Aux", .muted = true});
        before_ = states();
        return pro;
    }

    // "command: names on|off" for every solo, mute and solo-safe change sent.
    Names stateChanges() const {
        Names out;
        for (const auto& request : pt_.requests()) {
            const char* word = request.command == Sim::setTrackSoloState       ? "solo"
                               : request.command == Sim::setTrackMuteState     ? "mute"
                               : request.command == Sim::setTrackSoloSafeState ? "safe"
                                                                               : nullptr;
            if (!word) continue;
            const auto body = Json::parse(request.body).value();
            std::string line = word;
            for (const auto& name : body["track_names"]) line += " " + name.get<std::string>();
            line += body["enabled"].get<bool>() ? " on" : " off";
            out.push_back(line);
        }
        return out;
    }

    States before_;
};

TEST_F(TrackBounceStatesTest, EachTrackAloneWithStatesChangedForTheRunAndPutBack) {
    auto pro = stateSession();
    const auto run = bounce(*pro, {"Kick", "Bass"}, true);
    ASSERT_TRUE(run.result) << run.result.error().description();
    EXPECT_EQ(namesOf(*run.result), (Names{"Kick", "Bass"}));
    EXPECT_EQ(run.progress, (Names{"Kick", "Bass"}));
    EXPECT_EQ(stateChanges(), (Names{"solo Lead off", "safe Reverb on", "mute Click on", "solo Kick on",
                                      "solo Kick off", "solo Bass on", "solo Bass off", "mute Click off",
                                      "safe Reverb off", "solo Lead on"}));
    EXPECT_EQ(states(), before_);

    // Each stem holds its own track only.
    const auto& kick = run.result->at(0).second.files.at(0);
    const auto& bass = run.result->at(1).second.files.at(0);
    EXPECT_FALSE(silentOver(kick, 0, 12'000));
    EXPECT_TRUE(silentOver(kick, 12'000, 12'000));
    EXPECT_TRUE(silentOver(bass, 0, 12'000));
    EXPECT_FALSE(silentOver(bass, 12'000, 12'000));
}

TEST_F(TrackBounceStatesTest, OlderReleasesKeepNoAuxAudible) {
    auto pro = stateSession("2023.12");
    const auto run = bounce(*pro, {"Kick"}, false);
    ASSERT_TRUE(run.result) << run.result.error().description();
    EXPECT_EQ(stateChanges(), (Names{"solo Lead off", "mute Click on", "solo Kick on", "solo Kick off",
                                      "mute Click off", "solo Lead on"}));
    EXPECT_EQ(states(), before_);
}

struct FailingStep {
    const char* name;
    int64_t command = 0;      // fails once...
    std::string when{};       // ...when this track's turn comes, or from the start
    std::optional<std::string> injected{};
};

class TrackBounceFailureTest : public TrackBounceStatesTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(TrackBounceFailureTest, EveryStateIsPutBack) {
    const FailingStep& step = GetParam();
    auto pro = stateSession();
    const auto failNow = [&] { pt_.failNext(step.command, "PT_UnknownError", "Refused."); };
    if (step.injected) ProTools::setFailingBounceTrack(step.injected);
    else if (step.when.empty()) failNow();

    const auto run = bounce(*pro, {"Kick", "Bass"}, false, [&](const std::string& track) {
        if (!step.injected && track == step.when) failNow();
    });
    ASSERT_FALSE(run.result);
    if (step.injected)
        EXPECT_EQ(run.result.error(), Failure::wire("injected for the check: the first bounce of Bass failed"));
    else
        EXPECT_EQ(run.result.error(), Failure::commandError("PT_UnknownError", "Refused."));
    EXPECT_EQ(states(), before_);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TrackBounceFailureTest,
    ::testing::Values(FailingStep{"TrackList", Sim::getTrackList}, FailingStep{"Unsolo", Sim::setTrackSoloState},
                      FailingStep{"SoloSafe", Sim::setTrackSoloSafeState},
                      FailingStep{"MuteClicks", Sim::setTrackMuteState},
                      FailingStep{"SoloFirst", Sim::setTrackSoloState, "Kick"},
                      FailingStep{"BounceFirst", Sim::exportMix, "Kick"},
                      FailingStep{"SoloSecond", Sim::setTrackSoloState, "Bass"},
                      FailingStep{"BounceSecond", Sim::exportMix, "Bass"},
                      FailingStep{"InjectedSecond", 0, "", "Bass"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackBounceStatesTest, WithANoteATrackIsTriedTwiceThenReported) {
    auto pro = stateSession();
    ProTools::setFailingBounceTrack("Kick");
    const auto injected = bounce(*pro, {"Kick", "Bass"}, true);
    ASSERT_TRUE(injected.result) << injected.result.error().description();
    EXPECT_EQ(namesOf(*injected.result), (Names{"Kick", "Bass"}));
    EXPECT_TRUE(injected.notes.empty());
    EXPECT_EQ(exports(), (Names{"Kick", "Bass"}));
    ProTools::setFailingBounceTrack(std::nullopt);

    pt_.clearRequests();
    pt_.failNext(Sim::exportMix, "PT_FileError", "The disk is full.", 2);
    const auto twice = bounce(*pro, {"Kick", "Bass"}, true);
    ASSERT_TRUE(twice.result) << twice.result.error().description();
    EXPECT_EQ(namesOf(*twice.result), (Names{"Bass"}));
    EXPECT_EQ(twice.notes, (std::vector<std::pair<std::string, std::string>>{{"Kick", "PT_FileError: The disk is full."}}));
    EXPECT_EQ(states(), before_);
}

TEST_F(TrackBounceStatesTest, EscEndsTheRunBeforeTheNextTrack) {
    auto pro = stateSession();
    const auto run = bounce(*pro, {"Kick", "Bass"}, true, [](const std::string& track) {
        if (track == "Bass") DriveStop::press();
    });
    ASSERT_TRUE(run.result) << run.result.error().description();
    EXPECT_EQ(namesOf(*run.result), (Names{"Kick"}));
    EXPECT_EQ(exports(), (Names{"Kick"}));
    EXPECT_EQ(run.progress, (Names{"Kick", "Bass"}));
    // The quick put-back calls after Esc still get their answers.
    EXPECT_EQ(states(), before_);
}

// MARK: Empty first bounces

TEST_F(TrackBounceTest, AnEmptyFirstBounceIsMadeOnceMoreWhenNotesAreTaken) {
    struct Case {
        const char* name;
        double level;
        bool withNote;
        Names exports;
    };
    const Case cases[] = {
        {"silent, with a note", 0.0, true, {"Pad", "Pad"}},
        {"below the floor, with a note", 0.0002, true, {"Pad", "Pad"}},
        {"silent, without a note", 0.0, false, {"Pad"}},
        {"sounding, with a note", 0.5, true, {"Pad"}},
    };
    auto pro = session(1);
    addClipTrack("Pad", 0, 24'000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pt_.edit([&](Sim::State& s) { s.track("Pad")->sound.level = c.level; });
        for (const auto& name : bounceFolderNames()) fs::remove(bounceFolder() / name);
        pt_.clearRequests();

        const auto run = bounce(*pro, {"Pad"}, c.withNote);
        ASSERT_TRUE(run.result) << run.result.error().description();
        EXPECT_EQ(exports(), c.exports);
        ASSERT_EQ(run.result->size(), 1u);
        // The kept bounce is the last one, even when it is silent.
        EXPECT_EQ(run.result->front().second.files, (std::vector<fs::path>{bounceFolder() / "Pad.wav"}));
        EXPECT_EQ(bounceFolderNames(), (Names{"Pad.wav"}));
        EXPECT_TRUE(run.notes.empty());
    }
}

// MARK: Clip spans

TEST_F(TrackBounceTest, ShortTracksAreBouncedOverTheirClipsAndPlaced) {
    auto pro = session(300);
    addClipTrack("Vox", 60 * rate, 90 * rate);
    addClipTrack("Pad", 0, 30 * rate);

    const auto run = bounce(*pro, {"Vox", "Pad"}, true);
    ASSERT_TRUE(run.result) << run.result.error().description();
    // Pad ends first and is bounced first, whole, which gives the length.
    EXPECT_EQ(run.progress, (Names{"Pad", "Vox"}));
    EXPECT_EQ(exports(), (Names{"Pad", "Vox 2856000-4800000"}));
    ASSERT_EQ(namesOf(*run.result), (Names{"Vox", "Pad"}));

    const auto& vox = run.result->at(0).second;
    const auto& pad = run.result->at(1).second;
    EXPECT_TRUE(vox.spanned);
    EXPECT_FALSE(pad.spanned);
    ASSERT_EQ(vox.files.size(), 1u);
    EXPECT_EQ(framesOf(pad.files.at(0)), 14'400'000);
    EXPECT_EQ(framesOf(vox.files[0]), 14'400'000);
    EXPECT_EQ(pt_.state().written.back().frames, 1'944'000);
    // The clip sits where it sits on the timeline.
    EXPECT_TRUE(silentOver(vox.files[0], 0, 60 * rate));
    EXPECT_FALSE(silentOver(vox.files[0], 60 * rate, rate / 100));
    EXPECT_FALSE(silentOver(vox.files[0], 90 * rate - rate / 100, rate / 100));
    EXPECT_TRUE(silentOver(vox.files[0], 90 * rate, 210 * rate));
    EXPECT_EQ(bounceFolderNames(), (Names{"Pad.wav", "Vox.wav"}));
}

TEST_F(TrackBounceTest, SpansAreNotUsedWhenOffOrNotKept) {
    struct Case {
        const char* name;
        bool useSpans;
        bool bounceIgnoresRange;
        bool wholeSessionSound;  // the session text shows a short clip, the track sounds throughout
        Names exports;
    };
    const Case cases[] = {
        {"spans off", false, false, false, {"B", "A"}},
        {"Pro Tools bounced the whole session", true, true, false, {"A", "B 1656000-2640000"}},
        {"sound at the window's ends", true, false, true, {"A", "B 1656000-2640000", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pro = session(60);
        addClipTrack("A", 0, 5 * rate);
        addClipTrack("B", 35 * rate, 45 * rate);
        pt_.edit([&](Sim::State& s) {
            s.bounceIgnoresRange = c.bounceIgnoresRange;
            s.track("B")->sound.wholeSession = c.wholeSessionSound;
        });
        ProTools::setUseClipSpans(c.useSpans);
        for (const auto& name : bounceFolderNames()) fs::remove(bounceFolder() / name);
        pt_.clearRequests();

        const auto run = bounce(*pro, {"B", "A"}, true);
        ASSERT_TRUE(run.result) << run.result.error().description();
        EXPECT_EQ(exports(), c.exports);
        ASSERT_EQ(namesOf(*run.result), (Names{"B", "A"}));
        EXPECT_FALSE(run.result->at(0).second.spanned);
        EXPECT_EQ(framesOf(run.result->at(0).second.files.at(0)), 60 * rate);
        EXPECT_EQ(bounceFolderNames(), (Names{"A.wav", "B.wav"}));
        ProTools::setUseClipSpans(true);
    }
}

TEST_F(TrackBounceTest, SpanBouncesOfTheWrongLengthAreThrownAway) {
    // Pro Tools writes what the handler says: the whole session for a whole
    // bounce, the window's length plus `extra` frames for a stretch.
    struct Case {
        const char* name;
        std::int64_t extra;
        bool spanned;
        Names exports;
    };
    const Case cases[] = {
        {"10 ms longer", 480, true, {"A", "B 216000-768000"}},
        {"10 ms shorter", -480, true, {"A", "B 216000-768000"}},
        {"more than 10 ms longer", 481, false, {"A", "B 216000-768000", "B"}},
        {"more than 10 ms shorter", -481, false, {"A", "B 216000-768000", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pro = session(30);
        addClipTrack("A", 0, 2 * rate);
        addClipTrack("B", 5 * rate, 6 * rate);
        pt_.setHandler(Sim::exportMix, [&](const Sim::Request& request) {
            const auto body = Json::parse(request.body).value();
            std::int64_t frames = 30 * rate;
            if (body.contains("start_time"))
                frames = std::stoll(body["end_time"]["location"].get<std::string>()) -
                         std::stoll(body["start_time"]["location"].get<std::string>()) + c.extra;
            platform::AudioFormat format;
            format.channels = 2;
            format.bitDepth = 16;
            auto writer = platform::AudioFileWriter::create(
                bounceFolder() / (body["file_name"].get<std::string>() + ".wav"), format);
            auto buffer = platform::AudioBuffer::make(2, frames);
            buffer->silence(frames);
            (void)writer->write(*buffer);
            (void)writer->close();
            return Sim::Answer::done();
        });
        for (const auto& name : bounceFolderNames()) fs::remove(bounceFolder() / name);
        pt_.clearRequests();

        const auto run = pro->bounceTracks({"A", "B"}, Source{"PhysicalOut", "Out 1-2"}, {}, 600,
                                           ProToolsBounceFormat::standard(), {}, {});
        ASSERT_TRUE(run) << run.error().description();
        EXPECT_EQ(exports(), c.exports);
        ASSERT_EQ(namesOf(*run), (Names{"A", "B"}));
        EXPECT_EQ(run->at(1).second.spanned, c.spanned);
        EXPECT_EQ(framesOf(run->at(1).second.files.at(0)), 30 * rate);
        EXPECT_EQ(bounceFolderNames(), (Names{"A.wav", "B.wav"}));
        pt_.setHandler(Sim::exportMix, nullptr);
    }
}

// MARK: Pro Tools' own track bounce and folder tracks

TEST_F(TrackBounceTest, TrackBounceGivesTheFilesProToolsWrote) {
    auto pro = connect();
    addClipTrack("Kick", 0, 24'000);
    const auto kick = pro->tracks().value().at(0);
    const auto format = ProToolsBounceFormat::make(ProToolsBounceFormat::FileType::aiff,
                                                   ProToolsBounceFormat::BitDepth::b24, 44'100, true);
    const auto files = pro->trackBounce(kick, format, 600);
    ASSERT_TRUE(files) << files.error().description();
    EXPECT_EQ(*files, (std::vector<fs::path>{bounceFolder() / "Kick.L.aif", bounceFolder() / "Kick.R.aif"}));
    EXPECT_EQ(lastBody(Sim::bounceTrack),
              (Json::Value{{"src_track_id", kick.id},
                           {"file_name_prefix", ""},
                           {"file_type", "EMFType_AIFF"},
                           {"audio_info",
                            {{"compression_type", "CT_PCM"},
                             {"export_format", "EF_MultipleMono"},
                             {"bit_depth", "Bit24"},
                             {"sample_rate", "SR_44100"},
                             {"delivery_format", "EM_DF_SingleFile"}}},
                           {"location_info", {{"file_destination", "EM_FD_SessionFolder"}, {"import_after_bounce", "TB_False"}}},
                           {"offline_bounce", "TB_True"}}));
}

TEST_F(TrackBounceTest, TrackBounceFallsBackToTheNewFilesOfTheFolder) {
    auto pro = connect();
    addClipTrack("Kick", 0, 24'000);
    ASSERT_TRUE(Files::writeAtomically(bounceFolder() / "Old.wav", "old"));
    pt_.setHandler(Sim::bounceTrack, [&](const Sim::Request&) {
        for (const char* name : {"Kick B.wav", ".Kick.tmp", "Kick A.wav"})
            (void)Files::writeAtomically(bounceFolder() / name, "new");
        return Sim::Answer::done(R"({"file_paths": ["/nowhere/Kick.wav"]})");
    });
    const auto files = pro->trackBounce(pro->tracks().value().at(0), ProToolsBounceFormat::standard(), 600);
    ASSERT_TRUE(files) << files.error().description();
    EXPECT_EQ(*files, (std::vector<fs::path>{bounceFolder() / "Kick A.wav", bounceFolder() / "Kick B.wav"}));

    pt_.closeSessionNow();
    const auto none = pro->trackBounce(PTTrack{}, ProToolsBounceFormat::standard(), 600);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), Failure::commandError("PT_NoOpenedSession", "No session is open."));
}

TEST_F(TrackBounceTest, RoutingAndBasicFolders) {
    auto pro = connect();
    addSimTrack({.name = "Kick"});
    const auto basic = pro->createRoutingFolder("DRUMS", false, "Kick");
    ASSERT_TRUE(basic) << basic.error().description();
    EXPECT_EQ(*basic, std::optional<std::string>("DRUMS"));
    EXPECT_EQ(lastBody(Sim::createNewTracks)["track_type"], "TT_BasicFolder");
    EXPECT_EQ(lastBody(Sim::createNewTracks)["track_format"], "TF_Mono");
    EXPECT_EQ(lastBody(Sim::createNewTracks)["insertion_point_track_name"], "Kick");
    EXPECT_EQ(pt_.state().tracks.front().name, "DRUMS");

    const auto routing = pro->createRoutingFolder("VOX", true, std::nullopt);
    ASSERT_TRUE(routing) << routing.error().description();
    EXPECT_EQ(*routing, std::optional<std::string>("VOX"));
    EXPECT_EQ(lastBody(Sim::createNewTracks)["track_type"], "TT_RoutingFolder");
    EXPECT_EQ(lastBody(Sim::createNewTracks)["track_format"], "TF_Stereo");
    EXPECT_FALSE(lastBody(Sim::createNewTracks).contains("insertion_point_track_name"));
}

}  // namespace
}  // namespace tavrel
