#include "QVXCore/Diagnostics/FailureReport.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel {
namespace {

using ExportRun::Status;
using ExportRun::Step;

TEST(FailureReportScrub, HidesNamesAddressesPathsAndQuotes) {
    const std::string home = std::getenv("HOME");
    struct Case {
        std::string text;
        std::vector<std::string> names;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"Kick Drum and kick failed", {"Kick", " Kick Drum "}, "‹name› and ‹name› failed"},
        {"KICK went", {"kick"}, "‹name› went"},
        {"A went", {"A", "   "}, "A went"},
        {"Write to anna@example.co.uk failed (bob+x@mail.org)", {}, "Write to ‹email› failed (‹email›)"},
        {"Saved in /Users alone", {}, "Saved in /Users alone"},
        {"Cannot write /Volumes/Drive/Song Stems now", {}, "Cannot write ‹path› Stems now"},
        {"See ~/Music/x.wav, then", {}, "See ‹path›, then"},
        {"No room in /home/anna/Songs/Ballad/Stems: full", {}, "No room in ‹path›: full"},
        {"Gone: /media/usb/take.wav", {}, "Gone: ‹path›"},
        {"Gone: /mnt/disk/take.wav", {}, "Gone: ‹path›"},
        {"Gone: /run/media/anna/Disk/take.wav", {}, "Gone: ‹path›"},
        {"Gone: /root/take.wav", {}, "Gone: ‹path›"},
        {"Gone: /tmp/tavrel-x/take.wav", {}, "Gone: ‹path›"},
        {"Gone: " + home + "/Song/take.wav", {}, "Gone: ‹path›"},
        {"Bounce of /Users/anna/Ballad/x.wav", {"Ballad"}, "Bounce of ‹path›"},
        {"Track \u201CLead\u201D and \"Bass\" and \u2018Pad\u2019", {}, "Track ‹…› and ‹…› and ‹…›"},
        {"Open \u201Conly", {}, "Open \u201Conly"},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureReport::scrub(c.text, c.names), c.expected) << c.text;

    const auto cut = FailureReport::scrub(std::string(600, 'x'), {});
    EXPECT_EQ(cut, std::string(500, 'x'));
    EXPECT_EQ(FailureReport::scrub(std::string(499, 'x') + "\u00E9\u00E9", {}), std::string(499, 'x') + "\u00E9");
}

ExportRun::SessionOutcome stoppedAtStems(std::string sentence, std::string name = "Ballad") {
    ExportRun::SessionOutcome outcome;
    outcome.name = std::move(name);
    outcome.stoppedAt = Step::stems;
    outcome.statuses = {{Step::open, Status::done("Opened.")},
                        {Step::save, Status::done("Saved.")},
                        {Step::group, Status::skipped("No groups.")},
                        {Step::stems, Status::stopped(std::move(sentence))},
                        {Step::master, Status::waiting()}};
    return outcome;
}

TEST(FailureReportMake, OneReportPerSessionStoppedForAReasonOtherThanTheUser) {
    auto noStatus = stoppedAtStems("x");
    noStatus.statuses.erase(Step::stems);
    ExportRun::SessionOutcome finished;
    finished.statuses = {{Step::open, Status::done("Opened.")}};
    const std::vector<ExportRun::SessionOutcome> outcomes{
        stoppedAtStems("Stopped: you pressed Esc."), stoppedAtStems("The run was STOPPED BY YOU."), noStatus, finished,
        stoppedAtStems("Logic could not write Ballad's stems to \"Mix\"."),
        stoppedAtStems("Second one stopped.", "Other")};
    const auto reports = FailureReport::make(outcomes, "dev", "12.0.0", "logic", "11.1", "en", {"Snare"});
    ASSERT_EQ(reports.size(), 2u);
    const FailureReport first{"dev", "12.0.0", "logic", "11.1", "en", "stems",
                              "Logic could not write ‹name›'s stems to ‹…›.",
                              {"open done", "save done", "group skipped", "stems stopped"}};
    EXPECT_EQ(reports[0], first);
    EXPECT_EQ(reports[1].reason, "Second one stopped.");
}

TEST(FailureReportJSON, OptionalMembersAreLeftOutAndRequiredOnesChecked) {
    FailureReport report{"dev", "12.0.0", "proTools", std::nullopt, std::nullopt, "open", "r", {"open stopped"}};
    const Json::Value json = report;
    EXPECT_FALSE(json.contains("dawVersion"));
    EXPECT_FALSE(json.contains("language"));
    EXPECT_EQ(json.get<FailureReport>(), report);
    auto missing = json;
    missing.erase("steps");
    EXPECT_THROW(missing.get<FailureReport>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace tavrel
