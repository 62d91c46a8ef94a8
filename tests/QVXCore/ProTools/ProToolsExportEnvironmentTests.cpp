#include "QVXCore/ProTools/ProToolsExportEnvironment.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/SimulatedProTools/Windows/SimulatedProToolsWindows.h"
#include "ProToolsExportFixture.h"

#include <fstream>

namespace tavrel::test {
namespace {

TEST_F(ProToolsExportEnvironmentTest, RefusalsAndTheRunsPlainAnswers) {
    auto env = environment();
    EXPECT_EQ(env->open("/x.ptx").summary, "Exporting several sessions one after another is for Logic for now.");
    EXPECT_FALSE(env->open("/x.ptx").ok);
    EXPECT_EQ(env->printTracksInPlace({}, BounceSpec()).summary, "Printing tracks in place is for Logic for now.");
    EXPECT_EQ(env->printRegionsInPlace(BounceSpec(), false).summary, "Printing regions in place is for Logic for now.");
    EXPECT_EQ(env->groupLooseTracks().summary, "Grouping tracks into folders is for Logic for now.");
    EXPECT_EQ(env->close(true).summary, "Closing a session after exporting is for Logic for now.");
    EXPECT_EQ(env->instrumentTrackNames(), std::nullopt);
    EXPECT_EQ(env->exportStems(request(StemMethod::bounceInPlace)).summary, "Printing in place is for Logic for now.");
    // Nothing is saved, so the run must not call it the version to go back to.
    EXPECT_FALSE(env->save());
    EXPECT_EQ(env->runNote(), std::string(Env::notSavedNote));
}

TEST_F(ProToolsExportEnvironmentTest, FrontWithAndWithoutASession) {
    auto env = environment();
    EXPECT_EQ(env->front().name, "Song");
    EXPECT_EQ(env->front().url, sessionFolder() / "Song.ptx");
    pt_.closeSessionNow();
    EXPECT_EQ(env->front(), ExportRun::Front{});
}

TEST_F(ProToolsExportEnvironmentTest, TheFirstSourceIsRememberedOnce) {
    auto env = environment();
    const ProTools::MixSource bus{"Bus", "Out 1-2"};
    const auto path = (sessionFolder() / "Song.ptx").string();
    env->takeSource(bus);
    EXPECT_EQ(ProToolsRouting::lastUsed(path, ProToolsRouting::standardDefaults()), bus);
    ProToolsRouting::remembered({"Output", "Other"}, path, ProToolsRouting::standardDefaults());
    env->takeSource(bus);  // the same again stores nothing
    EXPECT_EQ(ProToolsRouting::lastUsed(path, ProToolsRouting::standardDefaults()),
              (ProTools::MixSource{"Output", "Other"}));
    EXPECT_TRUE(env->preferredMixSources().empty());
    EXPECT_TRUE(reads_.empty());
}

TEST_F(ProToolsExportEnvironmentTest, PreferredSourcesAreReadOnceWithTheWindowFlag) {
    struct Row {
        std::string release;
        bool hidden;
        bool unread;
        bool allow;
    };
    for (const auto& row : std::vector<Row>{{"2025.10", true, false, false},
                                            {"2025.6", false, false, false},
                                            {"2024.12", false, false, true},
                                            {"2025.10", false, true, true}}) {
        reads_.clear();
        workspace_ = std::make_shared<platform::MemoryWorkspace>();
        platform::setWorkspace(workspace_);
        auto env = environment(row.release);
        if (row.hidden) workspace_->setHidden(4242, true);
        if (row.unread) env->pt()->client()->serverVersion = 0;
        (void)env->preferredMixSources();
        (void)env->preferredMixSources();
        ASSERT_EQ(reads_.size(), 1u) << row.release;
        EXPECT_EQ(reads_[0].pid, 4242);
        EXPECT_EQ(reads_[0].allow, row.allow) << row.release << row.hidden;
        pt_.closeSessionNow();
    }
}

TEST_F(ProToolsExportEnvironmentTest, TheWaitCheckInstalledBeforeComesBack) {
    auto env = environment();
    int asked = 0;
    PTSLClient::setWaitCheck([&]() -> std::optional<std::string> {
        ++asked;
        return std::nullopt;
    });
    auto failed = env->runUnderAnswerer([&]() -> PTSLClient::Result<int> {
        EXPECT_EQ(env->watching(), 1);
        return std::unexpected(PTSLClient::Failure::wire("gone"));
    });
    EXPECT_FALSE(failed);
    EXPECT_EQ(env->watching(), 0);
    EXPECT_EQ(env->bounceFailureText(failed.error()),
              "Pro Tools stopped the bounce: " + PTSLClient::Failure::wire("gone").description());
    auto check = PTSLClient::swapWaitCheck(nullptr);
    ASSERT_TRUE(check);
    (void)check();
    EXPECT_EQ(asked, 1);
}

TEST_F(ProToolsExportEnvironmentTest, AnUnansweredQuestionEndsTheBounceWithItsSentence) {
    auto env = environment();
    clipTrack("Kick");
    // Pro Tools' own answerer, reading the simulated window tree: a
    // question stays up while Pro Tools holds the bounce.
    env = std::make_unique<Env>(env->pt(), false);
    env->setRoutingReader([](auto&&...) { return ProToolsRouting::Reading{}; });
    platform::ScopedMemoryAccessibility ax;
    platform::SimulatedProToolsWindows windows(pt_, *ax);
    windows.showDialog({.title = "", .texts = {"Save changes to the plug-in?"}, .buttons = {"Maybe", "Later"}});
    // Pro Tools holds the bounce behind the question for over a minute.
    pt_.setHandler(Sim::exportMix, [this](const Sim::Request&) {
        clock_->advance(platform::Seconds(61));
        return Sim::Answer::failure("PT_Busy", "Pro Tools is waiting for an answer.");
    });
    const auto report = env->exportStems(request());
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary,
              "Pro Tools is asking \"Save changes to the plug-in?\" and no answer to it is safe to choose for you "
              "\u2014 answer it in Pro Tools (it is in front now), then run again.")
        << (report.details.empty() ? "" : report.details[0]);
    EXPECT_EQ(env->watching(), 0);
    EXPECT_FALSE(PTSLClient::swapWaitCheck(nullptr));
}

TEST_F(ProToolsExportEnvironmentTest, MovesNeverReplace) {
    const auto bounced = dir_ / "Bounced Files";
    fs::create_directories(bounced);
    fs::create_directories(dir_ / "Stems");
    std::ofstream(bounced / "Kick.wav") << "a";
    std::ofstream(dir_ / "Stems" / "03 Kick.wav") << "first";
    const ProTools::Bounce bounce{{bounced / "Kick.wav"}, "Kick", {}, false};
    EXPECT_EQ(Env::moveBouncedFile(bounced / "Kick.wav", dir_ / "Stems", "03 Kick", bounce), std::nullopt);
    EXPECT_TRUE(fs::exists(bounced / "Kick.wav"));
    std::ifstream kept(dir_ / "Stems" / "03 Kick.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "first");
    const ProTools::Bounce split{{}, "Mix", {}, false};
    std::ofstream(bounced / "Mix.L.wav") << "l";
    EXPECT_EQ(Env::moveBouncedFile(bounced / "Mix.L.wav", dir_ / "Stems", "Song", split), dir_ / "Stems" / "Song.L.wav");
}

TEST_F(ProToolsExportEnvironmentTest, LineUpLooksOnlyBelowTheStemsFolder) {
    const auto stems = dir_ / "_work" / "Song stems";
    for (const auto* sub : {"Tracks", "_blank stems (not delivered)", "Buses"}) fs::create_directories(stems / sub);
    std::ofstream(stems / "Tracks" / "Kick.wav") << "a";
    std::ofstream(stems / "Buses" / "Bus.aif") << "a";
    std::ofstream(stems / "_blank stems (not delivered)" / "Blank.wav") << "a";
    std::ofstream(stems / "Tracks" / "notes.txt") << "a";
    EXPECT_EQ(names(Env::stemFilesToLineUp(stems)), (std::vector<std::string>{"Bus.aif", "Kick.wav"}));
}

TEST_F(ProToolsExportEnvironmentTest, StemsNumberedWithFoldersAndBuses) {
    auto env = environment();
    pt_.addTrack({.name = "Drums", .type = "TT_RoutingFolder"});
    pt_.addTrack({.name = "Vox Folder", .type = "TT_RoutingFolder"});
    for (const auto* name : {"Kick", "Snare"}) clipTrack(name, {.parentFolder = "Drums"});
    clipTrack("Bass");
    clipTrack("Lead Vox", {.parentFolder = "Vox Folder"});
    clipTrack("Gtr");
    pt_.addTrack({.name = "Verb", .type = "TT_Aux", .sound = {.wholeSession = true}});
    pt_.addTrack({.name = "Click", .type = "TT_Aux", .sound = {.wholeSession = true}});
    const auto report = env->exportStems(request());
    ASSERT_TRUE(report.folder);
    EXPECT_TRUE(report.folder->filename().string().starts_with("Song stems ")) << *report.folder;
    auto files = names(report.files);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"01 Kick.wav", "02 Snare.wav", "03 Bass.wav", "04 Lead Vox.wav",
                                               "05 Gtr.wav", "06 Drums.wav", "07 Vox Folder.wav", "08 Verb.wav"}))
        << report.summary;
    EXPECT_EQ(env->source(), (ProTools::MixSource{pt_.state().mainOutput.type, pt_.state().mainOutput.name}));
}

TEST_F(ProToolsExportEnvironmentTest, AllSilentStems) {
    auto env = environment();
    for (const auto* name : {"Kick", "Bass"}) clipTrack(name, {.sound = {.level = 0}});
    const auto report = env->exportStems(request());
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary,
              "Every stem came out silent \u2014 nothing was delivered. A bus or output the tracks play through was "
              "muted while soloing.");
    EXPECT_EQ(report.files.size(), 2u);
    EXPECT_TRUE(report.checks.empty());
}

TEST_F(ProToolsExportEnvironmentTest, EscAfterTheMainStems) {
    auto env = environment();
    for (const auto* name : {"A", "B", "C"}) clipTrack(name);
    DriveStop::press();
    const auto report = env->exportStems(request());
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.summary.starts_with("Stopped: you pressed Esc. ")) << report.summary;
}

TEST_F(ProToolsExportEnvironmentTest, MasterRefusals) {
    auto env = environment();
    auto spec = MasterSpec::standard();
    spec.formats = {MasterSpec::Format::pcm, MasterSpec::Format::mp3};
    EXPECT_EQ(env->exportMaster(spec, dir_ / "Out", "Song", std::nullopt).summary,
              "MP3 isn't made from Pro Tools yet \u2014 choose PCM or AAC for the master.");
    EXPECT_TRUE(pt_.state().written.empty());
}

TEST_F(ProToolsExportEnvironmentTest, AACFromOneBounceAt48kHz) {
    pt_.setRelease("2025.10");
    workspace_->add(pt_.application());
    pt_.openNewSession({.name = "Song", .folder = sessionFolder(), .sampleRate = 96'000});
    auto made = ProTools::make(std::make_shared<PTSLClient>("127.0.0.1", server_.port()));
    ASSERT_TRUE(made);
    Env env(*made, false);
    env.setAnswerer(std::make_shared<DAWAnswerer>("Pro Tools", false, nullptr, nullptr));
    env.setRoutingReader([](auto&&...) { return ProToolsRouting::Reading{}; });
    clipTrack("Kick");
    pt_.clearRequests();
    auto spec = MasterSpec::standard();
    spec.formats = {MasterSpec::Format::aac};
    spec.aacBitRate = 256;
    const auto report = env.exportMaster(spec, dir_ / "Out", "Song", std::nullopt);
    ASSERT_EQ(bodies(Sim::exportMix).size(), 1u);
    const auto body = lastBody(Sim::exportMix);
    EXPECT_EQ(body.dump().find("SR_48000") != std::string::npos, true) << body.dump();
    EXPECT_EQ(body.dump().find("Bit24") != std::string::npos, true);
    ASSERT_EQ(report.files.size(), 1u) << report.summary;
    EXPECT_EQ(report.files[0].filename(), "Song.m4a");
    auto m4a = platform::AudioFile::open(report.files[0]);
    ASSERT_TRUE(m4a);
    EXPECT_EQ(m4a->sampleRate(), 48'000);
    EXPECT_FALSE(fs::exists(sessionFolder() / "Bounced Files" / "Song for AAC.wav"));
}

}  // namespace
}  // namespace tavrel::test
