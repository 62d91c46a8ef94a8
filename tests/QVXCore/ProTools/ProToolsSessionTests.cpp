#include "ProToolsSimFixture.h"

#include <fstream>

namespace tavrel {
namespace {

using Failure = PTSLClient::Failure;
using Sim = platform::SimulatedProTools;
using Names = std::vector<std::string>;

class ProToolsSessionTest : public test::ProToolsSimTest {};

Names trackNames(ProTools& pro) {
    const auto tracks = pro.tracks();
    EXPECT_TRUE(tracks) << tracks.error().description();
    Names names;
    if (tracks)
        for (const auto& t : *tracks) names.push_back(t.name);
    return names;
}

// MARK: Making

TEST_F(ProToolsSessionTest, MakingRegistersAsTavrel) {
    pt_.setRelease("2024.10");
    workspace_->add(pt_.application());
    auto client = std::make_shared<PTSLClient>("127.0.0.1", server_.port());
    const auto made = ProTools::make(client);
    ASSERT_TRUE(made) << made.error().description();
    EXPECT_EQ((*made)->client(), client);
    EXPECT_EQ(client->release, 202410);
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::hostReadyCheck, Sim::registerConnection, Sim::getPTSLVersion}));
    EXPECT_EQ(lastBody(Sim::registerConnection),
              (Json::Value{{"company_name", "Oskiva"}, {"application_name", "Tavrel"}}));
}

TEST_F(ProToolsSessionTest, MakingPassesTheRegistrationFailureOn) {
    pt_.setRelease("2022.12");
    workspace_->add(pt_.application());
    const auto made = ProTools::make(std::make_shared<PTSLClient>("127.0.0.1", server_.port()));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), Failure::tooOld(202212));

    server_.stop();
    const auto none = ProTools::make(std::make_shared<PTSLClient>("127.0.0.1", server_.port()));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), Failure::notRunning());
}

TEST_F(ProToolsSessionTest, FailingBounceTrackIsProcessWideAndResets) {
    EXPECT_EQ(ProTools::failingBounceTrack(), std::nullopt);
    ProTools::setFailingBounceTrack("Kick");
    EXPECT_EQ(ProTools::failingBounceTrack(), "Kick");
    ProTools::resetForTests();
    EXPECT_EQ(ProTools::failingBounceTrack(), std::nullopt);
}

// MARK: Session

TEST_F(ProToolsSessionTest, NameAndPathOfTheOpenSession) {
    auto pro = connect();
    EXPECT_EQ(pro->sessionName().value(), std::optional<std::string>("Song"));
    EXPECT_EQ(pro->sessionPath().value(), std::optional<std::string>((sessionFolder() / "Song.ptx").string()));
    EXPECT_EQ(lastBody(Sim::getSessionName), Json::Value::object());
}

TEST_F(ProToolsSessionTest, NoOpenSessionIsAnAnswerForNameAndPathOnly) {
    auto pro = connect("2025.10", false);
    const auto name = pro->sessionName();
    ASSERT_TRUE(name) << name.error().description();
    EXPECT_EQ(*name, std::nullopt);
    const auto path = pro->sessionPath();
    ASSERT_TRUE(path) << path.error().description();
    EXPECT_EQ(*path, std::nullopt);

    const auto rate = pro->sessionSampleRate();
    ASSERT_FALSE(rate);
    EXPECT_EQ(rate.error().description(), "PT_NoOpenedSession: No session is open.");
    EXPECT_FALSE(pro->tracks());
}

TEST_F(ProToolsSessionTest, OtherNameFailuresArePassedOn) {
    auto pro = connect();
    pt_.failNext(Sim::getSessionName, "PT_UnknownError", "Something broke.");
    const auto name = pro->sessionName();
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error(), Failure::commandError("PT_UnknownError", "Something broke."));
    pt_.failNext(Sim::getSessionPath, "PT_UnknownError", "Something broke.");
    EXPECT_FALSE(pro->sessionPath());
}

TEST_F(ProToolsSessionTest, PathOfAMistypedAnswerIsAbsent) {
    auto pro = connect();
    for (const char* answer : {R"({"session_path": "/x/Song.ptx"})", R"({"session_path": {"path": 7}})", "{}"}) {
        SCOPED_TRACE(answer);
        pt_.setHandler(Sim::getSessionPath, [&](const Sim::Request&) { return Sim::Answer::done(answer); });
        const auto path = pro->sessionPath();
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, std::nullopt);
    }
}

TEST_F(ProToolsSessionTest, OpeningWaitsUntilProToolsNamesTheSession) {
    auto pro = connect();
    const auto other = dir_ / "Sessions" / "Other Song";
    pt_.addSessionFile({.name = "Other Song", .folder = other});
    pt_.edit([](Sim::State& s) { s.openDelay = 3; });

    const auto opened = pro->openSession((other / "Other Song.ptx").string(), 5);
    ASSERT_TRUE(opened) << opened.error().description();
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::openSession, Sim::getSessionName, Sim::getSessionName,
                                                       Sim::getSessionName, Sim::getSessionName}));
    EXPECT_NEAR(clock_->elapsed().count(), 0.9, 1e-6);
    EXPECT_EQ(lastBody(Sim::openSession), (Json::Value{{"session_path", (other / "Other Song.ptx").string()}}));
}

TEST_F(ProToolsSessionTest, OpeningGivesUpAfterTheWait) {
    auto pro = connect();
    const auto other = dir_ / "Sessions" / "Late";
    pt_.addSessionFile({.name = "Late", .folder = other});
    pt_.edit([](Sim::State& s) { s.openDelay = 1000; });

    const auto late = pro->openSession((other / "Late.ptx").string(), 2.9);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), Failure::wire("the session did not open in 2 s"));
    EXPECT_GE(clock_->elapsed().count(), 2.9);
    EXPECT_LT(clock_->elapsed().count(), 3.3);

    // A wait of 0 fails before the name is asked.
    pt_.clearRequests();
    const auto at = pro->openSession((other / "Late.ptx").string(), 0);
    ASSERT_FALSE(at);
    EXPECT_EQ(at.error(), Failure::wire("the session did not open in 0 s"));
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::openSession}));
}

TEST_F(ProToolsSessionTest, OpeningAWrongNameKeepsWaiting) {
    // Pro Tools names a session after its file; a different name is not it.
    auto pro = connect();
    pt_.setHandler(Sim::getSessionName, [](const Sim::Request&) {
        return Sim::Answer::done(R"({"session_name": "Song.ptx"})");
    });
    const auto opened = pro->openSession((sessionFolder() / "Song.ptx").string(), 1);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), Failure::wire("the session did not open in 1 s"));
}

TEST_F(ProToolsSessionTest, OpeningPassesTheCommandFailureFirst) {
    auto pro = connect();
    const auto missing = pro->openSession((dir_ / "Nowhere.ptx").string(), 5);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().type, Sim::fileErrorType);
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::openSession}));
}

TEST_F(ProToolsSessionTest, CreatingSendsEveryKey) {
    auto pro = connect("2025.10", false);
    const auto folder = dir_ / "New";
    std::filesystem::create_directories(folder);
    const auto created = pro->createSession("Fresh", folder.string(), 48000, "Bit32Float", std::nullopt);
    ASSERT_TRUE(created) << created.error().description();
    EXPECT_EQ(lastBody(Sim::createSession), (Json::Value{{"session_name", "Fresh"},
                                                         {"create_from_template", false},
                                                         {"file_type", "FT_WAVE"},
                                                         {"sample_rate", "SR_48000"},
                                                         {"input_output_settings", "IO_Last"},
                                                         {"is_interleaved", true},
                                                         {"session_location", folder.string() + "/"},
                                                         {"bit_depth", "Bit32Float"},
                                                         {"is_cloud_project", false},
                                                         {"create_from_aaf", false}}));
    EXPECT_EQ(pro->sessionName().value(), std::optional<std::string>("Fresh"));
    EXPECT_EQ(pro->sessionSampleRate().value(), std::optional<double>(48000));

    // A location already ending in "/" keeps one; a template adds its two keys.
    const auto templated = pro->createSession("From Template", folder.string() + "/", 44100, "Bit24",
                                              ProToolsTemplate{"Mixing", "Stems", "Stems.ptxt"});
    ASSERT_TRUE(templated) << templated.error().description();
    const auto body = lastBody(Sim::createSession);
    EXPECT_EQ(body["session_location"], folder.string() + "/");
    EXPECT_EQ(body["create_from_template"], true);
    EXPECT_EQ(body["template_group"], "Mixing");
    EXPECT_EQ(body["template_name"], "Stems");
    EXPECT_EQ(body.size(), 12u);
    EXPECT_EQ(pt_.state().templateUsed, (std::pair<std::string, std::string>{"Mixing", "Stems"}));
}

TEST_F(ProToolsSessionTest, SavingAndClosing) {
    auto pro = connect();
    ASSERT_TRUE(pro->saveSession());
    ASSERT_TRUE(pro->closeSession(false));
    EXPECT_FALSE(pt_.state().open);
    const auto requests = pt_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], (Sim::Request{Sim::saveSession, requests[0].sessionId, ""}));
    EXPECT_EQ(Json::parse(requests[1].body), (Json::Value{{"save_on_close", false}}));

    // Closing without a session is Pro Tools' error, passed on.
    const auto again = pro->closeSession(true);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().type, Sim::noSessionType);
}

TEST_F(ProToolsSessionTest, SampleRateReadsTheLastPieceOfTheWord) {
    auto pro = connect();
    const std::pair<const char*, std::optional<double>> cases[] = {
        {R"({"sample_rate": "SR_44100"})", 44100},
        {R"({"sample_rate": 48000})", 48000},
        {R"({"sample_rate": "SR_88200_"})", 88200},
        {R"({"sample_rate": "44100.5"})", 44100.5},
        {R"({"sample_rate": "SR_None"})", std::nullopt},
        {R"({"sample_rate": "___"})", std::nullopt},
        {R"({"sample_rate": null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& [answer, rate] : cases) {
        SCOPED_TRACE(answer);
        pt_.setHandler(Sim::getSessionSampleRate, [&](const Sim::Request&) { return Sim::Answer::done(answer); });
        const auto read = pro->sessionSampleRate();
        ASSERT_TRUE(read) << read.error().description();
        EXPECT_EQ(*read, rate);
    }
}

// MARK: Tracks

TEST_F(ProToolsSessionTest, TracksComeDecodedInIndexOrder) {
    auto pro = connect();
    addTrack("Kick", "TF_Mono");
    auto bass = addTrack("Bass");
    pt_.edit([](Sim::State& s) {
        s.track("Bass")->muted = true;
        s.track("Bass")->hidden = true;
        s.track("Bass")->color = "#ff1f8f3f";
    });

    const auto tracks = pro->tracks();
    ASSERT_TRUE(tracks) << tracks.error().description();
    ASSERT_EQ(tracks->size(), 2u);
    EXPECT_EQ((*tracks)[0].name, "Kick");
    EXPECT_EQ((*tracks)[0].format, "TF_Mono");
    EXPECT_EQ((*tracks)[0].isMuted, false);
    const PTTrack& b = (*tracks)[1];
    EXPECT_EQ(b.name, "Bass");
    EXPECT_EQ(b.type, "TT_Audio");
    EXPECT_EQ(b.id, bass.id);
    EXPECT_EQ(b.index, bass.index);
    EXPECT_EQ(b.isMuted, true);
    EXPECT_EQ(b.isHidden, true);
    EXPECT_EQ(b.isSoloed, false);
    EXPECT_EQ(b.isOpen, true);
    EXPECT_EQ(b.parentFolder, std::nullopt);
    EXPECT_EQ(b.rgb(), 0x1F8F3F);
    EXPECT_EQ(lastBody(Sim::getTrackList),
              (Json::Value{{"track_filter_list", {{{"filter", "All"}, {"is_inverted", false}}}},
                           {"pagination_request", {{"limit", 5000}, {"offset", 0}}}}));

    // Listed out of order, they come back sorted, equal indexes as listed.
    pt_.setHandler(Sim::getTrackList, [](const Sim::Request&) {
        return Sim::Answer::done(R"({"track_list": [{"name": "a", "index": 5}, {"name": "b", "index": 2},
                                                     {"name": "c", "index": 2}, {"name": "d", "index": 9}]})");
    });
    EXPECT_EQ(trackNames(*pro), (Names{"b", "c", "a", "d"}));
}

TEST_F(ProToolsSessionTest, ATrackListThatIsNotAListOfObjectsIsEmpty) {
    auto pro = connect();
    for (const char* answer : {R"({"track_list": [{"name": "a"}, 3]})", R"({"track_list": {"name": "a"}})", "{}"}) {
        SCOPED_TRACE(answer);
        pt_.setHandler(Sim::getTrackList, [&](const Sim::Request&) { return Sim::Answer::done(answer); });
        const auto page = pro->trackListPage();
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->empty());
    }
}

TEST_F(ProToolsSessionTest, RenameIsTrueOnlyWhenTheListShowsIt) {
    auto pro = connect();
    addTrack("Audio 1");
    addTrack("Vox");

    EXPECT_EQ(pro->renameTrack("Audio 1", "Kick").value(), true);
    EXPECT_EQ(lastBody(Sim::renameTargetTrack), (Json::Value{{"current_name", "Audio 1"}, {"new_name", "Kick"}}));
    EXPECT_EQ(pt_.commandLog().back(), Sim::getTrackList);
    // To its own name: the old name is still there.
    EXPECT_EQ(pro->renameTrack("Kick", "Kick").value(), false);
    // Accepted but carried out differently: Pro Tools changed the name.
    pt_.setHandler(Sim::renameTargetTrack, [&](const Sim::Request&) {
        pt_.edit([](Sim::State& s) { s.track("Kick")->name = "Lead.1"; });
        return Sim::Answer::done();
    });
    EXPECT_EQ(pro->renameTrack("Kick", "Lead").value(), false);
    pt_.setHandler(Sim::renameTargetTrack, nullptr);
    // To a name another track holds: Pro Tools numbers it, and the other
    // track's name must not pass for the renamed one.
    EXPECT_EQ(pro->renameTrack("Lead.1", "Vox").value(), false);
    EXPECT_EQ(trackNames(*pro), (Names{"Vox.1", "Vox"}));
    EXPECT_EQ(lastBody(Sim::renameTargetTrack), (Json::Value{{"current_name", "Lead.1"}, {"new_name", "Vox"}}));

    // A list without ids falls back to names, and a name held before the
    // rename still does not count.
    pt_.setHandler(Sim::getTrackList, [&](const Sim::Request&) {
        Json::Value list = Json::Value::array();
        for (const auto& t : pt_.state().tracks) list.push_back(Json::Value{{"name", t.name}, {"index", t.index}});
        return Sim::Answer::done(Json::dump(Json::Value{{"track_list", list}}));
    });
    pt_.setHandler(Sim::renameTargetTrack, [&](const Sim::Request&) {
        pt_.edit([](Sim::State& s) { s.track("Vox.1")->name = "Vox.2"; });
        return Sim::Answer::done();
    });
    EXPECT_EQ(pro->renameTrack("Vox.1", "Vox").value(), false);
    pt_.setHandler(Sim::renameTargetTrack, nullptr);
    EXPECT_EQ(pro->renameTrack("Vox.2", "Keys").value(), true);
    pt_.setHandler(Sim::getTrackList, nullptr);

    const auto missing = pro->renameTrack("Nobody", "Somebody");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Failure::Kind::command);
}

TEST_F(ProToolsSessionTest, SelectingReplacesTheSelection) {
    auto pro = connect();
    addTrack("Kick");
    addTrack("Snare");
    addTrack("Bass");
    ASSERT_TRUE(pro->selectTracks({"Kick"}));
    ASSERT_TRUE(pro->selectTracks({"Snare", "Bass"}));
    const auto state = pt_.state();
    EXPECT_FALSE(state.track("Kick")->selected);
    EXPECT_TRUE(state.track("Snare")->selected);
    EXPECT_TRUE(state.track("Bass")->selected);
    EXPECT_EQ(lastBody(Sim::selectTracksByName), (Json::Value{{"track_names", {"Snare", "Bass"}},
                                                              {"selection_mode", "SM_Replace"},
                                                              {"pagination_request", {{"limit", 100}, {"offset", 0}}}}));
    EXPECT_EQ(pro->tracks()->at(1).isSelected, true);
}

struct StateCase {
    const char* what;
    PTSLClient::Result<void> (ProTools::*set)(const std::vector<std::string>&, bool);
    int64_t command;
    bool Sim::Track::*field;
    std::optional<bool> PTTrack::*read;
};

TEST_F(ProToolsSessionTest, EachStateOperationSendsItsCommandAndCanBePutBack) {
    const StateCase cases[] = {
        {"mute", &ProTools::setTrackMute, Sim::setTrackMuteState, &Sim::Track::muted, &PTTrack::isMuted},
        {"solo", &ProTools::setTrackSolo, Sim::setTrackSoloState, &Sim::Track::soloed, &PTTrack::isSoloed},
        {"solo safe", &ProTools::setTrackSoloSafe, Sim::setTrackSoloSafeState, &Sim::Track::soloSafe,
         &PTTrack::isSoloSafe},
        {"hidden", &ProTools::setTrackHidden, Sim::setTrackHiddenState, &Sim::Track::hidden, &PTTrack::isHidden},
        {"inactive", &ProTools::setTrackInactive, Sim::setTrackInactiveState, &Sim::Track::inactive,
         &PTTrack::isInactive},
        {"open", &ProTools::setTrackOpen, Sim::setTrackOpenState, &Sim::Track::open, &PTTrack::isOpen},
    };
    auto pro = connect();
    addTrack("Kick");
    addTrack("Snare");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool before = pt_.state().track("Kick")->*c.field;
        pt_.clearRequests();
        ASSERT_TRUE(((*pro).*c.set)({"Kick", "Snare"}, !before));
        EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{c.command}));
        EXPECT_EQ(lastBody(c.command), (Json::Value{{"track_names", {"Kick", "Snare"}}, {"enabled", !before}}));
        EXPECT_EQ(pt_.state().track("Snare")->*c.field, !before);
        EXPECT_EQ(pro->tracks()->front().*c.read, !before);

        ASSERT_TRUE(((*pro).*c.set)({"Kick", "Snare"}, before));
        EXPECT_EQ(pt_.state().track("Kick")->*c.field, before);
        EXPECT_EQ(pt_.state().track("Snare")->*c.field, before);
    }
}

TEST_F(ProToolsSessionTest, StatesTheReleaseLacksFailBeforeSending) {
    auto pro = connect("2024.3");
    addTrack("Kick");
    const auto open = pro->setTrackOpen({"Kick"}, false);
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error(), Failure::unsupported(PTSLCommand::setTrackOpenState, 202403));
    EXPECT_EQ(open.error().description(), "setTrackOpenState needs Pro Tools 2024.6 or newer (this is 2024.3).");
    EXPECT_TRUE(pt_.requests().empty());
    EXPECT_TRUE(pro->setTrackSoloSafe({"Kick"}, true));
}

TEST_F(ProToolsSessionTest, CreatingTracksGivesTheirNamesAndOneInsertionPoint) {
    auto pro = connect();
    addTrack("Kick");
    addTrack("Bass");

    const auto made = pro->createTracks(2, "Stem", "TT_Audio", "TF_Mono", {.before = "Bass", .after = "Kick"});
    ASSERT_TRUE(made) << made.error().description();
    EXPECT_EQ(*made, (Names{"Stem 1", "Stem 2"}));
    EXPECT_EQ(lastBody(Sim::createNewTracks), (Json::Value{{"number_of_tracks", 2},
                                                           {"track_name", "Stem"},
                                                           {"track_format", "TF_Mono"},
                                                           {"track_type", "TT_Audio"},
                                                           {"track_timebase", "TTB_Samples"},
                                                           {"pagination_request", {{"limit", 100}, {"offset", 0}}},
                                                           {"insertion_point_position", "TIPoint_Before"},
                                                           {"insertion_point_track_name", "Bass"}}));
    EXPECT_EQ(trackNames(*pro), (Names{"Kick", "Stem 1", "Stem 2", "Bass"}));

    ASSERT_TRUE(pro->createTracks(1, "After", "TT_Audio", "TF_Stereo", {.after = "Kick", .last = "Bass"}));
    EXPECT_EQ(lastBody(Sim::createNewTracks)["insertion_point_position"], "TIPoint_After");
    ASSERT_TRUE(pro->createTracks(1, "Last", "TT_Audio", "TF_Stereo", {.last = "Kick"}));
    EXPECT_EQ(lastBody(Sim::createNewTracks)["insertion_point_position"], "TIPoint_Last");
    ASSERT_TRUE(pro->createTracks(1, "Anywhere", "TT_Aux", "TF_Stereo"));
    EXPECT_FALSE(lastBody(Sim::createNewTracks).contains("insertion_point_position"));
    EXPECT_FALSE(lastBody(Sim::createNewTracks).contains("insertion_point_track_name"));

    pt_.setHandler(Sim::createNewTracks, [](const Sim::Request&) {
        return Sim::Answer::done(R"({"created_track_names": ["A", 2]})");
    });
    EXPECT_EQ(pro->createTracks(1, "A", "TT_Audio", "TF_Mono").value(), Names{});
}

// MARK: Sound test

TEST_F(ProToolsSessionTest, FilesHaveSoundFromAboutMinus66Decibels) {
    const auto quiet = writeWave("quiet.wav", 0.0004f);
    const auto audible = writeWave("audible.wav", 0.0005f);
    const auto notAudio = dir_ / "In" / "notes.wav";
    std::ofstream(notAudio) << "not audio";

    EXPECT_FALSE(ProTools::filesHaveSound({quiet}));
    EXPECT_FALSE(ProTools::filesHaveSound({quiet, notAudio, dir_ / "missing.wav"}));
    EXPECT_TRUE(ProTools::filesHaveSound({notAudio, quiet, audible}));
    EXPECT_TRUE(ProTools::filesHaveSound({writeWave("negative.wav", -0.25f)}));
    EXPECT_FALSE(ProTools::filesHaveSound({}));
}

}  // namespace
}  // namespace tavrel
