#include "QVXCore/ProTools/ProToolsRouting.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/SimulatedProTools/Windows/SimulatedProToolsWindows.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using ProToolsRouting::Route;
using Source = ProToolsMixSource;
using Sources = std::vector<ProToolsMixSource>;
using platform::MemoryAXNode;
using Windows = platform::SimulatedProToolsWindows;

TEST(ProToolsRouting, ParseRoute)
{
    struct Case {
        const char* text;
        std::optional<Route> route;
    };
    const Case cases[] = {
        {"Kick (Mono) -> Out 1-2", Route{"Kick", "Out 1-2"}},
        {"Out 1-2 (Stereo)", Route{"Out 1-2", std::nullopt}},
        {"Audio 1\nBass (Stereo) -> Mix Bus", Route{"Bass", "Mix Bus"}},  // the last line counts
        {"Bass (Stereo) -> Mix Bus\n\n", Route{"Bass", "Mix Bus"}},        // empty lines dropped
        {"Kick (Mono) -> Out 1-2\u2028Snare (Mono) -> Bus 3", Route{"Snare", "Bus 3"}},
        {"Vox (Stereo) -> Out 1-2\r\nStem (Mono)", Route{"Stem", std::nullopt}},
        {"Atmos (9.1.6) -> Main", Route{"Atmos", "Main"}},  // any digits and points
        {"Bed (7.1.4) -> Main", Route{"Bed", "Main"}},
        {"  Kick\u00a0 (Mono) ->  Out 1-2\u00a0", Route{"Kick", "Out 1-2"}},  // space separators trimmed
        {"Kick\t (LCRS)", Route{"Kick", std::nullopt}},
        {"Kick -> Out 1-2", std::nullopt},          // no format
        {"Kick (Surround) -> Out 1-2", std::nullopt},  // not a format
        {"Kick (Mono)x", std::nullopt},
        {"Kick (Mono) -> Out 1-2\nnot a selector", std::nullopt},
        {"(Mono)", std::nullopt},
        {"", std::nullopt},
        {"\n\r\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ProToolsRouting::parseRoute(c.text), c.route) << c.text;
}

TEST(ProToolsRouting, MixSourcesTakeTheCommonestDestination)
{
    // Two of three lead to Out 1-2: that is the main output.
    EXPECT_EQ(ProToolsRouting::mixSources({{"Kick", "Out 1-2"}, {"Bass", "Out 1-2"}, {"Vox", "Mix Bus"}}),
              (Sources{{"PhysicalOut", "Out 1-2"}, {"Output", "Out 1-2"}, {"Bus", "Out 1-2"},
                       {"Bus", "Kick"}, {"Output", "Kick"}, {"PhysicalOut", "Kick"},
                       {"Bus", "Bass"}, {"Output", "Bass"}, {"PhysicalOut", "Bass"}}));

    // Equal counts: the one that appeared first; routes without a destination
    // do not count.
    EXPECT_EQ(ProToolsRouting::mixSources(
                  {{"Click", std::nullopt}, {"A", "Bus 1"}, {"B", "Out 1-2"}, {"C", "Out 1-2"}, {"D", "Bus 1"}}),
              (Sources{{"PhysicalOut", "Bus 1"}, {"Output", "Bus 1"}, {"Bus", "Bus 1"},
                       {"Bus", "A"}, {"Output", "A"}, {"PhysicalOut", "A"},
                       {"Bus", "D"}, {"Output", "D"}, {"PhysicalOut", "D"}}));

    // Repeats are left out.
    EXPECT_EQ(ProToolsRouting::mixSources({{"Out 1-2", "Out 1-2"}, {"Kick", "Out 1-2"}, {"Kick", "Out 1-2"}}),
              (Sources{{"PhysicalOut", "Out 1-2"}, {"Output", "Out 1-2"}, {"Bus", "Out 1-2"},
                       {"Bus", "Kick"}, {"Output", "Kick"}, {"PhysicalOut", "Kick"}}));

    EXPECT_TRUE(ProToolsRouting::mixSources({{"Kick", std::nullopt}, {"Bass", std::nullopt}}).empty());
    EXPECT_TRUE(ProToolsRouting::mixSources({}).empty());
}

TEST(ProToolsRouting, SourcesFromDialogText)
{
    const Sources outs{{"Bus", "Out 1-2"}, {"Output", "Out 1-2"}, {"PhysicalOut", "Out 1-2"}};
    EXPECT_EQ(ProToolsRouting::sourcesFromText("Out 1-2 (Stereo)"), outs);
    EXPECT_EQ(ProToolsRouting::sourcesFromText("Out 1-2 (Stereo) -> Analog 1-2"), outs);
    // Not a selector text: the whole text, trimmed.
    EXPECT_EQ(ProToolsRouting::sourcesFromText("\u00a0Main Mix \t"),
              (Sources{{"Bus", "Main Mix"}, {"Output", "Main Mix"}, {"PhysicalOut", "Main Mix"}}));
    EXPECT_TRUE(ProToolsRouting::sourcesFromText(" \t ").empty());
    EXPECT_TRUE(ProToolsRouting::sourcesFromText("").empty());
}

class ProToolsRoutingDefaults : public ::testing::Test {
protected:
    test::TempDir dir_;
    SettingsStore defaults_{dir_ / "defaults.json"};
    const std::string key_{ProToolsRouting::rememberedKey};
};

TEST_F(ProToolsRoutingDefaults, RemembersBySessionFilePath)
{
    EXPECT_EQ(ProToolsRouting::lastUsed("/Sessions/A/Song.ptx", defaults_), std::nullopt);

    // Two sessions of the same name keep their own sources.
    ProToolsRouting::remembered({"Bus", "Mix Bus"}, "/Sessions/A/Song.ptx", defaults_);
    ProToolsRouting::remembered({"PhysicalOut", "Out 1-2"}, "/Sessions/B/Song.ptx", defaults_);
    EXPECT_EQ(ProToolsRouting::lastUsed("/Sessions/A/Song.ptx", defaults_), (Source{"Bus", "Mix Bus"}));
    EXPECT_EQ(ProToolsRouting::lastUsed("/Sessions/B/Song.ptx", defaults_), (Source{"PhysicalOut", "Out 1-2"}));
    EXPECT_EQ(ProToolsRouting::lastUsed("Song", defaults_), std::nullopt);

    // A later source replaces the session's entry.
    ProToolsRouting::remembered({"Output", "Main"}, "/Sessions/A/Song.ptx", defaults_);
    EXPECT_EQ(*defaults_.value(key_), (Json::Value{{"/Sessions/A/Song.ptx", {"Output", "Main"}},
                                                   {"/Sessions/B/Song.ptx", {"PhysicalOut", "Out 1-2"}}}));

    // Stored in the file itself, for the next run.
    SettingsStore again(dir_ / "defaults.json");
    EXPECT_EQ(ProToolsRouting::lastUsed("/Sessions/A/Song.ptx", again), (Source{"Output", "Main"}));
}

TEST_F(ProToolsRoutingDefaults, UnreadableValuesRememberNothing)
{
    struct Case {
        const char* label;
        Json::Value stored;
        bool replacedWhole;  // recording starts from an empty dictionary
    };
    const Case cases[] = {
        {"one text", {{"/s.ptx", {"Bus"}}, {"/t.ptx", {"Bus", "X"}}}, false},
        {"three texts", {{"/s.ptx", {"Bus", "Mix", "Extra"}}, {"/t.ptx", {"Bus", "X"}}}, false},
        {"a value not a list", {{"/s.ptx", {"Bus", "Mix"}}, {"/t.ptx", "Bus"}}, true},
        {"a list not of texts", {{"/s.ptx", {"Bus", "Mix"}}, {"/t.ptx", {"Bus", 2}}}, true},
        {"not a dictionary", Json::Value::array({"Bus", "Mix"}), true},
        {"a number", 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(defaults_.setValue(key_, c.stored));
        EXPECT_EQ(ProToolsRouting::lastUsed("/s.ptx", defaults_), std::nullopt);

        ProToolsRouting::remembered({"Bus", "Print"}, "/u.ptx", defaults_);
        EXPECT_EQ(ProToolsRouting::lastUsed("/u.ptx", defaults_), (Source{"Bus", "Print"}));
        const Json::Value stored = *defaults_.value(key_);
        EXPECT_EQ(stored.size(), c.replacedWhole ? 1u : 3u) << stored.dump();
    }
}

TEST(ProToolsRouting, StandardDefaultsAreNotDivertedByCheckMode)
{
    SettingsStore::applyCommandLine({"--check"});
    ASSERT_TRUE(SettingsStore::shared().inMemory());
    SettingsStore& defaults = ProToolsRouting::standardDefaults();
    EXPECT_FALSE(defaults.inMemory());
    EXPECT_EQ(defaults.file(), Places::settingsFolder() / "settings.json");
    EXPECT_EQ(&defaults, &ProToolsRouting::standardDefaults());

    ProToolsRouting::remembered({"Bus", "Mix Bus"}, "/check/Song.ptx", defaults);
    EXPECT_EQ(ProToolsRouting::lastUsed("/check/Song.ptx", SettingsStore::shared()), std::nullopt);
    SettingsStore::resetForTests();
    EXPECT_EQ(ProToolsRouting::lastUsed("/check/Song.ptx", SettingsStore::shared()), (Source{"Bus", "Mix Bus"}));
    defaults.remove(std::string(ProToolsRouting::rememberedKey));
}

// A hand-built tree for the rules of the walk.
class ProToolsRoutingWalk : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = ax_->addApplication(pid_);
        window_ = app_->addChild(MemoryAXNode::make("AXWindow"));
        app_->set("AXWindows", std::vector<platform::AXElement>{window_->element()});
    }

    static MemoryAXNode::Ptr selector(const MemoryAXNode::Ptr& parent, std::string title,
                                      std::string description = "Audio Output Path selector") {
        auto node = parent->addChild(MemoryAXNode::make("AXPopUpButton"));
        node->set("AXDescription", std::move(description)).set("AXTitle", std::move(title));
        return node;
    }

    platform::ScopedManualClock clock_;
    platform::ScopedMemoryAccessibility ax_;
    const int32_t pid_ = 777;
    MemoryAXNode::Ptr app_, window_;
};

TEST_F(ProToolsRoutingWalk, ReadsOutputSelectorsOnly)
{
    auto strip = window_->addChild(MemoryAXNode::make("AXGroup"));
    selector(strip, "In 1 (Mono) -> Out 1-2", "Audio Input Path selector");  // an input
    selector(strip, "Kick (Mono) -> Out 1-2");
    selector(strip, "not a route");
    auto untitled = strip->addChild(MemoryAXNode::make("AXPopUpButton"));
    untitled->set("AXDescription", "Audio Output Path selector");
    // A pop-up's own children are not walked.
    auto other = selector(strip, "Send A (Stereo)", "Send selector");
    selector(other, "Hidden (Mono) -> Out 1-2");
    // Other elements' children are, whatever their role.
    auto button = strip->addChild(MemoryAXNode::make("AXButton"));
    button->set("AXDescription", "Output Path selector");
    selector(button, "Bass (Stereo) -> Mix Bus");

    EXPECT_EQ(ProToolsRouting::routes(pid_), (std::vector<Route>{{"Kick", "Out 1-2"}, {"Bass", "Mix Bus"}}));
    EXPECT_TRUE(ProToolsRouting::routes(pid_ + 1).empty());
}

TEST_F(ProToolsRoutingWalk, StopsTwentyLevelsBelowTheWindow)
{
    auto node = window_;
    for (int level = 1; level <= 19; ++level) node = node->addChild(MemoryAXNode::make("AXGroup"));
    selector(node, "Level 20 (Mono) -> Out 1-2");
    node = node->addChild(MemoryAXNode::make("AXGroup"));
    selector(node, "Level 21 (Mono) -> Out 1-2");

    EXPECT_EQ(ProToolsRouting::routes(pid_), (std::vector<Route>{{"Level 20", "Out 1-2"}}));
}

TEST_F(ProToolsRoutingWalk, VisitsAtMostTwentyThousandElements)
{
    // The window is the first visit, so its child 19,998 is the last one read.
    for (int i = 0; i < 19'998; ++i) window_->addChild(MemoryAXNode::make("AXStaticText"));
    selector(window_, "Last (Mono) -> Out 1-2");
    selector(window_, "Beyond (Mono) -> Out 1-2");
    auto second = app_->addChild(MemoryAXNode::make("AXWindow"));
    selector(second, "Second (Mono) -> Out 1-2");
    app_->set("AXWindows", std::vector<platform::AXElement>{window_->element(), second->element()});

    EXPECT_EQ(ProToolsRouting::routes(pid_), (std::vector<Route>{{"Last", "Out 1-2"}}));
}

class ProToolsRoutingSim : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setWorkspace(workspace_);
        workspace_->add(pt_.application(pid_));
        // The workspace's hide and show requests reach the simulated Pro Tools.
        windows_.attach(workspace_.get());
        pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
        pt_.addTrack({.name = "Kick", .format = "TF_Mono"});
        pt_.addTrack({.name = "Bass"});
        pt_.addTrack({.name = "Vox"});
        pt_.addTrack({.name = "Drums", .type = "TT_BasicFolder"});
        windows_.refresh();
    }
    void TearDown() override {
        platform::resetWorkspace();
    }

    void routeToMixBus() {
        windows_.route("Kick", Windows::Route{.path = "Kick", .reaches = "Out 1-2"});
        windows_.route("Bass", Windows::Route{.path = "Bass", .reaches = "Out 1-2"});
        windows_.route("Vox", Windows::Route{.path = "Vox", .reaches = "Mix Bus"});
    }

    ProToolsRouting::Reading read(bool allowDialog = true,
                                  std::optional<std::string> sessionPath = std::string("/Sessions/Song/Song.ptx")) {
        return ProToolsRouting::read(sessionPath, pid_, allowDialog, defaults_);
    }

    const Sources mixerSources_{{"PhysicalOut", "Out 1-2"}, {"Output", "Out 1-2"}, {"Bus", "Out 1-2"},
                                {"Bus", "Kick"},            {"Output", "Kick"},    {"PhysicalOut", "Kick"},
                                {"Bus", "Bass"},            {"Output", "Bass"},    {"PhysicalOut", "Bass"}};
    const Sources dialogSources_{{"Bus", "Out 1-2"}, {"Output", "Out 1-2"}, {"PhysicalOut", "Out 1-2"}};

    const int32_t pid_ = 4242;
    test::TempDir dir_;
    SettingsStore defaults_{dir_ / "defaults.json"};
    platform::ScopedManualClock clock_;
    platform::ScopedMemoryAccessibility ax_;
    std::shared_ptr<platform::MemoryWorkspace> workspace_ = std::make_shared<platform::MemoryWorkspace>();
    platform::SimulatedProTools pt_;
    Windows windows_{pt_, *ax_, pid_};
};

TEST_F(ProToolsRoutingSim, ReadsTheMixWindow)
{
    routeToMixBus();
    EXPECT_EQ(ProToolsRouting::routes(pid_),
              (std::vector<Route>{{"Kick", "Out 1-2"}, {"Bass", "Out 1-2"}, {"Vox", "Mix Bus"}}));

    const auto reading = read();
    EXPECT_EQ(reading.sources, mixerSources_);
    EXPECT_EQ(reading.note, "the mixer's routing: Out 1-2");
    EXPECT_EQ(windows_.bounceMixPresses(), 0);
    EXPECT_EQ(clock_->elapsed(), platform::Seconds{0});
}

TEST_F(ProToolsRoutingSim, RememberedSourceComesFirst)
{
    routeToMixBus();
    ProToolsRouting::remembered({"Bus", "Kick"}, "/Sessions/Song/Song.ptx", defaults_);

    const auto reading = read();
    Sources expected{{"Bus", "Kick"}};
    for (const auto& source : mixerSources_)
        if (source != Source{"Bus", "Kick"}) expected.push_back(source);
    EXPECT_EQ(reading.sources, expected);
    EXPECT_EQ(reading.note, "used last time: Kick; the mixer's routing: Out 1-2");

    // Another session of the same name has nothing remembered.
    EXPECT_EQ(read(true, "/Elsewhere/Song.ptx").sources, mixerSources_);
}

TEST_F(ProToolsRoutingSim, RememberedSourceKeepsTheDialogShut)
{
    ProToolsRouting::remembered({"Bus", "Print"}, "/Sessions/Song/Song.ptx", defaults_);
    const auto reading = read();
    EXPECT_EQ(reading.sources, (Sources{{"Bus", "Print"}}));
    EXPECT_EQ(reading.note, "used last time: Print");
    EXPECT_EQ(windows_.bounceMixPresses(), 0);
}

TEST_F(ProToolsRoutingSim, FallsBackToTheBounceMixDialog)
{
    // Selectors without a destination give no candidates.
    EXPECT_EQ(ProToolsRouting::routes(pid_).size(), 3u);

    const auto reading = read();
    EXPECT_EQ(reading.sources, dialogSources_);
    EXPECT_EQ(reading.note, "Pro Tools' Bounce Mix source: Out 1-2 (Stereo)");
    EXPECT_EQ(windows_.bounceMixPresses(), 1);
    EXPECT_TRUE(windows_.openDialogs().empty());
    EXPECT_EQ(windows_.answers(), (std::vector<std::string>{"Cancel"}));

    // Not allowed: nothing, and the dialog stays shut.
    const auto without = read(false);
    EXPECT_TRUE(without.sources.empty());
    EXPECT_EQ(without.note, "");
    EXPECT_EQ(windows_.bounceMixPresses(), 1);
}

TEST_F(ProToolsRoutingSim, BounceMixDialogCases)
{
    struct Case {
        const char* label;
        Windows::BounceMixDialog dialog;
        std::optional<std::string> source;
        double waited;  // seconds on the clock
    };
    const Case cases[] = {
        {"the session's main output", {}, "Out 1-2 (Stereo)", 0.5},
        {"a source leading on", {.source = "Print (Stereo) -> Out 3-4"}, "Print (Stereo) -> Out 3-4", 0.5},
        {"a slow dialog", {.openDelay = platform::Seconds{5.9}}, "Out 1-2 (Stereo)", 6.0},
        {"no source pop-up", {.hasSourcePopUp = false}, std::nullopt, 0.5},
        {"a source that does not parse", {.source = "Main Mix"}, std::nullopt, 0.5},
        {"another dialog", {.title = "Plug-in Missing"}, std::nullopt, 0.5},
        {"nothing opens", {.opens = false}, std::nullopt, 6.0},
        {"too late", {.openDelay = platform::Seconds{6.1}}, std::nullopt, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        windows_.setBounceMixDialog(c.dialog);
        const auto start = clock_->elapsed();
        EXPECT_EQ(ProToolsRouting::bounceMixSource(pid_), c.source);
        EXPECT_NEAR((clock_->elapsed() - start).count(), c.waited, 1e-6);
        // Whatever came up has been dismissed.
        EXPECT_TRUE(windows_.openDialogs().empty());
        clock_->advance(platform::Seconds{1});  // a dialog that comes too late comes and goes
        for (const auto& late : windows_.openDialogs()) windows_.closeDialog(late);
    }
}

TEST_F(ProToolsRoutingSim, NoDialogWithoutSession)
{
    pt_.closeSessionNow();
    windows_.refresh();
    const auto reading = read();
    EXPECT_TRUE(reading.sources.empty());
    EXPECT_EQ(reading.note, "");
    EXPECT_EQ(windows_.bounceMixPresses(), 0);
}

TEST_F(ProToolsRoutingSim, ShowsAHiddenProToolsForAMoment)
{
    routeToMixBus();
    windows_.hide();
    ASSERT_TRUE(workspace_->application(pid_)->hidden);
    EXPECT_TRUE(ProToolsRouting::routes(pid_).empty());

    // The windows come back 0.6 s after the unhide: the third reading finds them.
    windows_.setUnhideDelay(platform::Seconds{0.6}).setHideDelay(platform::Seconds{0.2});
    const auto start = clock_->elapsed();
    const auto reading = read();
    EXPECT_EQ(reading.sources, mixerSources_);
    EXPECT_EQ(reading.note, "read with Pro Tools shown for a moment; the mixer's routing: Out 1-2");
    EXPECT_EQ(windows_.unhideRequests(), 1);
    EXPECT_EQ(windows_.hideRequests(), 2);
    EXPECT_EQ(workspace_->hideRequests(),
              (std::vector<platform::MemoryWorkspace::HideRequest>{{pid_, false}, {pid_, true}}));
    EXPECT_TRUE(workspace_->application(pid_)->hidden);
    EXPECT_NEAR((clock_->elapsed() - start).count(), 0.75 + 0.2, 1e-6);
}

TEST_F(ProToolsRoutingSim, HiddenProToolsThatShowsNothing)
{
    routeToMixBus();
    windows_.hide();
    windows_.setUnhideDelay(platform::Seconds{10});
    const auto start = clock_->elapsed();
    const auto reading = read();
    // Twelve tries, hidden again, then the dialog: the menu still answers,
    // but a hidden Pro Tools shows no dialog either.
    EXPECT_TRUE(reading.sources.empty());
    EXPECT_EQ(reading.note, "");
    EXPECT_EQ(windows_.unhideRequests(), 1);
    EXPECT_EQ(windows_.hideRequests(), 2);
    EXPECT_TRUE(windows_.isHidden());
    EXPECT_EQ(windows_.bounceMixPresses(), 1);
    EXPECT_NEAR((clock_->elapsed() - start).count(), 12 * 0.25 + 24 * 0.25, 1e-6);
}

TEST_F(ProToolsRoutingSim, NothingWithoutTrustOrProcess)
{
    routeToMixBus();
    ProToolsRouting::remembered({"Bus", "Print"}, "/Sessions/Song/Song.ptx", defaults_);

    ax_->setTrusted(false);
    auto reading = read();
    EXPECT_EQ(reading.sources, (Sources{{"Bus", "Print"}}));
    EXPECT_EQ(reading.note, "used last time: Print");

    ax_->setTrusted(true);
    reading = ProToolsRouting::read(std::nullopt, std::nullopt, true, defaults_);
    EXPECT_TRUE(reading.sources.empty());
    EXPECT_EQ(reading.note, "");

    // Without a session path the mixer alone speaks.
    EXPECT_EQ(ProToolsRouting::read(std::nullopt, pid_, true, defaults_).sources, mixerSources_);
}

TEST_F(ProToolsRoutingSim, HideWaitsUntilHidden)
{
    const auto running = *workspace_->application(pid_);
    windows_.setHideDelay(platform::Seconds{0.3});
    auto start = clock_->elapsed();
    EXPECT_TRUE(ProToolsRouting::hide(running, 3));
    EXPECT_NEAR((clock_->elapsed() - start).count(), 0.3, 1e-6);

    // One that never reports hidden: the limit.
    windows_.unhide();
    windows_.setHideDelay(platform::Seconds{100});
    start = clock_->elapsed();
    EXPECT_FALSE(ProToolsRouting::hide(running, 1));
    EXPECT_NEAR((clock_->elapsed() - start).count(), 1.0, 1e-6);

    // One that is gone.
    workspace_->remove(pid_);
    start = clock_->elapsed();
    EXPECT_TRUE(ProToolsRouting::hide(running, 1));
    EXPECT_EQ(clock_->elapsed(), start);
}

}  // namespace
}  // namespace tavrel
