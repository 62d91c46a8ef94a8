#include "QVXCore/Songs/SongJson.h"
#include "QVXCore/Songs/SplitSheet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrel;
using Party = SplitSheet::Party;

namespace {

Party writer(std::string name, std::string email, double share = 100) {
    return Party(std::move(name), std::move(email), "writer", share);
}

// A valid sheet that each case spoils in one way.
SplitSheet valid() {
    SplitSheet sheet;
    sheet.composition = {writer("Ana", "ana@x.io", 50), writer("Bo", "bo@x.io", 50)};
    sheet.master = {Party("Ana", "ana@x.io", "producer", 100)};
    return sheet;
}

}  // namespace

TEST(SplitSheet, ValidationGivesTheFirstProblemInOrder) {
    struct Case {
        const char* what;
        std::function<void(SplitSheet&)> spoil;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases = {
        {"valid", [](SplitSheet&) {}, std::nullopt},
        {"21 people", [](SplitSheet& s) { s.composition.assign(21, writer("A", "a@x.io", 1)); },
         "The composition table has 1 to 20 people."},
        {"empty master", [](SplitSheet& s) { s.master.clear(); }, "The master table has 1 to 20 people."},
        {"blank name", [](SplitSheet& s) { s.composition[0].name = "  "; }, "Every person in composition needs a name."},
        {"121 characters", [](SplitSheet& s) { s.composition[0].name = std::string(121, 'n'); },
         "Every person in composition needs a name."},
        {"120 characters", [](SplitSheet& s) { s.composition[0].name = " " + std::string(120, 'n') + " "; }, std::nullopt},
        {"empty name before a zero share", [](SplitSheet& s) { s.composition[0] = writer("", "a@x.io", 0); },
         "Every person in composition needs a name."},
        {"no dot after the at sign", [](SplitSheet& s) { s.composition[1].email = "bo@x"; }, "Bo: an email address is needed."},
        {"255 characters", [](SplitSheet& s) { s.composition[1].email = std::string(250, 'b') + "@x.io"; },
         "Bo: an email address is needed."},
        {"254 characters", [](SplitSheet& s) { s.composition[1].email = std::string(249, 'b') + "@x.io"; }, std::nullopt},
        {"an address twice in other case", [](SplitSheet& s) { s.composition[1].email = " ANA@X.io "; },
         "ana@x.io is in the composition table twice."},
        {"a wrong role", [](SplitSheet& s) { s.composition[1].role = "producer"; }, "Bo: choose a role."},
        {"a role in other case", [](SplitSheet& s) { s.master[0].role = "Producer"; }, "Ana: choose a role."},
        {"33.333", [](SplitSheet& s) { s.composition[1].share = 33.333; }, "Bo: a share is more than 0 and at most 100."},
        {"over 100", [](SplitSheet& s) { s.master[0].share = 100.01; }, "Ana: a share is more than 0 and at most 100."},
        {"eight-digit IPI", [](SplitSheet& s) { s.composition[1].ipi = "1234-5678"; }, "Bo: an IPI is 9 to 11 digits."},
        {"IPI with a letter", [](SplitSheet& s) { s.composition[1].ipi = "12345678a"; }, "Bo: an IPI is 9 to 11 digits."},
        {"nine digits split", [](SplitSheet& s) { s.composition[1].ipi = "123 456-789"; }, std::nullopt},
        {"only hyphens", [](SplitSheet& s) { s.composition[1].ipi = "--"; }, std::nullopt},
        {"master IPI unchecked", [](SplitSheet& s) { s.master[0].ipi = "1"; }, std::nullopt},
        {"50 and 49.5", [](SplitSheet& s) { s.composition[1].share = 49.5; }, "The composition shares add up to 99.5%, not 100%."},
        {"60 and 60", [](SplitSheet& s) { s.composition = {writer("A", "a@x.io", 60), writer("B", "b@x.io", 60)}; },
         "The composition shares add up to 120%, not 100%."},
        {"thirds", [](SplitSheet& s) { s.composition = {writer("A", "a@x.io", 33.33), writer("B", "b@x.io", 33.33), writer("C", "c@x.io", 33.34)}; },
         std::nullopt},
        {"notes of 2001", [](SplitSheet& s) { s.notes = std::string(2001, 'n'); }, "Notes are at most 2000 characters."},
        {"notes of 2000", [](SplitSheet& s) { s.notes = std::string(2000, 'n'); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SplitSheet sheet = valid();
        c.spoil(sheet);
        EXPECT_EQ(sheet.validate(), c.message) << c.what;
    }
}

TEST(SplitSheet, ShareArithmetic) {
    EXPECT_EQ(SplitSheet::evenShares(0), std::vector<double>{});
    EXPECT_EQ(SplitSheet::evenShares(1), std::vector<double>{100});
    EXPECT_EQ(SplitSheet::evenShares(3), (std::vector<double>{33.33, 33.33, 33.34}));
    EXPECT_EQ(SplitSheet::evenShares(6), (std::vector<double>{16.66, 16.66, 16.66, 16.66, 16.66, 16.7}));
    for (int n = 1; n <= 20; ++n) {
        std::vector<Party> parties;
        for (double share : SplitSheet::evenShares(n)) parties.push_back(writer("x", "x@y.z", share));
        EXPECT_EQ(SplitSheet::totalHundredths(parties), 10000) << n;
    }
    const std::pair<std::int64_t, const char*> texts[] = {
        {9950, "99.5%"}, {9905, "99.05%"}, {10, "0.1%"}, {5, "0.05%"}, {10000, "100%"}, {9000, "90%"}, {10050, "100.5%"}};
    for (const auto& [hundredths, text] : texts) EXPECT_EQ(SplitSheet::percentText(hundredths), text) << hundredths;
}

TEST(SplitSheet, StoredAndOutgoingForms) {
    SplitSheet sheet = SplitSheet::starting("Ana ", "ana@x.io");
    EXPECT_EQ(sheet.statusLine(), "Not saved yet");
    EXPECT_EQ(sheet.composition[0].role, "writer-composer");
    EXPECT_EQ(sheet.master[0].role, "producer");
    EXPECT_EQ(sheet.composition[0].name, "Ana ");

    sheet.composition[0].ipi = "";
    const auto outgoing = sheet.outgoingObject();
    EXPECT_FALSE(outgoing.contains("base"));
    EXPECT_TRUE(outgoing["composition"][0]["ipi"].is_null());
    EXPECT_TRUE(outgoing["composition"][0]["pro"].is_null());
    EXPECT_EQ(outgoing["composition"][0]["name"], "Ana");
    EXPECT_FALSE(outgoing["master"][0].contains("pro"));
    sheet.id = "s1";
    sheet.version = 4;
    EXPECT_EQ(sheet.outgoingObject()["base"], 4);
    EXPECT_EQ(sheet.statusLine(), "Draft");

    const Json::Value stored = toJSON(sheet);
    const SplitSheet first = splitSheetFromJSON(stored), second = splitSheetFromJSON(stored);
    EXPECT_NE(first, second) << "each decode makes new party ids";
    EXPECT_TRUE(first.hasSameContent(second));
    EXPECT_FALSE(toJSON(first.master[0]).contains("pro"));
    EXPECT_THROW(splitSheetFromJSON(*Json::parse(R"({"version":1,"status":"draft","notes":"","composition":[{"name":"a"}],
        "master":[],"signers":[]})")), SongJson::DecodeError);

    sheet.status = "out";
    sheet.signers = {{"a@x.io", "A", 5.0, {}, {}}, {"b@x.io", "B", {}, {}, true}, {"c@x.io", "C", {}, {}, {}}};
    EXPECT_EQ(sheet.statusLine(), "Sent \u00b7 1 of 3 signed");
    sheet.status = "OUT";
    EXPECT_EQ(sheet.statusLine(), "Draft");
    EXPECT_EQ((SplitSheet::Summary{"out", 3, 2}.text()), "2 of 3 signed");
    EXPECT_EQ((SplitSheet::Summary{"Signed", 3, 3}.text()), "draft");
    EXPECT_EQ(splitSummaryFromJSON(toJSON(SplitSheet::Summary{"signed", 2, 2})), (SplitSheet::Summary{"signed", 2, 2}));
}
