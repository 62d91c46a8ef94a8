#include <gtest/gtest.h>
#include <sys/stat.h>

#include "QVXCore/Hub/ClipCoach.h"
#include "QVXCore/Hub/ClipUsuals.h"
#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Params = std::map<std::string, double>;
using platform::Seconds;

const platform::WallTime t0{std::chrono::seconds{1'800'000'000}};
platform::WallTime at(double seconds) {
    return t0 + std::chrono::duration_cast<platform::WallTime::duration>(Seconds(seconds));
}

TEST(ClipUsuals, DefaultsAndKeptParameters) {
    struct Case {
        Params params;
        bool isDefault;
    };
    const std::vector<Case> cases{
        {{}, false},
        {{{"drive", 0.0000009}}, true},
        {{{"drive", 0.000001}}, false},
        {{{"someone-elses", 4}}, true},
        {{{"solo", 1}}, false},
        {{{"mix", 100}, {"headroom", 3}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ClipUsuals::isDefault(c.params), c.isDefault) << ::testing::PrintToString(c.params);
    EXPECT_EQ(ClipUsuals::usualParams({{"drive", 2}, {"solo", 1}, {"other", 3}}), (Params{{"drive", 2}}));
    EXPECT_EQ(ClipUsuals::defaults().size(), 22u);
}

TEST(ClipUsuals, RoleOfATrack) {
    EXPECT_FALSE(ClipUsuals::role(std::nullopt));
    EXPECT_FALSE(ClipUsuals::role(" \t "));
    EXPECT_EQ(ClipUsuals::role("Kick In")->rawValue(), "kick");
    EXPECT_FALSE(ClipUsuals::role("Audio 7"));
}

TEST(ClipUsuals, FileRoundTrip) {
    test::TempDir temp;
    const fs::path folder = temp / "new" / "hub";
    ClipUsuals usuals;
    usuals.byRole["vocal_lead"] = {{{"drive", 2.5}}, " Lead Vox ", t0 + std::chrono::milliseconds(700)};
    ASSERT_TRUE(usuals.save(folder));
    struct stat info {};
    ::stat(folder.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto loaded = ClipUsuals::load(folder);
    ASSERT_EQ(loaded.byRole.size(), 1u);
    EXPECT_EQ(loaded.byRole.at("vocal_lead").savedAt, t0) << "the fraction of a second is dropped";
    EXPECT_EQ(loaded.byRole.at("vocal_lead").track, " Lead Vox ");
    EXPECT_NE(Files::read(ClipUsuals::file(folder))->find("\"savedAt\": \"2027-01-15T08:00:00Z\""), std::string::npos);

    // One usual without a track spoils the file.
    ASSERT_TRUE(Files::writeAtomically(ClipUsuals::file(folder),
                                       R"({"byRole":{"kick":{"params":{},"savedAt":"2025-03-01T18:04:09Z"}}})"));
    EXPECT_EQ(ClipUsuals::load(folder), ClipUsuals{});
}

HubServer::Client snipwell(std::string instance, std::string track, Params state) {
    HubServer::Client client;
    client.id = "ID-" + instance;
    client.product = "Snipwell";
    client.instance = std::move(instance);
    client.track = std::move(track);
    client.state = std::move(state);
    return client;
}

HubServer::Meters metersAt(double seconds) {
    HubServer::Meters meters;
    meters.at = at(seconds);
    return meters;
}

TEST(ClipCoach, RemembersAtTheFirstStepAfterTheSettle) {
    ClipCoach coach(20);
    ClipUsuals usuals;
    auto client = snipwell("a", "Kick In", {{"drive", 3}});
    for (int second = 0; second <= 25; ++second) {
        if (second >= 1) client.meters = metersAt(second);  // playing from 1 s on
        const auto actions = coach.step({client}, usuals, at(second));
        if (second < 20) {
            EXPECT_TRUE(actions.empty()) << second;
        } else if (second == 20) {
            ASSERT_EQ(actions.size(), 1u);
            const auto& remember = std::get<ClipCoach::Remember>(actions[0]);
            EXPECT_EQ(remember.role, "kick");
            EXPECT_EQ(remember.usual, (ClipUsuals::Usual{{{"drive", 3}}, "Kick In", at(20)}));
            usuals.byRole[remember.role] = remember.usual;
        } else {
            EXPECT_TRUE(actions.empty()) << "remembered twice at " << second;
        }
    }
}

TEST(ClipCoach, MetersBeforeTheChangeAndStaleMetersDoNotCount) {
    ClipCoach coach(20);
    auto client = snipwell("a", "Kick In", {{"drive", 3}});
    client.meters = metersAt(-1);
    EXPECT_TRUE(coach.step({client}, {}, at(0)).empty());
    EXPECT_TRUE(coach.step({client}, {}, at(25)).empty());
    client.meters = metersAt(25);
    EXPECT_EQ(coach.step({client}, {}, at(28)).size(), 0u) << "meters 3 seconds old are stale";
    EXPECT_EQ(coach.step({client}, {}, at(27.9)).size(), 1u);
}

TEST(ClipCoach, AFreshSnipwellIsOfferedOnce) {
    ClipCoach coach(20);
    ClipUsuals usuals;
    auto fresh = snipwell("b", "Kick In", {{"drive", 0}});
    EXPECT_TRUE(coach.step({fresh}, usuals, at(0)).empty()) << "no usual for the role yet";
    usuals.byRole["kick"] = {{{"drive", 4}}, "Kick", at(0)};
    const auto actions = coach.step({fresh}, usuals, at(1));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<ClipCoach::Offer>(actions[0]), (ClipCoach::Offer{"ID-b", "kick", {{"drive", 4}}}));
    for (int second = 2; second < 6; ++second) EXPECT_TRUE(coach.step({fresh}, usuals, at(second)).empty());

    // Not another maker's plug-in, nor an unclear track.
    auto other = snipwell("c", "Kick In", {{"drive", 0}});
    other.product = "Dovetone";
    auto unclear = snipwell("d", "Audio 7", {{"drive", 0}});
    EXPECT_TRUE(coach.step({other, unclear}, usuals, at(7)).empty());
    EXPECT_EQ(coach.watches.size(), 0u);
    EXPECT_EQ(coach.offered, std::set<std::string>{"b"});
}

}  // namespace
}  // namespace tavrel
