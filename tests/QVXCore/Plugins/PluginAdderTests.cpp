#include "QVXCore/Plugins/PluginAdder.h"
#include "QVXCore/Strips/LogicStripReader.h"

#include "QVXCore/Strips/StripHostTest.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Format = CatalogPlugin::Format;
using Kind = CatalogPlugin::Kind;
using PluginAdder::Outcome;

TEST(PluginAdderTest, RefusesWhatLogicCannotTakeWithoutLogic) {
    const std::pair<CatalogPlugin, std::string> cases[] = {
        {{"Comp X", "Acme", Kind::effect, {Format::clap, Format::vst3}},
         "Comp X is VST3, CLAP only \u2014 Logic loads Audio Units."},
        {{"Old", "Acme", Kind::effect, {Format::vst}}, "Old is VST only \u2014 Logic loads Audio Units."},
        {{"Keys", "Acme", Kind::instrument, {Format::audioUnit}},
         "Keys is an instrument: it goes in an instrument track's instrument slot, which is not done from here yet."},
        {{"Arp", "Acme", Kind::midiEffect, {Format::audioUnit}},
         "Arp is a MIDI effect: MIDI effect slots are not done from here yet."},
        {{"Thing", "Acme", Kind::other, {Format::audioUnit}}, "Thing is not an effect or an instrument."},
    };
    for (const auto& [plugin, sentence] : cases) {
        EXPECT_EQ(PluginAdder::refusal(plugin), sentence);
        EXPECT_EQ(PluginAdder::add(plugin, 999), Outcome::refused(sentence));
    }
    EXPECT_EQ(PluginAdder::refusal({"EQ", "Acme", Kind::effect, {Format::audioUnit}}), std::nullopt);
}

class PluginAdderHostTest : public test::StripHostTest {};

TEST_F(PluginAdderHostTest, APreferredVariantMissingFromTheMenuFallsBackToTheCleanName) {
    CatalogPlugin echo{"Echo", "Acme", Kind::effect, {Format::audioUnit}};
    echo.variants = {"Echo (m)", "Echo (s)"};
    echo.components = {{"aufx", "ech1", "Acme"}, {"aufx", "ech2", "Acme"}};
    logic.trackNamed("Snare").inserts({"Channel EQ"});
    EXPECT_EQ(PluginAdder::add(echo, pid()), Outcome::added(2, "Echo", {"Channel EQ", "Echo"}));
    EXPECT_EQ(inspector().pluginWindows(), std::vector<std::string>{"Echo"});
}

TEST_F(PluginAdderHostTest, LogicsOwnPluginsAreLookedForWithoutAMaker) {
    const CatalogPlugin eq{"Channel EQ", "Logic", Kind::effect, {Format::logic}};
    EXPECT_EQ(PluginAdder::add(eq, pid()), Outcome::added(2, "Channel EQ", {"Channel EQ"}));
    const CatalogPlugin missing{"Nothing Here", "Acme", Kind::effect, {Format::audioUnit}};
    EXPECT_EQ(PluginAdder::add(missing, pid()),
              Outcome::refused("Nothing Here is not in Logic's plug-in menu under Acme."));
}

TEST_F(PluginAdderHostTest, AHiddenInspectorIsOpenedAndShutAgain) {
    const CatalogPlugin eq{"Channel EQ", std::nullopt, Kind::effect, {Format::logic}};
    inspector().show(false);
    select({"Kick", "Bass"});
    EXPECT_EQ(PluginAdder::add(eq, pid()), Outcome::refused("Select one track or bus in Logic, not 2."));
    EXPECT_EQ(inspector().inspectorToggles(), 0);

    // An inspector that never shows the strip: one read before the press, ten after.
    select({"Snare"});
    spec([](auto& s) { s.showsStrips = false; });
    const double before = slept();
    EXPECT_EQ(PluginAdder::add(eq, pid()),
              Outcome::refused("The selected track's channel strip did not show in Logic's inspector."));
    EXPECT_EQ(inspector().inspectorToggles(), 2);
    EXPECT_FALSE(inspector().shown());
    const double perRead = (LogicStrip::readAttempts - 1) * LogicStrip::readPauseSeconds;
    EXPECT_GE(slept() - before, 11 * perRead + 10 * 0.2);
    EXPECT_LT(slept() - before, 12 * perRead + 10 * 0.2);

    spec([](auto& s) { s.showsStrips = true; });
    EXPECT_EQ(PluginAdder::add(eq, pid()), Outcome::added(2, "Channel EQ", {"Channel EQ"}));
    EXPECT_TRUE(inspector().shown());
}

}  // namespace
}  // namespace tavrel
