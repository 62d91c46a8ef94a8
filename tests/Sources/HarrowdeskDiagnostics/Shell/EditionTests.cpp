#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "TestSupport/AppState.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>

namespace tavrel::app {
namespace {

using E = Edition::Case;

class EditionTest : public test::AppStateTest {};

TEST_F(EditionTest, PagesShownByEachEdition) {
    // full, stem-exporter, pro-tools
    const std::map<AppScreen, std::array<bool, 3>> table{
        {AppScreen::prep, {false, false, true}},       {AppScreen::listen, {false, false, true}},
        {AppScreen::session, {true, true, true}},      {AppScreen::library, {true, true, true}},
        {AppScreen::export_, {true, true, true}},      {AppScreen::deliveries, {true, true, false}},
        {AppScreen::backup, {true, false, false}},     {AppScreen::cleanup, {true, true, true}},
        {AppScreen::sounds, {true, false, false}},     {AppScreen::presets, {true, false, false}},
        {AppScreen::plugins, {true, false, false}},    {AppScreen::products, {true, true, false}},
        {AppScreen::naming, {true, true, true}},       {AppScreen::settings, {true, true, true}},
    };
    ASSERT_EQ(table.size(), allAppScreens.size());
    for (const auto& [screen, shown] : table)
        for (std::size_t e = 0; e < 3; ++e)
            EXPECT_EQ(Edition(static_cast<E>(e)).shows(screen), shown[e])
                << rawValue(screen) << " in " << Edition(static_cast<E>(e)).rawValue();
}

TEST_F(EditionTest, ActionsOfferedFollowTheExclusionLists) {
    struct Case {
        AppActionGroup group;
        const char* id;
        std::array<bool, 3> offered;  // full, stem-exporter, pro-tools
    };
    const Case cases[] = {
        {AppActionGroup::sounds, "find_sounds", {true, false, false}},
        {AppActionGroup::go, "go_sounds", {true, false, false}},
        {AppActionGroup::export_, "print_now", {true, false, false}},
        {AppActionGroup::go, "go_deliveries", {true, true, false}},
        {AppActionGroup::tidy, "orvi_name_tracks", {true, true, false}},
        {AppActionGroup::tidy, "delete_empty_tracks", {true, true, false}},
        {AppActionGroup::cleanup, "bounce_midi", {true, true, false}},
        {AppActionGroup::session, "remove_missing_plugins", {true, true, false}},
        {AppActionGroup::export_, "send_to_dovetone", {true, true, false}},
        {AppActionGroup::go, "go_backup", {true, true, false}},
        {AppActionGroup::go, "go_library", {true, true, false}},
        {AppActionGroup::go, "go_presets", {true, true, false}},
        {AppActionGroup::go, "go_plugins", {true, true, false}},
        {AppActionGroup::go, "go_products", {true, true, false}},
        // Added later, not listed: offered everywhere.
        {AppActionGroup::tidy, "colour_tracks", {true, true, true}},
        // Whole ids, case-sensitive.
        {AppActionGroup::export_, "Print_now", {true, true, true}},
        {AppActionGroup::export_, "print_now_later", {true, true, true}},
    };
    for (const auto& c : cases)
        for (std::size_t e = 0; e < 3; ++e)
            EXPECT_EQ(Edition(static_cast<E>(e)).offers(c.group, c.id), c.offered[e])
                << c.id << " in " << Edition(static_cast<E>(e)).rawValue();
}

TEST_F(EditionTest, DAWsFirstPageAndNames) {
    EXPECT_EQ(Edition(E::full).dawKinds(), (std::vector{DAWKind::logic, DAWKind::ableton, DAWKind::proTools}));
    EXPECT_EQ(Edition(E::stemExporter).dawKinds(), Edition(E::full).dawKinds());
    EXPECT_EQ(Edition(E::proTools).dawKinds(), std::vector{DAWKind::proTools});
    EXPECT_EQ(Edition(E::proTools).dawScope().onlyDAW(), DAWKind::proTools);

    EXPECT_EQ(Edition(E::full).firstScreen(), AppScreen::session);
    EXPECT_EQ(Edition(E::stemExporter).firstScreen(), AppScreen::export_);
    EXPECT_EQ(Edition(E::proTools).firstScreen(), AppScreen::prep);

    EXPECT_EQ(Edition(E::full).productName(), "Tavrel");
    EXPECT_EQ(Edition(E::stemExporter).productName(), "Tavrel");
    EXPECT_EQ(Edition(E::proTools).productName(), "Brisolt");
    EXPECT_EQ(Edition(E::full).assistantName(), "ORVI");
    EXPECT_EQ(Edition(E::stemExporter).assistantName(), "ORVI");
    EXPECT_EQ(Edition(E::proTools).assistantName(), "Brisolt");
    EXPECT_EQ(Edition(E::full).identifierPrefix(), "com.oskiva.tavrel.");
    EXPECT_EQ(Edition(E::stemExporter).identifierPrefix(), "com.oskiva.tavrel.");
    EXPECT_EQ(Edition(E::proTools).identifierPrefix(), "com.oskiva.brisolt.");
}

TEST_F(EditionTest, ProductNameIsReadAtTheTimeOfTheCall) {
    Product::setName("Renamed");
    EXPECT_EQ(Edition(E::full).productName(), "Renamed");
    EXPECT_EQ(Edition(E::proTools).productName(), "Brisolt");
}

TEST_F(EditionTest, ProToolsEditionRenamesTheProductAtLaunch) {
    Edition::setCurrentForTests(E::proTools);
    Edition::applyAtLaunch();
    EXPECT_EQ(Product::name(), "Brisolt");
    EXPECT_EQ(Edition::currentProductName(), "Brisolt");
}

TEST_F(EditionTest, LaunchEditionFromTheCommandLineAndTheBuiltInValue) {
    struct Case {
        std::vector<std::string> arguments;
        std::string_view builtIn;
        E expected;
    };
    const Case cases[] = {
        {{}, "", E::full},
        {{}, "pro-tools", E::proTools},
        {{}, "stem-exporter", E::stemExporter},
        {{}, "Pro-Tools", E::full},
        {{"--edition", "stem-exporter"}, "pro-tools", E::stemExporter},
        {{"-x", "--edition", "pro-tools"}, "", E::proTools},
        {{"--edition", "Stem-Exporter"}, "pro-tools", E::proTools},
        {{"--edition"}, "pro-tools", E::proTools},
        {{"--edition=pro-tools"}, "", E::full},
        {{"--edition=stem-exporter"}, "pro-tools", E::proTools},
        {{"--edition", "nonsense", "--edition", "stem-exporter"}, "", E::full},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Edition::launchEdition(c.arguments, c.builtIn), Edition(c.expected))
            << fmt::format("{} / {}", fmt::join(c.arguments, " "), c.builtIn);
}

TEST_F(EditionTest, RawValuesAreExact) {
    for (std::size_t e = 0; e < Edition::count; ++e) {
        const Edition edition(static_cast<E>(e));
        EXPECT_EQ(Edition::fromRawValue(edition.rawValue()), edition);
    }
    EXPECT_FALSE(Edition::fromRawValue("FULL"));
    EXPECT_FALSE(Edition::fromRawValue("stemExporter"));
}

}  // namespace
}  // namespace tavrel::app
