#include "QVXCore/Strips/LogicStripInsert.h"
#include "QVXCore/Strips/LogicStripReader.h"

#include "StripHostTest.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using LogicStrip::Change;
using LogicStrip::Reading;
using Target = LogicPreset::Target;
using Names = std::vector<std::string>;

class LogicStripHostTest : public test::StripHostTest {};

TEST_F(LogicStripHostTest, ReadsTheSelectedTracksStripAndItsKind) {
    const std::tuple<const char*, int, std::optional<Target>, Names> cases[] = {
        {"Lead Vocal Double", 4, Target::track, {"Pitch Correction", "Channel EQ"}},
        {"Verb Bus", 6, Target::bus, {}},
        {"Synth", 7, Target::instrument, {}},
    };
    for (const auto& [name, number, kind, plugins] : cases) {
        select({name});
        EXPECT_EQ(LogicStrip::read(pid()), (Reading{number, kind, plugins})) << name;
    }
}

TEST_F(LogicStripHostTest, TwoSelectedTracksGiveNoReadingAtOnce) {
    select({"Kick", "Bass"});
    const double before = slept();
    EXPECT_EQ(LogicStrip::read(pid()), std::nullopt);
    EXPECT_EQ(slept(), before);
}

TEST_F(LogicStripHostTest, ALaggingInspectorIsReadOnceItShowsTheTrack) {
    spec([](auto& s) { s.lag = platform::Seconds{1.0}; });
    select({"Kick"});
    const double before = slept();
    EXPECT_EQ(LogicStrip::read(pid()), (Reading{1, Target::track, {"Channel EQ"}}));
    EXPECT_GE(slept() - before, 1.0);
}

// A strip still showing "Lead Vocal" is not the strip of "Lead Vocal Double".
TEST_F(LogicStripHostTest, AnotherTracksWholeNameDoesNotStandForTheSelectedTrack) {
    select({"Lead Vocal"});
    ASSERT_TRUE(LogicStrip::read(pid()));
    spec([](auto& s) { s.lag = platform::Seconds{1.0}; });
    select({"Lead Vocal Double"});
    EXPECT_EQ(LogicStrip::read(pid()), (Reading{4, Target::track, {"Pitch Correction", "Channel EQ"}}));
}

TEST_F(LogicStripHostTest, ACutNameStandsForTheTrackOnlyWithItsEllipsis) {
    spec([](auto& s) { s.shownTrackNames = {{"Lead Vocal", "Lead\u2026"}, {"Bass", "Bass"}}; });
    select({"Lead Vocal"});
    EXPECT_TRUE(LogicStrip::read(pid()));
    logic.trackNamed("Bass").rename("Bass DI");
    select({"Bass DI"});
    spec([](auto& s) { s.shownTrackNames = {{"Bass DI", "Bass"}}; });
    EXPECT_EQ(LogicStrip::read(pid()), std::nullopt);
}

struct InsertCase {
    const char* name;
    std::optional<std::string> maker;
    std::function<void(test::StripHostTest&, platform::SimulatedInspector::Spec&)> setUp;
    Change change;
};

TEST_F(LogicStripHostTest, InsertsIntoTheNextEmptySlotOrSaysWhyNot) {
    using Spec = platform::SimulatedInspector::Spec;
    const InsertCase cases[] = {
        {"Compressor", std::nullopt, [](auto&, Spec&) {}, Change::done("Compressor")},
        {"Pitch Correction", std::nullopt, [](auto&, Spec& s) { s.shownNames = {{"Pitch Correction", "Pitch Corr"}}; },
         Change::done("Pitch Corr")},
        {"Channel EQ", std::nullopt, [](auto&, Spec& s) { s.shownNames = {{"Channel EQ", "Channel EQ x"}}; },
         Change::done("Channel EQ x")},
        {"Channel EQ", std::nullopt, [](auto&, Spec& s) { s.shownNames = {{"Channel EQ", "Channel E\u2026"}}; },
         Change::done("Channel E\u2026")},
        {"Comp X", "Acme", [](auto&, Spec&) {}, Change::done("Comp X")},
        {"Foo", "Acme", [](auto&, Spec&) {}, Change::refused("Foo is not in Logic's plug-in menu under Acme.")},
        {"Foo", std::nullopt, [](auto&, Spec&) {}, Change::refused("Foo is not in Logic's plug-in menu.")},
        {"Compressor", std::nullopt, [](auto&, Spec& s) { s.alsoInserts = "Limiter"; },
         Change::refused("After choosing Compressor, the strip reads Compressor, Limiter \u2014 not it as the next "
                         "plug-in.")},
        {"Compressor", std::nullopt, [](auto&, Spec& s) { s.slotCount = 0; },
         Change::refused("The strip has no empty effect slot.")},
        {"Compressor", std::nullopt, [](auto&, Spec& s) { s.menuDelay = platform::Seconds{5}; },
         Change::refused("The plug-in menu did not open.")},
        {"Compressor", std::nullopt, [](auto&, Spec& s) { s.showsStrips = false; },
         Change::refused("The selected track's channel strip is not in the inspector.")},
        {"Compressor", std::nullopt, [](auto& t, Spec&) { t.refuseClicks(); },
         Change::refused("The empty slot could not be clicked: refused(\"Could not create the click.\").")},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        auto s = Spec{};
        c.setUp(*this, s);
        inspector().setSpec(s);
        select({"Snare"});
        logic.trackNamed("Snare").inserts({});
        const auto result = LogicMixer::insertPlugin(c.name, c.maker, pid());
        EXPECT_EQ(result.change, c.change);
        EXPECT_EQ(result.window.has_value(), c.change.isDone());
        events->setRefusing(false);
        for (const auto& title : inspector().pluginWindows()) (void)title;
    }
}

TEST_F(LogicStripHostTest, TheOutputStripAcceptsNoFoldedName) {
    spec([](auto& s) { s.shownNames = {{"Channel EQ", "Channel E\u2026"}}; });
    EXPECT_EQ(LogicMixer::insertOutputPlugin("Channel EQ", std::nullopt, pid()).change,
              Change::refused("After choosing Channel EQ, the output strip reads Channel E\u2026."));
    EXPECT_EQ(inspector().outputInserts(), Names{"Channel EQ"});
    const auto read = LogicMixer::readOutputStrip(pid());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->first, Names{"Channel E\u2026"});
}

TEST_F(LogicStripHostTest, TheWindowIsOpenedFromTheRowWhenLogicOpensNone) {
    spec([](auto& s) { s.opensWindows = false; });
    const auto opened = LogicMixer::insertPlugin("Compressor", std::nullopt, pid());
    EXPECT_EQ(opened.change, Change::done("Compressor"));
    ASSERT_TRUE(opened.window);
    EXPECT_EQ(inspector().pluginWindows(), Names{"Compressor"});
    PluginWindows::pressControl(*opened.window);
    EXPECT_TRUE(inspector().pluginWindows().empty());

    spec([](auto& s) {
        s.opensWindows = false;
        s.openButtons = false;
    });
    const double before = slept();
    const auto none = LogicMixer::insertPlugin("Limiter", std::nullopt, pid());
    EXPECT_EQ(none.change, Change::done("Limiter"));
    EXPECT_FALSE(none.window);
    EXPECT_GE(slept() - before, 2.0);
    EXPECT_EQ(insertsOf("Snare"), (Names{"Compressor", "Limiter"}));
}

}  // namespace
}  // namespace tavrel
