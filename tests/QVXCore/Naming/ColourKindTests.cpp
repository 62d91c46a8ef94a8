#include <gtest/gtest.h>

#include <string>

#include "QVXCore/Naming/ColourKind.h"

namespace tavrel {
namespace {

using F = TrackRole::Family;

TEST(ColourKind, CasesInOrderWithRawValueLabelAndFamily) {
    struct Row {
        ColourKind kind;
        std::string raw, label;
        F family;
    };
    const Row rows[] = {
        {ColourKind::drums, "drums", "drums", F::drums},
        {ColourKind::bass, "bass", "bass", F::bass},
        {ColourKind::guitar, "guitar", "guitar", F::instrument},
        {ColourKind::keys, "keys", "keys", F::instrument},
        {ColourKind::synth, "synth", "synth", F::instrument},
        {ColourKind::pad, "pad", "pad", F::instrument},
        {ColourKind::strings, "strings", "strings", F::instrument},
        {ColourKind::instrument, "instrument", "mixed inst.", F::instrument},
        {ColourKind::vocals, "vocals", "vocals", F::vocals},
        {ColourKind::fx, "fx", "fx", F::fx},
    };
    const auto& all = ColourKind::allCases();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(all[i], rows[i].kind);
        EXPECT_EQ(all[i].rawValue(), rows[i].raw);
        EXPECT_EQ(all[i].label(), rows[i].label);
        EXPECT_EQ(all[i].family(), rows[i].family);
        EXPECT_EQ(ColourKind::fromRawValue(rows[i].raw), rows[i].kind);
    }
}

TEST(ColourKind, FromRawValueIsExact) {
    for (const char* raw : {"Drums", "mixed inst.", "vocal", " fx", "", "kick"})
        EXPECT_EQ(ColourKind::fromRawValue(raw), std::nullopt) << raw;
}

TEST(ColourKind, KindOfEveryRole) {
    using R = TrackRole;
    const std::pair<TrackRole, std::optional<ColourKind>> rows[] = {
        {R::kick, ColourKind::drums},
        {R::snare, ColourKind::drums},
        {R::clap, ColourKind::drums},
        {R::hat, ColourKind::drums},
        {R::openHat, ColourKind::drums},
        {R::percussion, ColourKind::drums},
        {R::drums, ColourKind::drums},
        {R::bass, ColourKind::bass},
        {R::bass808, ColourKind::bass},
        {R::subBass, ColourKind::bass},
        {R::lead, ColourKind::synth},
        {R::pad, ColourKind::pad},
        {R::keys, ColourKind::keys},
        {R::guitar, ColourKind::guitar},
        {R::synth, ColourKind::synth},
        {R::pluck, ColourKind::synth},
        {R::arp, ColourKind::synth},
        {R::strings, ColourKind::strings},
        {R::brass, ColourKind::strings},
        {R::bell, ColourKind::keys},
        {R::vocalLead, ColourKind::vocals},
        {R::vocalBacking, ColourKind::vocals},
        {R::vocalChop, ColourKind::vocals},
        {R::fx, ColourKind::fx},
        {R::bus, std::nullopt},
        {R::folder, std::nullopt},
        {R::unknown, std::nullopt},
    };
    ASSERT_EQ(std::size(rows), TrackRole::count);
    for (auto [role, kind] : rows) EXPECT_EQ(ColourKind::forRole(role), kind) << role.rawValue();
    // "mixed inst." is reached only through the instrument family.
    for (TrackRole role : TrackRole::allCases()) EXPECT_NE(ColourKind::forRole(role), ColourKind::instrument);
}

TEST(ColourKind, KindOfEveryFamily) {
    const std::pair<F, std::optional<ColourKind>> rows[] = {
        {F::drums, ColourKind::drums},   {F::bass, ColourKind::bass}, {F::instrument, ColourKind::instrument},
        {F::vocals, ColourKind::vocals}, {F::fx, ColourKind::fx},     {F::routing, std::nullopt},
        {F::unknown, std::nullopt},
    };
    for (auto [family, kind] : rows) EXPECT_EQ(ColourKind::forFamily(family), kind) << family.rawValue();
}

TEST(ColourKind, JsonIsTheRawString) {
    for (ColourKind kind : ColourKind::allCases()) {
        Json::Value json = kind;
        EXPECT_EQ(json, std::string(kind.rawValue()));
        EXPECT_EQ(json.get<ColourKind>(), kind);
    }
    for (const char* bad : {R"("mixed inst.")", R"("Drums")", "3", "null", R"(["fx"])"})
        EXPECT_THROW(Json::Value::parse(bad).get<ColourKind>(), nlohmann::json::exception) << bad;
}

}  // namespace
}  // namespace tavrel
