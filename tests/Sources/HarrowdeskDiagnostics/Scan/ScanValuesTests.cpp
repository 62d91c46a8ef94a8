#include "Sources/HarrowdeskDiagnostics/Scan/ScanValues.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel::app {
namespace {

TEST(AppScreenTest, OnlyTheExactRawValueNamesAPage) {
    const std::pair<std::string_view, std::optional<AppScreen>> cases[] = {
        {"settings", AppScreen::settings}, {"export", AppScreen::export_}, {"Settings", std::nullopt},
        {"settings ", std::nullopt},       {"", std::nullopt},            {"export_", std::nullopt},
    };
    for (auto [text, screen] : cases) EXPECT_EQ(appScreenFromRawValue(text), screen) << text;
    for (auto screen : allAppScreens) EXPECT_EQ(appScreenFromRawValue(rawValue(screen)), screen);
}

TEST(SessionPartTest, DecodesOnlyItsTwoRawValues) {
    EXPECT_EQ(Json::Value("keyTempo").get<SessionPart>(), SessionPart::keyTempo);
    EXPECT_EQ(Json::Value(SessionPart::tracks), Json::Value("tracks"));
    for (const auto& bad : {Json::Value("KeyTempo"), Json::Value("tracks "), Json::Value(1), Json::Value(true)})
        EXPECT_THROW(bad.get<SessionPart>(), nlohmann::json::exception) << bad.dump();
}

TEST(NameRevealTest, EqualityLooksAtEveryFieldAndNaNEqualsNothing) {
    const NameReveal base{10, false, {1, 2}, std::nullopt};
    EXPECT_EQ(base, (NameReveal{10, false, {1, 2}, std::nullopt}));
    EXPECT_NE(base, (NameReveal{10, false, {1, 2}, std::set<int>{}})) << "absent only differs from empty";
    EXPECT_NE(base, (NameReveal{10, true, {1, 2}, std::nullopt}));
    EXPECT_NE(base, (NameReveal{10, false, {1}, std::nullopt}));
    const NameReveal nan{std::nan(""), false, {}, std::nullopt};
    EXPECT_NE(nan, nan);
}

TEST(LinkStateTest, TextsTakePartOnlyForTheirOwnCase) {
    EXPECT_EQ(LiveBridgeState{}, LiveBridgeState{});
    EXPECT_NE(LiveBridgeState::differentSet(12, 10), LiveBridgeState::differentSet(11, 10));
    EXPECT_EQ(LiveBridgeState::differentSet(12, 10).text,
              "The set open in Live is not the saved file on this page (12 tracks there, 10 here). Open this set in "
              "Live, save it, and read it again.");
    EXPECT_NE(ProToolsState::differentSession("A"), ProToolsState::differentSession("B"));
    EXPECT_NE((KeyWrite{KeyWrite::Kind::done, "C major"}), (KeyWrite{KeyWrite::Kind::failed, "C major"}));
}

TEST(IdentityTest, SameIdentityIsNotEquality) {
    ReviewRow a{LiveTrack(3, "Kick", false, false, {}, {}, {}, {}), Suggestion{}};
    ReviewRow b = a;
    b.suggestion.suggestedName = "Kick In";
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    FolderEntry f{"/srv/Music", "Music", 0, 3, true, true};
    FolderEntry g = f;
    g.count = 4;
    EXPECT_EQ(f.id(), g.id());
    EXPECT_NE(f, g);
    EXPECT_NE(EmptyPlan::make(DAWKind::logic, {}, {}, {}).id, EmptyPlan::make(DAWKind::logic, {}, {}, {}).id);
}

}  // namespace
}  // namespace tavrel::app
