#include "QVXCore/Naming/TrackRole.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(TrackRole, RawValuesRoundTripExactly) {
    for (auto role : TrackRole::allCases()) {
        EXPECT_EQ(TrackRole::fromRawValue(role.rawValue()), role);
        Json::Value json = role;
        EXPECT_EQ(json.get<TrackRole>(), role);
    }
    for (const char* raw : {"openHat", "bass808", "Kick", "", "open hat"})
        EXPECT_EQ(TrackRole::fromRawValue(raw), std::nullopt) << raw;
    EXPECT_EQ(Json::Value(TrackRole(TrackRole::openHat)).dump(), "\"open_hat\"");
    EXPECT_THROW(Json::Value("folders").get<TrackRole>(), nlohmann::json::exception);
    EXPECT_THROW(Json::Value(3).get<TrackRole>(), nlohmann::json::exception);
}

TEST(TrackRole, TitlesFamiliesAndOrder) {
    const auto& all = TrackRole::allCases();
    ASSERT_EQ(all.size(), 27u);
    EXPECT_EQ(all.front(), TrackRole::kick);
    EXPECT_EQ(all.back(), TrackRole::unknown);
    EXPECT_EQ(TrackRole(TrackRole::vocalLead).title(), "Vox");
    EXPECT_EQ(TrackRole(TrackRole::vocalBacking).title(), "BGV");
    EXPECT_EQ(TrackRole(TrackRole::hat).title(), "Hats");
    EXPECT_EQ(TrackRole(TrackRole::percussion).title(), "Perc");
    EXPECT_EQ(TrackRole(TrackRole::bus).family(), TrackRole::Family::routing);
    EXPECT_EQ(TrackRole(TrackRole::folder).family().tag(), "BUS");
    EXPECT_EQ(TrackRole(TrackRole::unknown).family().tag(), "???");
    EXPECT_EQ(TrackRole::Family::fromRawValue("instrument"), TrackRole::Family::instrument);
    EXPECT_EQ(TrackRole::Family::fromRawValue("Instrument"), std::nullopt);
}

}  // namespace
}  // namespace tavrel
