// Colour by kind from the scan model: its refusals, the requests it hands
// each DAW, Pro Tools behind its gRPC front, Live through a scripted peer,
// Logic in the simulated studio, and putting colours back.

#include "StudioTest.h"

#include "../../../QVXCore/Live/BridgeTestPeer.h"
#include "Platform/SimulatedProTools/Server/PTSLTestServer.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/ProTools/PTSLClient.h"
#include "QVXCore/ProTools/ProTools.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace tavrel::app {
namespace {

using platform::SimulatedProTools;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Request = ScanViewModel::LiveColourRequest;

struct Named {
    Named(const char* name, bool folder = false, std::optional<int> parent = std::nullopt)
        : name(name), folder(folder), parent(parent) {}
    std::string name;
    bool folder = false;
    std::optional<int> parent;
};

SessionScan sessionOf(const std::vector<Named>& tracks, const std::string& project = "Night") {
    std::vector<LiveTrack> list;
    for (const auto& t : tracks) {
        LiveTrack track(int(list.size()) + 1, t.name, t.folder, false, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt);
        track.parentFolder = t.parent;
        list.push_back(track);
    }
    return SessionScan(list, int(list.size()), project, std::nullopt, {}, std::nullopt, true, 0, {}, std::nullopt);
}

KindColours everyKindKeeps(DAWKind daw) {
    KindColours colours;
    for (auto kind : TrackColors::kinds()) colours.setKeep(kind, daw);
    return colours;
}

class ScanColoursTest : public test::StudioTest {
public:
    void show(const std::vector<Named>& tracks, DAWKind daw) {
        model.stage(sessionOf(tracks), {}, std::nullopt, {}, daw);
        model.update([](ScanViewModel::State& s) { s.isSample = false; });
    }
    std::vector<AuditEntry> audited(const std::string& note) const {
        std::vector<AuditEntry> lines;
        for (const auto& entry : model.auditLog().recent(100))
            if (entry.note == note) lines.push_back(entry);
        return lines;
    }

    ScanViewModel model;
};

TEST_F(ScanColoursTest, EachRefusalSaysWhyInTheResultLineAndEndsTheColouring) {
    struct Case {
        const char* what;
        std::function<void(ScanColoursTest&)> arrange;
        std::string sentence;
    };
    const Case cases[] = {
        {"nothing read", [](ScanColoursTest&) {}, "No session is open, so nothing was coloured."},
        {"no kind", [](ScanColoursTest& t) { t.show({{"Audio 1"}, {"Audio 2"}}, DAWKind::proTools); },
         "No track has a kind to colour by."},
        {"only folders",
         [](ScanColoursTest& t) { t.show({{"Drums", true}}, DAWKind::proTools); },
         "No track has a kind to colour by."},
        {"every kind keeps",
         [](ScanColoursTest& t) {
             t.show({{"Kick"}, {"Bass"}}, DAWKind::proTools);
             t.model.update([](ScanViewModel::State& s) { s.kindColours = everyKindKeeps(DAWKind::proTools); });
         },
         "Every kind is set to keep its own colour, so nothing was coloured."},
        {"Logic closed", [](ScanColoursTest& t) { t.show({{"Kick"}}, DAWKind::logic); },
         "Logic is not running, so nothing was coloured."},
        {"Live's script not installed", [](ScanColoursTest& t) { t.show({{"Kick"}}, DAWKind::ableton); },
         ""},  // the Live link line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.clearSession();
        model.update([](ScanViewModel::State& s) {
            s.kindColours = {};
            s.liveBridge = {LiveBridgeState::Kind::notInstalled, {}};
        });
        c.arrange(*this);
        const auto expected = c.sentence.empty() ? model.liveBridgeNote().value_or("?") : c.sentence;
        std::optional<std::pair<std::string, bool>> told;
        model.colourByKind(std::nullopt, [&](const std::string& text, bool ok) { told = {text, ok}; });
        settle();
        EXPECT_EQ(model->actionReport, (ActionReport{expected, false}));
        EXPECT_EQ(told, std::make_pair(expected, false));
        EXPECT_FALSE(model->isColouring);
    }
}

TEST_F(ScanColoursTest, ASecondColouringWhileOneRunsChangesNothing) {
    show({{"Kick"}}, DAWKind::logic);
    model.update([](ScanViewModel::State& s) {
        s.isColouring = true;
        s.actionReport = ActionReport{"earlier", true};
    });
    bool called = false;
    model.colourByKind(std::nullopt, [&](const std::string&, bool) { called = true; });
    settle();
    EXPECT_FALSE(called);
    EXPECT_TRUE(model->isColouring);
    EXPECT_EQ(model->actionReport, (ActionReport{"earlier", true}));
}

TEST_F(ScanColoursTest, LiveFoldersAreColouredAfterTheRowsInOrderOfIndex) {
    // Keys (5) holds Rhodes; Drums (2) holds Snare and Hat; Bus and unknown
    // rows get no request of their own.
    show({{"Kick"}, {"Drums", true}, {"Snare", false, 2}, {"Hat", false, 2}, {"Keys", true}, {"Rhodes", false, 5},
          {"Verb Bus"}, {"Audio 8"}},
         DAWKind::ableton);
    const auto requests = model.liveColourRequests(std::nullopt);
    std::vector<std::pair<int, std::string>> order;
    for (const auto& r : requests) order.emplace_back(r.index, r.name);
    EXPECT_THAT(order, ElementsAre(std::pair{0, std::string("Kick")}, std::pair{2, std::string("Snare")},
                                   std::pair{3, std::string("Hat")}, std::pair{5, std::string("Rhodes")},
                                   std::pair{1, std::string("Drums")}, std::pair{4, std::string("Keys")}));
    // The ticked rows only: the drums folder is coloured from its ticked members.
    const auto ticked = model.liveColourRequests(std::set<int>{3});
    ASSERT_EQ(ticked.size(), 2u);
    EXPECT_EQ(ticked[0].name, "Snare");
    EXPECT_EQ(ticked[1].name, "Drums");
}

// --- Live through a scripted peer --------------------------------------------------

TEST_F(ScanColoursTest, LiveStopsAtTheFirstTrackThatDoesNotReadBackAsItsColour) {
    test::BridgePeer peer(AbletonBridge::directory());
    peer.serve([](test::BridgePeer::Connection& live) {
        if (!live.handshake()) return;
        for (int n = 1; n <= 3; ++n) {
            auto request = live.readObject();
            if (!request) return;
            const auto wanted = request->value("color_index", int64_t(0));
            live.sendObject({{"id", (*request)["id"]},
                             {"result", {{"color_index", n == 3 ? wanted + 1 : wanted}, {"color", 0}}}});
        }
    });
    std::optional<std::string> told;
    model.update([](ScanViewModel::State& s) { s.isColouring = true; });
    model.colourInLive({{0, "Kick", 3}, {1, "Bass", 12}, {2, "Vox", 20}, {3, "Keys", 9}},
                       [&](const std::string& text, bool) { told = text; });
    peer.join();
    settle();
    const std::string expected = "Coloured 2 track(s) in Live, then stopped: \"Vox\" did not read back as its colour.";
    EXPECT_EQ(told, expected);
    EXPECT_EQ(model->actionReport, (ActionReport{expected, false}));
    EXPECT_THAT(model->lastColourChanges, IsEmpty());
}

TEST_F(ScanColoursTest, LiveThatCannotBeReachedColoursNothing) {
    show({{"Kick"}}, DAWKind::ableton);
    model.update([](ScanViewModel::State& s) { s.liveBridge = {LiveBridgeState::Kind::matching, {}}; });
    model.colourByKind();
    settle();
    ASSERT_TRUE(model->actionReport);
    EXPECT_EQ(model->actionReport->text, "Coloured 0 track(s) in Live, then stopped: Live refused: notRunning.");
    EXPECT_FALSE(model->isColouring);
}

// --- Pro Tools behind its gRPC front ------------------------------------------------

class ScanColoursProToolsTest : public ScanColoursTest {
protected:
    void SetUp() override {
        ScanColoursTest::SetUp();
        PTSLClient::resetForTests();
        ProTools::resetForTests();
        platform::setWorkspace(workspace);
        setRelease("2025.10");
        server = std::make_unique<platform::PTSLTestServer>(pt);
        setSettingValue("proToolsPort", server->port());
        pt.openNewSession({.name = "Song", .folder = Places::productSupport() / "Song"});
        for (std::string name : {"Kick", "Bass", "Lead Vox", "Audio 4"}) {
            pt.addTrack({.name = name});
            pt.addClip({.track = name, .start = 0, .end = 48'000});
        }
    }
    void TearDown() override {
        server.reset();
        PTSLClient::resetForTests();
        platform::resetWorkspace();
        ScanColoursTest::TearDown();
    }
    void setRelease(const std::string& release) {
        pt.setRelease(release);
        for (const auto& app : workspace->runningApplications()) workspace->remove(app.pid);
        workspace->add(pt.application());
    }
    void read() {
        model.startProToolsScan();
        settle();
    }
    std::vector<std::optional<std::string>> colours() const {
        std::vector<std::optional<std::string>> list;
        for (const auto& track : pt.state().tracks) list.push_back(track.color);
        return list;
    }
    std::size_t colourCommands() const {
        const auto log = pt.commandLog();
        return std::size_t(std::ranges::count(log, int64_t(SimulatedProTools::setTrackColor)));
    }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    SimulatedProTools pt;
    std::unique_ptr<platform::PTSLTestServer> server;
};

TEST_F(ScanColoursProToolsTest, Release2025_09IsToldWhyAndSentNoColour) {
    setRelease("2025.09");
    read();
    model.colourByKind();
    settle();
    EXPECT_EQ(model->actionReport,
              (ActionReport{"This Pro Tools can't colour tracks from outside (Pro Tools 2025.10 or later can), so "
                            "nothing was coloured.",
                            false}));
    EXPECT_EQ(colourCommands(), 0u);
    EXPECT_THAT(model->lastColourChanges, IsEmpty());
}

TEST_F(ScanColoursProToolsTest, ColourOnlyColoursByKindAndPutColoursBackRestoresThem) {
    read();
    const auto before = colours();
    model.applyTidyPart(TidyPart::colours);
    settle();
    ASSERT_TRUE(model->actionReport);
    EXPECT_TRUE(model->actionReport->ok) << model->actionReport->text;
    EXPECT_THAT(model->actionReport->text, EndsWith(" \"put colours back\" undoes it."));
    const auto after = colours();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);  // no kind
    EXPECT_EQ(model->lastColourChanges.size(), 3u);
    const auto lines = audited("Pro Tools: colour by kind");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].projectName, "Song");
    EXPECT_EQ(lines[0].before, fmt::format("colour {}", 0x2A2A2A));
    EXPECT_FALSE(model->isColouring);

    // A put-back with a follow-up joins what the return line already said.
    model.update([](ScanViewModel::State& s) { s.returnMessage = "Names are back."; });
    bool followed = false;
    model.putColoursBack([&] { followed = true; });
    settle();
    EXPECT_TRUE(followed);
    EXPECT_EQ(colours(), before);
    EXPECT_THAT(model->lastColourChanges, IsEmpty());
    ASSERT_TRUE(model->returnMessage);
    EXPECT_THAT(*model->returnMessage, StartsWith("Names are back. "));
    EXPECT_GT(model->returnMessage->size(), std::string("Names are back. ").size());
    const auto back = audited("Pro Tools: colour put back");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].after, "colour #2A2A2A");
    EXPECT_EQ(back[0].projectName, std::nullopt);

    // Without a follow-up the colour text replaces the line; with nothing
    // to put back the completion runs at once and nothing is said.
    model.update([](ScanViewModel::State& s) { s.returnMessage = "kept"; });
    followed = false;
    model.putColoursBack([&] { followed = true; });
    EXPECT_TRUE(followed);
    EXPECT_EQ(model->returnMessage, "kept");
}

TEST_F(ScanColoursProToolsTest, AColourBeforeThatCannotBeReadIsAuditedButNotKept) {
    pt.edit([](SimulatedProTools::State& s) { s.track("Kick")->color.reset(); });
    read();
    model.colourByKind();
    settle();
    const auto lines = audited("Pro Tools: colour by kind");
    const auto kick = std::ranges::find(lines, std::string("Kick"), [&](const AuditEntry& e) {
        return e.trackNumber == 1 ? std::string("Kick") : std::string();
    });
    ASSERT_NE(kick, lines.end());
    EXPECT_EQ(kick->before, "colour ?");
    EXPECT_FALSE(std::ranges::any_of(model->lastColourChanges, [](const auto& c) { return c.name == "Kick"; }));
    EXPECT_EQ(model->lastColourChanges.size(), 2u);
}

// --- Logic in the simulated studio ---------------------------------------------------

class ScanColoursLogicTest : public ScanColoursTest {
protected:
    void SetUp() override {
        ScanColoursTest::SetUp();
        // Colours on Logic's swatches, so that each reads as one before.
        platform::StudioSession session;
        session.projectName = "daduvoru";
        for (std::string name : {"Kick", "Snare", "Bass", "Lead Vox", "Pad"}) {
            platform::StudioSession::Track track;
            track.name = name;
            track.colour = uint32_t(TrackColors::table(DAWKind::logic)[40]);
            track.regions = true;
            session.tracks.push_back(track);
        }
        // No swatches of its own: the studio's Logic shows Logic's table.
        startStudio(session);
        model.scanWhatIsOpen(std::nullopt);
        settle();
    }
    std::vector<std::optional<uint32_t>> logicColours() const {
        std::vector<std::optional<uint32_t>> list;
        for (int number : studio->logic()->listedNumbers()) list.push_back(studio->logic()->trackColour(number));
        return list;
    }
};

TEST_F(ScanColoursLogicTest, ColoursGoBackIntoTheProjectTheyWereChangedInOnly) {
    ASSERT_TRUE(model->scan);
    const auto before = logicColours();
    model.colourByKind();
    settle();
    ASSERT_TRUE(model->actionReport);
    ASSERT_FALSE(model->lastColourChanges.empty()) << model->actionReport->text;
    EXPECT_NE(logicColours(), before);
    EXPECT_FALSE(audited("Logic: colour by kind").empty());
    const auto coloured = logicColours();
    const auto changes = model->lastColourChanges;

    // Recorded for another project: Logic's open one is left alone.
    model.update([](ScanViewModel::State& s) { s.lastColourProject = ColourProject{DAWKind::logic, "b-side"}; });
    model.putColoursBack();
    settle();
    EXPECT_EQ(logicColours(), coloured);
    EXPECT_EQ(model->lastColourChanges, changes);
    EXPECT_EQ(model->returnMessage,
              "The colours were changed in \"b-side\", which is not the project open in Logic now, so nothing was put "
              "back. Open \"b-side\" there and try again.");
    EXPECT_FALSE(model->isPuttingColoursBack);

    model.update([](ScanViewModel::State& s) { s.lastColourProject = ColourProject{DAWKind::logic, "daduvoru"}; });
    model.putColoursBack();
    settle();
    EXPECT_EQ(logicColours(), before);
    EXPECT_THAT(model->lastColourChanges, IsEmpty());
    ASSERT_TRUE(model->returnMessage);
    EXPECT_THAT(*model->returnMessage, StartsWith("Put back the colour of "));
    EXPECT_EQ(audited("Logic: colour put back").size(), changes.size());
}

TEST_F(ScanColoursLogicTest, EveryColourBeforeReadsOnLogicsOwnSwatches) {
    ASSERT_TRUE(model->scan);
    model.colourByKind();
    settle();
    const auto lines = audited("Logic: colour by kind");
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_EQ(line.before, "colour 40") << line.trackNumber;
    EXPECT_EQ(model->lastColourChanges.size(), lines.size());
}

TEST(StudioColourTable, TheStudiosLogicTableIsLogicsOwn) {
    std::vector<uint32_t> table;
    for (int colour : TrackColors::table(DAWKind::logic)) table.push_back(uint32_t(colour));
    EXPECT_EQ(platform::SimulatedStudio::logicColourTable(), table);
}

}  // namespace
}  // namespace tavrel::app
