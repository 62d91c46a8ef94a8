#include "Platform/SimulatedProTools/Windows/SimulatedProToolsWindows.h"

#include "Platform/SimulatedLogic/RawReads.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrel::platform {
namespace {

using namespace raw;
using Windows = SimulatedProToolsWindows;

class SimulatedProToolsWindowsTest : public ::testing::Test {
protected:
    AXElement app() const { return ax_->application(windows_.pid()); }
    std::vector<std::string> windowTitles() const { return titles(elements(app(), "AXWindows")); }
    AXElement window(std::string_view title) const {
        for (const auto& w : elements(app(), "AXWindows"))
            if (text(w, "AXTitle") == title) return w;
        return {};
    }
    // The Output Path selector titles of the Mix window, in order.
    std::vector<std::string> outputSelectors() const {
        std::vector<std::string> out;
        std::function<void(const AXElement&)> walk = [&](const AXElement& e) {
            if (text(e, "AXRole") == "AXPopUpButton" && text(e, "AXDescription") == "Audio Output Path selector")
                out.push_back(text(e, "AXTitle"));
            for (const auto& child : kids(e)) walk(child);
        };
        walk(window("Mix: Song"));
        return out;
    }

    ScopedManualClock clock_;
    ScopedMemoryAccessibility ax_;
    test::TempDir dir_;
    SimulatedProTools pt_;
    Windows windows_{pt_, *ax_};
};

TEST_F(SimulatedProToolsWindowsTest, WindowsFollowTheSession)
{
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Pro Tools Studio 2024.10"}));
    EXPECT_EQ(text(element(app(), "AXMainWindow"), "AXTitle"), "Pro Tools Studio 2024.10");

    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    windows_.refresh();
    windows_.setEdition("Ultimate").setVersion("2024.10.1").showDashboard();
    EXPECT_EQ(windowTitles(),
              (std::vector<std::string>{"Mix: Song", "Edit: Song", "Dashboard", "Pro Tools Ultimate 2024.10.1"}));
    EXPECT_EQ(text(window("Dashboard"), "AXSubrole"), "AXDialog");
    EXPECT_EQ(text(window("Mix: Song"), "AXSubrole"), "AXStandardWindow");
    EXPECT_EQ(flag(window("Mix: Song"), "AXMain"), true);
    EXPECT_EQ(flag(window("Edit: Song"), "AXMain"), false);

    windows_.setEdition(std::nullopt).showDashboard(false).showMixWindow(false);
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Edit: Song", "Pro Tools 2024.10.1"}));
    windows_.setMainWindowTitle("Pro Tools Studio 2024").showMainWindow(false);
    EXPECT_EQ(windows_.mainWindowTitle(), "Pro Tools Studio 2024");
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Edit: Song"}));
}

TEST_F(SimulatedProToolsWindowsTest, MixWindowStripsShowOutputPaths)
{
    pt_.setMixSources({{"PhysicalOut", "Analog 1-2"}}, {"PhysicalOut", "Analog 1-2"});
    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    pt_.addTrack({.name = "Kick", .format = "TF_Mono"});
    pt_.addTrack({.name = "Drums", .type = "TT_BasicFolder"});
    pt_.addTrack({.name = "Bass"});
    pt_.addTrack({.name = "FX", .type = "TT_Aux"});
    windows_.refresh();

    // Unrouted tracks go to the main output; basic folders have no strip.
    EXPECT_EQ(outputSelectors(), (std::vector<std::string>{"Analog 1-2 (Mono)", "Analog 1-2 (Stereo)",
                                                           "Analog 1-2 (Stereo)"}));
    const AXElement kick = titled(window("Mix: Song"), "AXStaticText", "Kick");
    ASSERT_TRUE(kick);

    windows_.route("Kick", Windows::Route{.path = "Kick", .reaches = "Mix Bus"})
        .route("Bass", Windows::Route{.path = "Bass Sub", .reaches = "Out 3-4", .format = "5.1"})
        .route("FX", Windows::Route{.shownAs = "Audio\nFX (Stereo) -> Out 1-2"});
    EXPECT_EQ(outputSelectors(), (std::vector<std::string>{"Kick (Mono) -> Mix Bus", "Bass Sub (5.1) -> Out 3-4",
                                                           "Audio\nFX (Stereo) -> Out 1-2"}));
    windows_.route("Kick", std::nullopt);
    EXPECT_EQ(outputSelectors().front(), "Analog 1-2 (Mono)");

    // Each strip also has its input selector, described as such.
    const auto input = find(window("Mix: Song"), [](const AXElement& e) {
        return text(e, "AXDescription") == "Audio Input Path selector";
    });
    ASSERT_TRUE(input);
    EXPECT_EQ(text(*input, "AXTitle"), "No Input (Mono)");
}

TEST_F(SimulatedProToolsWindowsTest, BounceMixDialogOpensFromTheFileMenu)
{
    const AXElement item = menuItem(app(), {"File", "Bounce Mix\u2026"});
    ASSERT_TRUE(item);
    EXPECT_EQ(flag(item, "AXEnabled"), false);  // no session
    EXPECT_EQ(item.performAction("AXPress"), AXError::cannotComplete);
    EXPECT_EQ(windows_.bounceMixPresses(), 0);

    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    windows_.refresh();
    EXPECT_EQ(flag(item, "AXEnabled"), true);
    EXPECT_EQ(item.performAction("AXPress"), AXError::success);
    EXPECT_EQ(windowTitles().front(), "Mix: Song");
    clock_->advance(Seconds{0.5});
    ASSERT_EQ(windowTitles().front(), "Bounce Mix");

    const AXElement dialog = window("Bounce Mix");
    EXPECT_EQ(text(dialog, "AXSubrole"), "AXDialog");
    EXPECT_EQ(text(titled(dialog, "AXTextField", "Song"), "AXValue"), "Song");
    std::vector<std::string> popUps;
    std::function<void(const AXElement&)> walk = [&](const AXElement& e) {
        if (text(e, "AXRole") == "AXPopUpButton") popUps.push_back(text(e, "AXValue"));
        for (const auto& child : kids(e)) walk(child);
    };
    walk(dialog);
    EXPECT_EQ(popUps, (std::vector<std::string>{"WAV", "Interleaved", "24 Bit", "48 kHz", "Out 1-2 (Stereo)"}));

    // Cancel is the dialog's cancel button and closes it.
    const AXElement cancel = element(dialog, "AXCancelButton");
    EXPECT_EQ(text(cancel, "AXTitle"), "Cancel");
    EXPECT_EQ(cancel.performAction("AXPress"), AXError::success);
    EXPECT_EQ(windowTitles().front(), "Mix: Song");
    EXPECT_FALSE(dialog.copyAttribute("AXRole").has_value());
    EXPECT_EQ(windows_.answers(), (std::vector<std::string>{"Cancel"}));

    // AXCancel on the window closes it without an answer.
    windows_.setBounceMixDialog({.openDelay = Seconds{0}, .source = "Print (Stereo)"});
    item.performAction("AXPress");
    EXPECT_EQ(titled(window("Bounce Mix"), "AXPopUpButton", "Print (Stereo)") ? 1 : 0, 1);
    EXPECT_EQ(window("Bounce Mix").performAction("AXCancel"), AXError::success);
    EXPECT_TRUE(windows_.openDialogs().empty());
    EXPECT_EQ(windows_.answers().size(), 1u);
    EXPECT_EQ(windows_.bounceMixPresses(), 2);
}

TEST_F(SimulatedProToolsWindowsTest, DialogsStandInFront)
{
    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    windows_.refresh();
    auto first = windows_.showDialog({.texts = {"Some files are missing"}, .buttons = {"Skip All", "Manually Find"}});
    windows_.showDialog({.title = "Save", .texts = {"Save changes?"}, .buttons = {"Don't Save", "Cancel", "Save"}});
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Save", "", "Mix: Song", "Edit: Song",
                                                        "Pro Tools Studio 2024.10"}));
    EXPECT_EQ(text(element(app(), "AXFocusedWindow"), "AXTitle"), "Save");

    const AXElement skip = titled(first->element(), "AXButton", "Skip All");
    EXPECT_EQ(skip.performAction("AXPress"), AXError::success);
    EXPECT_EQ(windows_.answers(), (std::vector<std::string>{"Skip All"}));
    EXPECT_EQ(windows_.openDialogs().size(), 1u);
    windows_.closeDialog(windows_.openDialogs().front());
    EXPECT_EQ(windowTitles().front(), "Mix: Song");
}

TEST_F(SimulatedProToolsWindowsTest, HidingTakesTheWindowsAway)
{
    MemoryWorkspace workspace;
    workspace.add(pt_.application(windows_.pid()));
    windows_.attach(&workspace);
    windows_.setHideDelay(Seconds{0.2}).setUnhideDelay(Seconds{0.5});

    windows_.hide();
    EXPECT_TRUE(windowTitles().empty());
    EXPECT_FALSE(element(app(), "AXMainWindow"));
    EXPECT_FALSE(workspace.application(windows_.pid())->hidden);
    clock_->advance(Seconds{0.2});
    EXPECT_TRUE(workspace.application(windows_.pid())->hidden);
    EXPECT_TRUE(windows_.isHidden());
    // The menu bar still answers.
    EXPECT_TRUE(menuItem(app(), {"File", "Bounce Mix\u2026"}));

    windows_.unhide();
    EXPECT_FALSE(workspace.application(windows_.pid())->hidden);
    EXPECT_TRUE(windowTitles().empty());
    clock_->advance(Seconds{0.5});
    EXPECT_EQ(windowTitles(), (std::vector<std::string>{"Pro Tools Studio 2024.10"}));

    // A hide overtaken by an unhide never lands.
    windows_.hide();
    windows_.unhide();
    clock_->advance(Seconds{1});
    EXPECT_FALSE(windows_.isHidden());
    EXPECT_EQ(windows_.hideRequests(), 2);
    EXPECT_EQ(windows_.unhideRequests(), 2);

    // The workspace's requests for the application come here, delays and all.
    EXPECT_TRUE(workspace.setHidden(windows_.pid(), true));
    EXPECT_TRUE(windowTitles().empty());
    EXPECT_FALSE(workspace.application(windows_.pid())->hidden);
    clock_->advance(Seconds{0.2});
    EXPECT_TRUE(workspace.application(windows_.pid())->hidden);
    EXPECT_TRUE(workspace.setHidden(windows_.pid(), false));
    clock_->advance(Seconds{0.5});
    EXPECT_EQ(windowTitles().size(), 1u);
    EXPECT_EQ(windows_.hideRequests(), 3);
    EXPECT_EQ(windows_.unhideRequests(), 3);

    // Windows that are gone leave the requests to the workspace again.
    {
        Windows other(pt_, *ax_, 5151);
        workspace.add(pt_.application(5151));
        other.attach(&workspace);
        EXPECT_TRUE(workspace.setHidden(5151, true));
        EXPECT_EQ(other.hideRequests(), 1);
        EXPECT_TRUE(workspace.application(5151)->hidden);
    }
    EXPECT_TRUE(workspace.setHidden(5151, false));
    EXPECT_FALSE(workspace.application(5151)->hidden);

    // Detached: the workspace flips its own flag and the windows stay.
    // (The workspace goes before the fixture's windows.)
    windows_.attach(nullptr);
    EXPECT_TRUE(workspace.setHidden(windows_.pid(), true));
    EXPECT_TRUE(workspace.application(windows_.pid())->hidden);
    EXPECT_FALSE(windows_.isHidden());
    EXPECT_EQ(windowTitles().size(), 1u);
}

TEST_F(SimulatedProToolsWindowsTest, GoesWithItsApplication)
{
    const AXElement main = element(app(), "AXMainWindow");
    ASSERT_TRUE(main);
    {
        Windows other(pt_, *ax_, 5151);
        EXPECT_TRUE(ax_->applicationNode(5151));
    }
    EXPECT_FALSE(ax_->applicationNode(5151));
    EXPECT_TRUE(main.copyAttribute("AXTitle").has_value());
}

TEST(SimulatedProToolsWindows, DelaysNeedAManualClock)
{
    ScopedMemoryAccessibility ax;
    SimulatedProTools pt;
    Windows windows(pt, *ax);
    windows.hide();  // no delay: at once
    EXPECT_TRUE(windows.isHidden());
    windows.setUnhideDelay(Seconds{1});
    EXPECT_THROW(windows.unhide(), std::logic_error);
}

}  // namespace
}  // namespace tavrel::platform
