#include "QVXCore/Logic/LogicDocument.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using Path = std::filesystem::path;

TEST(LogicDocumentTest, DocumentTextGivesAFileOnlyForFileLocations) {
    struct Case {
        std::string text;
        std::optional<Path> file;
    };
    const std::vector<Case> cases{
        {"file:///Users/ana/Songs/Night%20Drive.logicx/", Path("/Users/ana/Songs/Night Drive.logicx")},
        {"file://localhost/Users/ana/Song.logicx", Path("/Users/ana/Song.logicx")},
        {"FILE:///Users/ana/Song.logicx", Path("/Users/ana/Song.logicx")},
        {"file:///Users/ana/./Old/../Song.logicx/", Path("/Users/ana/Song.logicx")},
        {"file:///Users/ana/Caf%C3%A9.logicx", Path("/Users/ana/Café.logicx")},
        {"/Users/ana/Bare Path.logicx", Path("/Users/ana/Bare Path.logicx")},
        {"/Users/ana/50%.logicx", Path("/Users/ana/50%.logicx")},  // a path is taken as it stands
        {"https://example.com/Song.logicx", std::nullopt},
        {"file://server/Users/ana/Song.logicx", std::nullopt},
        {"file:///Users/ana/%zz.logicx", std::nullopt},
        {"file:///Users/ana/%0", std::nullopt},
        {"file://", std::nullopt},
        {"Night Drive", std::nullopt},
        {"Users/ana/Song.logicx", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LogicDocument::fileFromDocumentText(c.text), c.file) << c.text;
}

TEST(LogicDocumentTest, NameAndUntitled) {
    LogicDocumentState saved{Path("/Users/ana/Night Drive.logicx"), false, "Night Drive - Tracks"};
    EXPECT_EQ(saved.name(), "Night Drive");
    EXPECT_FALSE(saved.isUntitled());

    for (const char* title : {"Untitled", "Untitled 3 - Tracks"}) {
        LogicDocumentState fresh{std::nullopt, true, title};
        EXPECT_TRUE(fresh.isUntitled()) << title;
        EXPECT_EQ(fresh.name(), std::nullopt);
    }
    // A saved project that happens to be called so is not new.
    EXPECT_FALSE((LogicDocumentState{Path("/a/Untitled.logicx"), false, "Untitled - Tracks"}).isUntitled());
    EXPECT_FALSE((LogicDocumentState{std::nullopt, std::nullopt, "Song - Tracks"}).isUntitled());
    EXPECT_FALSE(LogicDocumentState{}.isUntitled());
}

class LogicDocumentWindowTest : public ::testing::Test {
protected:
    static constexpr int32_t pid = 4242;

    MemoryAXNode::Ptr addWindow(const std::optional<std::string>& document, std::optional<bool> edited,
                                const std::optional<std::string>& title) {
        auto window = app->addChild(MemoryAXNode::make("AXWindow"));
        if (document) window->set("AXDocument", *document);
        if (title) window->set("AXTitle", *title);
        if (edited) {
            auto close = window->addChild(MemoryAXNode::make("AXButton"));
            close->set("AXSubrole", "AXCloseButton").set("AXEdited", *edited);
            window->set("AXCloseButton", close->element());
        }
        windows.push_back(window->element());
        app->set("AXWindows", windows);
        return window;
    }

    ScopedMemoryAccessibility ax;
    MemoryAXNode::Ptr app = ax->addApplication(pid);
    std::vector<AXElement> windows;
};

TEST_F(LogicDocumentWindowTest, StateOfWindowReadsEachField) {
    auto window = addWindow("file:///Users/ana/Night%20Drive.logicx/", true, "Night Drive - Tracks");
    EXPECT_EQ(LogicDocument::stateOfWindow(window->element()),
              (LogicDocumentState{Path("/Users/ana/Night Drive.logicx"), true, "Night Drive - Tracks"}));

    // Each field is none when it cannot be read, the others stay.
    window->failRead("AXDocument", AXError::cannotComplete);
    EXPECT_EQ(LogicDocument::stateOfWindow(window->element()),
              (LogicDocumentState{std::nullopt, true, "Night Drive - Tracks"}));
    window->failRead("AXDocument", AXError::success);
    window->children().front()->failRead("AXEdited", AXError::cannotComplete);
    EXPECT_EQ(LogicDocument::stateOfWindow(window->element()),
              (LogicDocumentState{Path("/Users/ana/Night Drive.logicx"), std::nullopt, "Night Drive - Tracks"}));
    window->failRead("AXTitle", AXError::noValue);
    EXPECT_EQ(LogicDocument::stateOfWindow(window->element()).title, std::nullopt);
}

TEST_F(LogicDocumentWindowTest, OddValuesGiveEmptyFields) {
    auto noButton = addWindow(std::nullopt, std::nullopt, "Untitled 2 - Tracks");
    const auto fresh = LogicDocument::stateOfWindow(noButton->element());
    EXPECT_EQ(fresh, (LogicDocumentState{std::nullopt, std::nullopt, "Untitled 2 - Tracks"}));
    EXPECT_TRUE(fresh.isUntitled());

    auto odd = addWindow("Night Drive", std::nullopt, "");
    odd->set("AXCloseButton", "not an element");
    EXPECT_EQ(LogicDocument::stateOfWindow(odd->element()), LogicDocumentState{});

    auto urlValue = addWindow(std::nullopt, false, "Song");
    urlValue->set("AXDocument", AXURL{"file:///Users/ana/Song.logicx/"});
    EXPECT_EQ(LogicDocument::stateOfWindow(urlValue->element()).url, Path("/Users/ana/Song.logicx"));

    auto gone = addWindow("/Users/ana/Song.logicx", true, "Song");
    const AXElement stale = gone->element();
    gone->destroy();
    EXPECT_EQ(LogicDocument::stateOfWindow(stale), LogicDocumentState{});
}

TEST_F(LogicDocumentWindowTest, StateFollowsTheMainWindowAndStatesKeepSavedOnes) {
    EXPECT_EQ(LogicDocument::mainWindow(pid), std::nullopt);
    EXPECT_EQ(LogicDocument::state(pid), LogicDocumentState{});
    EXPECT_TRUE(LogicDocument::states(pid).empty());

    addWindow("/Users/ana/A.logicx", false, "A - Tracks");
    addWindow(std::nullopt, true, "Untitled - Tracks");
    auto b = addWindow("file:///Users/ana/B.logicx/", true, "B - Tracks");
    app->set("AXMainWindow", b->element());

    EXPECT_EQ(LogicDocument::mainWindow(pid), b->element());
    EXPECT_EQ(LogicDocument::state(pid).name(), "B");
    const auto states = LogicDocument::states(pid);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].name(), "A");
    EXPECT_EQ(states[1], (LogicDocumentState{Path("/Users/ana/B.logicx"), true, "B - Tracks"}));

    ax->removeApplication(pid);
    EXPECT_EQ(LogicDocument::state(pid), LogicDocumentState{});
}

TEST(LogicDocumentSimulatedTest, ReadsTheSimulatedProjectWindow) {
    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    SimulatedLogic logic(*ax, windows, events);
    logic.setProjectName("Untitled 2");
    logic.install();

    auto state = LogicDocument::state(logic.pid());
    EXPECT_EQ(state.url, std::nullopt);
    EXPECT_EQ(state.title, "Untitled 2 - Tracks");
    EXPECT_TRUE(state.isUntitled());
    EXPECT_TRUE(LogicDocument::states(logic.pid()).empty());

    logic.setProjectName("Night Drive");
    logic.setProjectPath("/Users/ana/Music/Night Drive.logicx");
    state = LogicDocument::state(logic.pid());
    EXPECT_EQ(state.url, Path("/Users/ana/Music/Night Drive.logicx"));
    EXPECT_EQ(state.name(), "Night Drive");
    EXPECT_EQ(state.title, "Night Drive - Tracks");
    EXPECT_FALSE(state.isUntitled());
    EXPECT_EQ(LogicDocument::states(logic.pid()), std::vector<LogicDocumentState>{state});

    logic.projectWindow().edited(true);
    EXPECT_EQ(LogicDocument::state(logic.pid()).edited, true);
    logic.projectWindow().closeButton(false);
    EXPECT_EQ(LogicDocument::state(logic.pid()).edited, std::nullopt);

    auto other = logic.addWindow("B - Tracks", "file:///Users/ana/B%20Side.logicx/");
    logic.addWindow("Mixer: Night Drive");
    const auto all = LogicDocument::states(logic.pid());
    ASSERT_EQ(all.size(), 2u);  // the mixer window has no document
    EXPECT_EQ(all[0].name(), "B Side");
    EXPECT_EQ(all[1].name(), "Night Drive");
    other.document("Night Drive");  // neither a location nor a path
    EXPECT_EQ(LogicDocument::stateOfWindow(other.node()->element()).url, std::nullopt);

    logic.quit();
    EXPECT_EQ(LogicDocument::state(logic.pid()), LogicDocumentState{});
}

}  // namespace
}  // namespace tavrel
