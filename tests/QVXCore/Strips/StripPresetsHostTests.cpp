#include "QVXCore/Strips/ChannelStripFile.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Strips/LogicStripInsert.h"

#include "StripFileFixtures.h"
#include "StripHostTest.h"

#include "QVXCore/Plugins/PresetLibrary.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrel {
namespace {

namespace CSF = ChannelStripFile;
using test::writeStrip;
namespace CSP = ChannelStripPresets;
using CSP::Outcome;
using CSP::SaveOutcome;
using LogicStrip::Change;
using Names = std::vector<std::string>;
using Target = LogicPreset::Target;

LogicPreset preset(LogicPreset::Kind kind, std::string name, Target target, Names folders = {}) {
    return LogicPreset("/x/" + name, std::move(name), kind, target, std::move(folders), true);
}

class StripPresetsHostTest : public test::StripHostTest {
protected:
    void SetUp() override {
        StripHostTest::SetUp();
        spec([](auto& s) { s.writer = writeStrip; });
    }
    std::filesystem::path settings() const { return PresetLibrary::Roots::standard().userSettings; }
};

// --- Library patches ---------------------------------------------------------------

TEST_F(StripPresetsHostTest, APatchShownInTwoStagesIsTakenOnceItReadsAlikeThreeTimes) {
    inspector().addPatch({{"Vocals"}, "Airy", {"Channel EQ", "Compressor"}});
    spec([](auto& s) {
        s.twoStages = true;
        s.changeDelay = platform::Seconds{0.6};
    });
    auto patch = preset(LogicPreset::Kind::patch, "Airy", Target::track, {"Vocals"});
    patch.slotNames = {"Compressor", "Channel EQ"};
    EXPECT_EQ(CSP::apply(patch, pid(), false), Outcome::loaded(2, {"Channel EQ", "Compressor"}));
    EXPECT_EQ(LogicStrip::lastLibrarySteps(), (Names{"step 1 clicked", "step 2 clicked", "step 3 clicked"}));
    EXPECT_FALSE(inspector().libraryShown());
    EXPECT_EQ(inspector().libraryToggles(), 2);
}

TEST_F(StripPresetsHostTest, LibraryRefusalsEachLeaveTheLibraryHidden) {
    inspector().addPatch({{"Vocals"}, "Empty", {}});
    inspector().addPatch({{"Vocals"}, "Cut", {"Channel EQ"}});
    inspector().addPatch({{}, "Clipped", {"Channel EQ"}});
    spec([](auto& s) { s.shownNames = {{"Channel EQ", "Channel E"}}; });
    auto empty = preset(LogicPreset::Kind::patch, "Empty", Target::track, {"Vocals"});
    empty.slotNames = {"Channel EQ"};
    auto cut = preset(LogicPreset::Kind::patch, "Cut", Target::track, {"Vocals"});
    cut.slotNames = {"Channel EQ"};
    auto bus = preset(LogicPreset::Kind::patch, "Cut", Target::bus, {"Vocals"});
    auto twice = preset(LogicPreset::Kind::patch, "Cut", Target::track, {"Vocals"});
    twice.folders = {"Bass"};
    inspector().addPatch({{"Bass"}, "Cut", {"Compressor"}});

    EXPECT_EQ(CSP::apply(cut, pid(), false), Outcome::loaded(2, {"Channel E"}));
    // An emptied strip is not a patch that holds plug-ins.
    const std::tuple<LogicPreset, Names, std::string> cases[] = {
        {empty, {"Limiter"}, "Logic's Library was clicked, but the strip did not change to the patch (nothing)."},
        {bus, {}, "Cut is for buses; the selected track is one of the audio tracks."},
        {twice, {}, "Step 2 is in the Library 2 times."},
    };
    for (const auto& [patch, before, sentence] : cases) {
        logic.trackNamed("Snare").inserts(before);
        EXPECT_EQ(CSP::apply(patch, pid(), true), Outcome::refused(sentence));
        EXPECT_FALSE(inspector().libraryShown()) << sentence;
    }

    spec([](auto& s) { s.shownNames = {{"Channel EQ", "Channel E\u2026"}}; });
    logic.trackNamed("Snare").inserts({});
    EXPECT_EQ(CSP::apply(cut, pid(), true),
              Outcome::refused("Logic's Library was clicked, but the strip did not change to the patch (Channel E\u2026)."));
    const int toggles = inspector().libraryToggles();
    EXPECT_EQ(LogicStrip::loadLibraryPatch(preset(LogicPreset::Kind::channelStrip, "Glue", Target::track), pid(), true),
              Outcome::refused("Glue is not a patch."));
    EXPECT_EQ(inspector().libraryToggles(), toggles);
}

// --- Plug-in settings ----------------------------------------------------------------

TEST_F(StripPresetsHostTest, APluginSettingIsChosenInItsWindowAndReadBack) {
    auto plugins = std::vector<platform::SimulatedInspector::MenuPlugin>{
        {"Channel EQ", {}, "EQ", {"Mono", "Stereo"}, {{{"Tavrel"}, "Bright"}, {{}, "Flat"}}}};
    inspector().setMenuPlugins(plugins);
    auto bright = preset(LogicPreset::Kind::pluginPreset, "Bright", Target::track, {"Elsewhere"});
    bright.plugin = LogicStrip::PluginRef{"Channel EQ", std::nullopt};
    bright.forAnyStrip = true;
    EXPECT_EQ(CSP::apply(bright, pid(), false), Outcome::loaded(2, {"Channel EQ"}));
    EXPECT_TRUE(inspector().pluginWindows().empty());

    spec([](auto& s) { s.windowShows = ""; });
    EXPECT_EQ(LogicMixer::insertPluginWithSetting("Channel EQ", std::nullopt, "Bright", {"Tavrel"}, pid()),
              Change::refused("The plug-in shows \"nothing\", not Bright."));
    spec([](auto& s) {
        s.opensWindows = false;
        s.openButtons = false;
    });
    EXPECT_EQ(LogicMixer::insertPluginWithSetting("Channel EQ", std::nullopt, "Bright", {}, pid()),
              Change::refused("Channel EQ was inserted, but its window did not open to choose Bright."));

    logic.setFrontmost(false);
    logic.setActivationDelay(std::nullopt);
    EXPECT_EQ(CSP::apply(bright, pid(), false), Outcome::refused("Logic could not be brought to the front."));
}

// --- Saving ------------------------------------------------------------------------

TEST_F(StripPresetsHostTest, SavesTheStripThroughTheSavePanelAndNamesItsPlugins) {
    select({"Kick"});
    logic.trackNamed("Kick").inserts({"Channel EQ", "Compressor"});
    const auto file = settings() / "Track" / "Tavrel" / "My Chains" / "Glue.cst";
    EXPECT_EQ(CSP::save("  Glue\t", {"Tavrel", "My Chains"}, pid()), SaveOutcome::saved(file, {"Channel EQ", "Compressor"}));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(inspector().savePanelOpen());

    // Already there: refused before any menu opens.
    const int menus = inspector().settingMenuOpenings();
    EXPECT_EQ(CSP::save("Glue", {"Tavrel", "My Chains"}, pid()),
              SaveOutcome::refused("\"Glue\" is already saved there \u2014 choose another name."));
    for (const char* bad : {"A/B", "a:b", "   "})
        EXPECT_EQ(CSP::save(bad, {}, pid()), SaveOutcome::refused("A setting's name can't be empty or hold / or :."));
    EXPECT_EQ(inspector().settingMenuOpenings(), menus);

    // A panel that shows the name with ".cst" passes the read-back.
    spec([](auto& s) { s.showsExtension = true; });
    select({"Verb Bus"});
    EXPECT_EQ(CSP::save("Lead", {"Tavrel"}, pid()), SaveOutcome::saved(settings() / "Bus" / "Tavrel" / "Lead.cst", {}));
}

TEST_F(StripPresetsHostTest, ASavePanelThatWritesNothingIsReported) {
    spec([](auto& s) { s.writer = {}; });
    EXPECT_EQ(CSP::save("Glue", {"Tavrel"}, pid()), SaveOutcome::refused("Logic did not write Glue.cst."));
}

// --- Applying --------------------------------------------------------------------

TEST_F(StripPresetsHostTest, AppliesASettingFromTheSettingMenuAndShutsTheInspectorItOpened) {
    inspector().addSetting({{"Tavrel", "My Chains"}, "Glue", {"Channel EQ", "Compressor"}});
    inspector().show(false);
    auto glue = preset(LogicPreset::Kind::channelStrip, "Glue", Target::track, {"Tavrel", "My Chains"});
    glue.slotNames = {"Channel EQ", "Compressor"};
    EXPECT_EQ(CSP::apply(glue, pid(), false), Outcome::loaded(2, {"Channel EQ", "Compressor"}));
    EXPECT_EQ(logic.undoTitle(), CSP::settingUndoTitle);
    EXPECT_EQ(inspector().inspectorToggles(), 2);
    EXPECT_FALSE(inspector().shown());

    // Now the strip holds plug-ins: asked first, changed only when confirmed.
    inspector().show(true);
    EXPECT_EQ(CSP::apply(glue, pid(), false), Outcome::needsConfirmation({"Channel EQ", "Compressor"}));
}

TEST_F(StripPresetsHostTest, ApplyRefusals) {
    inspector().addSetting({{"Tavrel"}, "Glue", {"Compressor"}});
    inspector().addSetting({{"Other"}, "Twice", {"Compressor"}});
    inspector().addSetting({{"More"}, "Twice", {"Compressor"}});
    auto glue = preset(LogicPreset::Kind::channelStrip, "Glue", Target::track, {"Tavrel"});
    auto twice = preset(LogicPreset::Kind::channelStrip, "Twice", Target::track);

    select({"Verb Bus"});
    EXPECT_EQ(CSP::apply(glue, pid(), false),
              Outcome::refused("Glue is for audio tracks; the selected track is one of the buses."));
    EXPECT_EQ(inspector().settingMenuOpenings(), 0);

    select({"Kick", "Bass"});
    EXPECT_EQ(CSP::apply(glue, pid(), true), Outcome::refused("Select one track or bus in Logic, not 2."));

    select({"Snare"});
    EXPECT_EQ(CSP::apply(twice, pid(), false),
              Outcome::refused("Twice is in the Setting menu 2 times, so it was not chosen."));
    EXPECT_EQ(ChannelStripPresets::openMenu(*AXSafe::mainWindow(AXSafe::application(pid()))), std::nullopt);

    spec([](auto& s) { s.takesSettings = false; });
    EXPECT_EQ(CSP::apply(glue, pid(), false), Outcome::refused("Logic did not take the setting (Edit \u203A Undo reads \"Undo\")."));
}

// The same Undo title before and after proves nothing: the strip must change.
TEST_F(StripPresetsHostTest, AnUndoTitleAlreadyThereIsNoProofTheSettingWasTaken) {
    inspector().addSetting({{"Tavrel"}, "Glue", {"Compressor"}});
    inspector().addSetting({{"Tavrel"}, "Wide", {"Channel EQ"}});
    auto glue = preset(LogicPreset::Kind::channelStrip, "Glue", Target::track, {"Tavrel"});
    auto wide = preset(LogicPreset::Kind::channelStrip, "Wide", Target::track, {"Tavrel"});
    ASSERT_EQ(CSP::apply(glue, pid(), true), Outcome::loaded(2, {"Compressor"}));
    spec([](auto& s) { s.takesSettings = false; });
    EXPECT_EQ(CSP::apply(wide, pid(), true),
              Outcome::refused("Logic did not take the setting (Edit \u203A Undo reads \"Undo Change Channel Strip "
                               "Setting\")."));
    EXPECT_EQ(insertsOf("Snare"), Names{"Compressor"});
}

}  // namespace
}  // namespace tavrel
