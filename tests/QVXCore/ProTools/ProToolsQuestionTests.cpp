#include "QVXCore/ProTools/ProToolsQuestion.h"
#include "QVXCore/ProTools/ProToolsTier.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/SimulatedProTools/Windows/SimulatedProToolsWindows.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unordered_set>

namespace tavrel {
namespace {

using ProToolsQuestion::Window;

TEST(ProToolsTier, RawValuesAndLimits)
{
    struct Case {
        ProToolsTier tier;
        const char* raw;
        int limit;
    };
    const Case cases[] = {
        {ProToolsTier::intro, "Intro", 8},
        {ProToolsTier::artist, "Artist", 32},
        {ProToolsTier::studio, "Studio", 512},
        {ProToolsTier::ultimate, "Ultimate", 2048},
    };
    ASSERT_EQ(ProToolsTier::allCases().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(ProToolsTier::allCases()[i], c.tier);
        EXPECT_EQ(c.tier.rawValue(), c.raw);
        EXPECT_EQ(c.tier.audioTrackLimit(), c.limit);
        EXPECT_EQ(ProToolsTier::fromRawValue(c.raw), c.tier);
    }
    for (const char* raw : {"ultimate", "ULTIMATE", " Studio", "Studio ", "", "First"})
        EXPECT_EQ(ProToolsTier::fromRawValue(raw), std::nullopt) << raw;

    EXPECT_EQ(Json::Value(ProToolsTier(ProToolsTier::studio)), "Studio");
    EXPECT_EQ(Json::Value("Artist").get<ProToolsTier>(), ProToolsTier::artist);
    EXPECT_THROW(Json::Value("artist").get<ProToolsTier>(), nlohmann::json::type_error);
    EXPECT_THROW(Json::Value(2).get<ProToolsTier>(), nlohmann::json::type_error);

    std::unordered_set<ProToolsTier> seen(ProToolsTier::allCases().begin(), ProToolsTier::allCases().end());
    EXPECT_EQ(seen.size(), 4u);
}

TEST(ProToolsTier, MainWindowTitles)
{
    struct Case {
        const char* title;
        bool mainWindow;
        std::optional<ProToolsTier> tier;
    };
    const Case cases[] = {
        {"Pro Tools Ultimate 2024.10.1", true, ProToolsTier::ultimate},
        {"Pro Tools Studio 2023.12", true, ProToolsTier::studio},
        {"Pro Tools Artist 2022.4.0.1", true, ProToolsTier::artist},
        {"Pro Tools Intro 2024.3", true, ProToolsTier::intro},
        {"Pro Tools 2024.6", true, std::nullopt},           // the third word is the version
        {"Pro Tools First 2019.5", true, std::nullopt},     // an edition word outside the four
        {"Pro Tools Studio 2024", false, std::nullopt},     // no point after the year
        {"Dashboard", true, std::nullopt},
        {"Pro Tools studio 2024.6", true, std::nullopt},    // words match case-sensitively
        {"Pro Tools Ultimate 24.10", false, std::nullopt},  // two-digit year
        {"Pro Tools Ultimate 2024.10.", false, std::nullopt},
        {"Pro Tools Ultimate 2024.10.1 ", false, std::nullopt},
        {" Pro Tools Ultimate 2024.10.1", false, std::nullopt},
        {"Pro Tools Ultimate Plus 2024.10", false, std::nullopt},  // one word at most
        {"Pro Tools Ultimate 2024.10 - Song", false, std::nullopt},
        {"Edit: Song", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProToolsQuestion::isMainWindow(c.title), c.mainWindow) << c.title;
        EXPECT_EQ(ProToolsTier::fromWindowTitle(c.title), c.tier) << c.title;
    }
    EXPECT_EQ(ProToolsTier::fromWindowTitle("Pro Tools Ultimate 2024.10.1")->audioTrackLimit(), 2048);
}

TEST(ProToolsQuestion, Describe)
{
    const Window missing{"", true, {"Some files are missing", "Skip All", "Manually Find", "Regenerate"}, {"OK"}};
    EXPECT_EQ(ProToolsQuestion::describe(missing), "Some files are missing \u2014 Skip All \u2014 Manually Find");

    const Window titled{"Save", true, {"", "Save changes to \u201cSong\u201d?", "", "Your changes will be lost."}, {}};
    EXPECT_EQ(ProToolsQuestion::describe(titled),
              "Save \u2014 Save changes to \u201cSong\u201d? \u2014 Your changes will be lost.");

    EXPECT_EQ(ProToolsQuestion::describe({"", true, {}, {"OK", "Cancel"}}), "a dialog with no words (OK, Cancel)");
    EXPECT_EQ(ProToolsQuestion::describe({"", true, {"", ""}, {}}), "a dialog with no words ()");
    EXPECT_EQ(ProToolsQuestion::describe({"Only a title", true, {}, {"OK"}}), "Only a title");
}

TEST(ProToolsQuestion, FirstDialog)
{
    const Window main{"Pro Tools Ultimate 2024.10.1", true, {"Main"}, {}};
    const Window dashboard{"Dashboard", true, {"Create"}, {}};
    const Window document{"Edit: Song", false, {"Tracks"}, {}};
    const Window first{"", true, {"Session was saved with a newer version"}, {"OK"}};
    const Window second{"Missing Files", true, {}, {"Skip All"}};

    EXPECT_EQ(ProToolsQuestion::firstDialog({}), std::nullopt);
    EXPECT_EQ(ProToolsQuestion::firstDialog({main, dashboard, document}), std::nullopt);
    EXPECT_EQ(ProToolsQuestion::firstDialog({main, document, first, second}),
              "Session was saved with a newer version");
    EXPECT_EQ(ProToolsQuestion::firstDialog({second, first}), "Missing Files");
    // A window that is no dialog is never the question, whatever its title.
    EXPECT_EQ(ProToolsQuestion::firstDialog({Window{"Missing Files", false, {"x"}, {}}}), std::nullopt);
}

platform::WallTime at(double seconds) {
    return platform::WallTime{} + std::chrono::duration_cast<platform::WallTime::duration>(
                                      std::chrono::duration<double>(seconds + 1'000'000));
}

TEST(ProToolsQuestion, WatchWaitsForPatience)
{
    ProToolsQuestion::Watch watch(5);
    EXPECT_EQ(watch.patience(), 5);
    EXPECT_FALSE(watch.since());

    EXPECT_EQ(watch.note("Missing Files", at(0)), std::nullopt);
    EXPECT_EQ(watch.note("Missing Files", at(3)), std::nullopt);
    EXPECT_EQ(watch.note("Missing Files", at(6)), "Missing Files");
    ASSERT_TRUE(watch.since());
    EXPECT_EQ(watch.since()->at, at(0));

    // Another question restarts the wait.
    EXPECT_EQ(watch.note("Save?", at(7)), std::nullopt);
    EXPECT_EQ(watch.note("Save?", at(11.9)), std::nullopt);
    EXPECT_EQ(watch.note("Save?", at(12)), "Save?");

    // No question forgets the standing one.
    EXPECT_EQ(watch.note(std::nullopt, at(13)), std::nullopt);
    EXPECT_FALSE(watch.since());
    EXPECT_EQ(watch.note("Save?", at(14)), std::nullopt);
    EXPECT_EQ(watch.note("Save?", at(19)), "Save?");
}

TEST(ProToolsQuestion, WatchWithoutPatienceAnswersAtOnce)
{
    ProToolsQuestion::Watch watch(0);
    EXPECT_EQ(watch.note("Missing Files", at(0)), "Missing Files");
    EXPECT_EQ(watch.note("Other", at(0)), "Other");
}

// Pro Tools' windows read the way the drivers read them, then judged.
class ProToolsQuestionSim : public ::testing::Test {
protected:
    std::vector<Window> read() const {
        std::vector<Window> windows;
        for (const auto& element : AXSafe::windows(AXSafe::application(windows_.pid()))) {
            Window window{AXSafe::string(element, "AXTitle").value_or(""),
                          AXSafe::string(element, "AXSubrole") == "AXDialog", {}, {}};
            for (const auto& child : AXSafe::children(element)) {
                const auto role = AXSafe::string(child, "AXRole");
                if (role == "AXStaticText") window.texts.push_back(AXSafe::string(child, "AXValue").value_or(""));
                if (role == "AXButton") window.buttons.push_back(AXSafe::string(child, "AXTitle").value_or(""));
            }
            windows.push_back(std::move(window));
        }
        return windows;
    }
    std::optional<ProToolsTier> tier() const {
        for (const auto& window : read())
            if (auto found = ProToolsTier::fromWindowTitle(window.title)) return found;
        return std::nullopt;
    }

    platform::ScopedManualClock clock_;
    platform::ScopedMemoryAccessibility ax_;
    test::TempDir dir_;
    platform::SimulatedProTools pt_;
    platform::SimulatedProToolsWindows windows_{pt_, *ax_};
};

TEST_F(ProToolsQuestionSim, EditionFromTheMainWindow)
{
    windows_.setEdition("Ultimate").setVersion("2024.10.1").showDashboard();
    ASSERT_EQ(tier(), ProToolsTier::ultimate);
    EXPECT_EQ(tier()->audioTrackLimit(), 2048);
    // The Dashboard is a dialog, but never the question.
    EXPECT_EQ(ProToolsQuestion::firstDialog(read()), std::nullopt);

    windows_.setEdition("Studio").setVersion("2024");
    EXPECT_FALSE(ProToolsQuestion::isMainWindow(windows_.mainWindowTitle()));
    EXPECT_EQ(tier(), std::nullopt);
    windows_.setVersion("2024.6").setEdition(std::nullopt);
    EXPECT_TRUE(ProToolsQuestion::isMainWindow(windows_.mainWindowTitle()));
    EXPECT_EQ(tier(), std::nullopt);
}

TEST_F(ProToolsQuestionSim, AStandingDialogIsReportedAfterPatience)
{
    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    windows_.refresh();
    ProToolsQuestion::Watch watch(5);
    auto poll = [&] { return watch.note(ProToolsQuestion::firstDialog(read()), platform::clock().now()); };

    EXPECT_EQ(poll(), std::nullopt);
    auto dialog = windows_.showDialog({.texts = {"Some files are missing", "Skip All", "Manually Find", "More"},
                                       .buttons = {"Skip All", "Manually Find", "Cancel"}});
    EXPECT_EQ(poll(), std::nullopt);
    clock_->advance(platform::Seconds{5});
    EXPECT_EQ(poll(), "Some files are missing \u2014 Skip All \u2014 Manually Find");

    windows_.closeDialog(dialog);
    EXPECT_EQ(poll(), std::nullopt);
    windows_.showDialog({.buttons = {"OK", "Cancel"}});
    EXPECT_EQ(poll(), std::nullopt);
    clock_->advance(platform::Seconds{5});
    EXPECT_EQ(poll(), "a dialog with no words (OK, Cancel)");
}

}  // namespace
}  // namespace tavrel
