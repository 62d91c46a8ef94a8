#include "QVXCore/Update/UpdateArrival.h"

#include <gtest/gtest.h>

namespace tavrel::Update {
namespace {

using Fixed = UpdateArrival::Fixed;
using Digit = UpdateArrival::Digit;
using Columns = std::vector<UpdateArrival::Column>;

TEST(UpdateArrival, Columns) {
    struct Case {
        std::optional<std::string> from;
        std::string to;
        Columns columns;
    } cases[] = {
        {"2.3.1", "2.4.0", {Digit{2, 2, false}, Fixed{"."}, Digit{3, 4, true}, Fixed{"."}, Digit{1, 0, true}}},
        {"1.9.3", "1.10.0",
         {Digit{0, 1, true}, Fixed{"."}, Digit{0, 1, true}, Digit{0, 0, true}, Fixed{"."}, Digit{0, 0, true}}},
        {std::nullopt, "3.0", {Digit{0, 3, true}, Fixed{"."}, Digit{0, 0, true}}},
        {"2.4.0a1", "2.4.0b1", {Digit{0, 2, true}, Fixed{"."}, Digit{0, 4, true}, Fixed{"."}, Digit{0, 0, true}, Fixed{"b"}, Digit{0, 1, true}}},
        {"2.4.0b1", "2.4.1b2", {Digit{2, 2, false}, Fixed{"."}, Digit{4, 4, false}, Fixed{"."}, Digit{0, 1, true}, Fixed{"b"}, Digit{1, 2, true}}},
        // A numeral of another script keeps the shape but has its own value.
        {"2.\xD9\xA3", "2.5", {Digit{2, 2, false}, Fixed{"."}, Digit{3, 5, true}}},
        {"1.0", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ((UpdateArrival{c.from, c.to, {}}.columns()), c.columns) << c.to;
}

TEST(UpdateArrival, WhatIsShownAtLaunch) {
    const UpdateArrival pending{"2.3.1", "2.4.0", {"Faster"}};
    const UpdateArrival bare{std::nullopt, "2.4.0", {}};
    struct Case {
        const char* what;
        std::optional<UpdateArrival> pending;
        std::optional<std::string> shown;
        std::optional<double> since;
        std::optional<UpdateArrival> shownRecord;
    } cases[] = {
        {"the pending record of the running version", pending, "2.4.0", std::nullopt, pending},
        {"already shown", std::nullopt, "2.4.0", 10.0, std::nullopt},
        {"a swap 299 s ago", std::nullopt, "2.3.1", 299.0, bare},
        {"a swap 300 s ago", std::nullopt, "2.3.1", 300.0, std::nullopt},
        {"a swap in the future", std::nullopt, "2.3.1", -1.0, std::nullopt},
        {"a pending record of another version", UpdateArrival{"2.2", "2.3.1", {}}, std::nullopt, 5.0, bare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateArrival::atLaunch(c.pending, "2.4.0", c.shown, c.since), c.shownRecord) << c.what;
}

TEST(UpdateArrival, StoredForm) {
    const UpdateArrival bare{std::nullopt, "2.4.0", {"a"}};
    EXPECT_FALSE(bare.toJson().contains("from"));
    EXPECT_EQ(UpdateArrival::fromJson(bare.toJson()), bare);
    EXPECT_EQ(UpdateArrival::fromJson(*Json::parse(R"({"from": null, "to": "1", "notes": []})"))->from, std::nullopt);
    EXPECT_FALSE(UpdateArrival::fromJson(*Json::parse(R"({"to": "1"})")));
    EXPECT_FALSE(UpdateArrival::fromJson(*Json::parse(R"({"notes": []})")));
}

}  // namespace
}  // namespace tavrel::Update
