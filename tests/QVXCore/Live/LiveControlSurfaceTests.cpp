#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Live/LiveControlSurface.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using LiveControlSurface::Plan;

class LiveMIDITabTest : public ::testing::Test {
protected:
    void SetUp() override { forgetNames(); }
    void TearDown() override { forgetNames(); }

    static void forgetNames() {
        fs::remove(DAWNamesStore::file());
        DAWNamesStore::resetForTests();
    }
    static void useNames(std::string_view json) {
        ASSERT_TRUE(Files::writeAtomically(DAWNamesStore::file(), json));
        DAWNamesStore::resetForTests();
    }
};

TEST_F(LiveMIDITabTest, BuiltInTitlesAndTheWordRules) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"Link, Tempo & MIDI", true},
        {"link, tempo & midi", true},
        {"TEMPO & MIDI", true},
        {"Link/MIDI", true},  // mentions midi and begins with link
        {"LINK MIDI", true},
        {"MIDI Sync & Tempo", true},  // mentions midi and tempo
        {"MIDI", false},
        {"Midi & Link", false},
        {"Tempo", false},
        {"Link, Tempo", false},
        {"Audio", false},
        {"", false},
    };
    for (const auto& [title, expected] : cases) EXPECT_EQ(LiveControlSurface::isMIDITab(title), expected) << title;
}

TEST_F(LiveMIDITabTest, TitlesListedInTheDAWNames) {
    useNames(R"({"live": {"midiTabs": ["MIDI"]}})");
    EXPECT_TRUE(LiveControlSurface::isMIDITab("MIDI"));
    EXPECT_TRUE(LiveControlSurface::isMIDITab("midi"));
    EXPECT_TRUE(LiveControlSurface::isMIDITab("Link, Tempo & MIDI"));  // the word rules still hold
    EXPECT_FALSE(LiveControlSurface::isMIDITab("Audio"));

    // Titles outside the known three are not taken from the file.
    useNames(R"({"live": {"midiTabs": ["Audio", "MIDI Ports"]}})");
    EXPECT_FALSE(LiveControlSurface::isMIDITab("Audio"));
    EXPECT_FALSE(LiveControlSurface::isMIDITab("MIDI Ports"));
    EXPECT_TRUE(LiveControlSurface::isMIDITab("Tempo & MIDI"));
}

TEST(LiveControlSurface, SlotNumber) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<int>>> cases{
        {"Remote Script 3 Type", 3},
        {"Remote Script 12 Type", 12},
        {"Remote Script +2 Type", 2},
        {"Remote Script -1 Type", -1},
        {"Remote Script 007 Type", 7},
        {"Remote Script 3 Input", std::nullopt},
        {"Remote Script 3 Output", std::nullopt},
        {"Remote Script  Type", std::nullopt},
        {"Remote Script Type", std::nullopt},
        {"Remote Script x Type", std::nullopt},
        {"Remote Script 3a Type", std::nullopt},
        {"Remote Script 3 4 Type", std::nullopt},
        {"Remote Script  3 Type", std::nullopt},
        {"Remote Script + Type", std::nullopt},
        {"Remote Script +-2 Type", std::nullopt},
        {"Remote Script 99999999999 Type", std::nullopt},
        {"remote script 3 type", std::nullopt},
        {" Remote Script 3 Type", std::nullopt},
        {"Remote Script 3 Type ", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [description, slot] : cases)
        EXPECT_EQ(LiveControlSurface::slotNumber(description), slot) << description.value_or("(none)");
}

TEST(LiveControlSurface, PlanForTheSlots) {
    using Texts = std::vector<std::string>;
    const std::vector<std::pair<Texts, Plan>> cases{
        {{"None", "Tavrel"}, Plan::alreadyThere(2)},  // the script's slot wins over an earlier empty one
        {{"Tavrel", "Tavrel", "None"}, Plan::alreadyThere(1)},
        {{"Push2", "None", "None"}, Plan::use(2)},
        {{"None"}, Plan::use(1)},
        {{"", "None"}, Plan::use(2)},  // an unreadable pop-up is not empty
        {{"tavrel", "Push2"}, Plan::full()},
        {{"Push2", " None", "None ", "none", "TAVREL", " Tavrel"}, Plan::full()},
        {{""}, Plan::full()},
        {{}, Plan::full()},
    };
    for (const auto& [texts, expected] : cases) {
        std::string shown;
        for (const auto& text : texts) shown += "[" + text + "]";
        EXPECT_EQ(LiveControlSurface::plan(texts), expected) << shown;
    }
    EXPECT_NE(Plan::use(2), Plan::alreadyThere(2));
    EXPECT_NE(Plan::use(1), Plan::use(2));
    EXPECT_EQ(Plan::full().slot(), std::nullopt);
}

}  // namespace
}  // namespace tavrel::test
