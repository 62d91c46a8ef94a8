// The records a tuner pass hands around.

#include "QVXCore/Plugins/TunerPass.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tavrel {
namespace {

using LogicTuners::Found;
using LogicTuners::Pass;
using LogicTuners::Slot;
using Tuners::Outcome;
using Tuners::Scale;

const Slot slot{3, "Lead Vox", 1, "Auto-Tune Pro", "Auto-Tune"};

TEST(TunerPassRecordsTest, EveryFieldCountsInEqualityAndAbsentIsNotEmpty) {
    Slot otherKind = slot;
    otherKind.kind = "Pitch Correction";
    EXPECT_NE(slot, otherKind);
    EXPECT_NE(std::hash<Slot>()(slot), std::hash<Slot>()(otherKind));

    const Found read{slot, {Outcome::Read{{9, Scale::minor()}}}, std::nullopt, "Scale"};
    Found emptyKey = read;
    emptyKey.keyParameter = "";
    EXPECT_NE(read, emptyKey);
    EXPECT_NE(std::hash<Found>()(read), std::hash<Found>()(emptyKey));
    EXPECT_EQ(std::hash<Found>()(read), std::hash<Found>()(Found(read)));
    // The outcome's case counts, not only its setting.
    Found unchanged = read;
    unchanged.outcome = {Outcome::Unchanged{{9, Scale::minor()}}};
    EXPECT_NE(read, unchanged);
    EXPECT_NE(std::hash<Found>()(read), std::hash<Found>()(unchanged));

    const Pass ran{{read}, 1, std::nullopt};
    Pass stopped = ran;
    stopped.problem = "Stopped: you pressed Esc.";
    EXPECT_NE(ran, stopped);
    EXPECT_EQ(Pass::refused("No."), (Pass{{}, 0, "No."}));

    const std::unordered_set<Found> set{read, emptyKey, read};
    EXPECT_EQ(set.size(), 2u);
}

TEST(TunerPassRecordsTest, AChannelGivesOneSlotPerTunerInsertCountedFromZero) {
    const auto slots = LogicTuners::slotsOfChannel(
        4, "Vox", {"Auto-Tune Artist", "Channel EQ", "Pitch Correction", "", "Auto-Tune Vocal Studio"});
    EXPECT_EQ(slots, (std::vector<Slot>{{4, "Vox", 0, "Auto-Tune Artist", "Auto-Tune"},
                                        {4, "Vox", 2, "Pitch Correction", "Pitch Correction"}}));
}

TEST(TunerPassRecordsTest, AChoiceFailureReadsAsItsDescription) {
    const LogicTuners::ChoiceFailure failure("is a switch");
    EXPECT_STREQ(failure.what(), "is a switch");
    EXPECT_EQ(failure.description(), "is a switch");
}

}  // namespace
}  // namespace tavrel
