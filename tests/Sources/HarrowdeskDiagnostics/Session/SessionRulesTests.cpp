// The session page's rules without widgets: inspector place, header texts,
// kind words, reveal delays, row facts and menu entries.
#include "Sources/HarrowdeskDiagnostics/Session/SessionRules.h"

#include "QVXCore/Naming/NamingTemplate.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using namespace SessionRules;
using K = InspectorPlace::Kind;

TEST(SessionRulesTest, InspectorPlaceByWidth) {
    struct Case {
        int width;
        bool show;
        InspectorPlace expected;
    } cases[] = {
        {1200, true, {K::beside, 300, 48, false}},
        {1000, true, {K::beside, 260, 24, false}},
        {980, true, {K::beside, 260, 24, false}},
        {979, true, {K::overlay, 300, 48, true}},
        {900, true, {K::overlay, 300, 48, true}},
        {1200, false, {K::hidden, 0, 48, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(inspectorPlace(c.width, c.show, true), c.expected) << c.width;
    EXPECT_EQ(inspectorPlace(1200, true, false).kind, K::hidden);
}

SessionScan scanOf(std::optional<std::string> name, std::optional<std::string> failure = std::nullopt) {
    return SessionScan({}, std::nullopt, std::move(name), std::nullopt, {}, std::nullopt, true, 0, {}, std::move(failure));
}

TEST(SessionRulesTest, TitleAndDetails) {
    EXPECT_EQ(projectTitle(std::nullopt), "no session");
    const SessionScan failed = scanOf(std::nullopt, "Logic did not answer.");
    EXPECT_EQ(projectTitle(failed), "that scan did not work");
    EXPECT_EQ(detailsLine(failed, std::nullopt, std::nullopt, false, 0, false, true), "Logic did not answer.");
    SessionScan read = scanOf("DaDuVoru");
    EXPECT_EQ(projectTitle(read), "daduvoru");
    read.projectName.reset();
    EXPECT_EQ(projectTitle(read), "untitled");

    EXPECT_EQ(detailsLine(std::nullopt, std::nullopt, std::nullopt, false, 2, false, true),
              "2 projects open. Scan one to see its tracks.");
    EXPECT_EQ(detailsLine(std::nullopt, std::nullopt, std::nullopt, false, 1, false, true),
              "1 project open. Scan it to see its tracks.");
    EXPECT_EQ(detailsLine(std::nullopt, std::nullopt, std::nullopt, false, 0, true, true), "");
    EXPECT_EQ(detailsLine(std::nullopt, std::nullopt, std::nullopt, false, 0, false, false),
              "Open a session in Logic or Pro Tools, then scan what's open.");

    read.tracks.resize(1);
    EXPECT_EQ(detailsLine(read, std::nullopt, std::nullopt, false, 0, false, true), "1 track");
    read.tracks.resize(16);
    ProjectSummary summary;
    summary.tempo = 112.6;
    EXPECT_EQ(detailsLine(read, summary, std::string("A minor"), true, 0, false, true),
              "16 tracks  ·  113 bpm  ·  A minor  ·  live");

    EXPECT_TRUE(showsPartSwitch(true, false));
    EXPECT_FALSE(showsPartSwitch(true, true));
    EXPECT_FALSE(showsPartSwitch(false, false));
}

TEST(SessionRulesTest, KindsPercentsAndSentences) {
    const std::pair<TrackRole, const char*> labels[] = {
        {TrackRole::openHat, "drums"},   {TrackRole::bass808, "bass"}, {TrackRole::bell, "instruments"},
        {TrackRole::vocalChop, "vocals"}, {TrackRole::fx, "fx"},        {TrackRole::bus, "buses"},
        {TrackRole::folder, "buses"},    {TrackRole::unknown, "unknown"},
    };
    for (const auto& [role, label] : labels) EXPECT_EQ(kindLabel(role), label) << role.rawValue();
    EXPECT_EQ(kindWord(TrackRole::openHat), "open hat");
    EXPECT_EQ(percent(0.004), "0%");
    EXPECT_EQ(percent(0.996), "100%");
    EXPECT_EQ(heardSentence(TrackRole::bass808, TrackRole::bass), "The name says bass.");
    EXPECT_EQ(heardSentence(TrackRole::kick, TrackRole::kick), "Agrees with the name.");
    EXPECT_EQ(inspectorTag(5, true), "track 5 · folder");
    EXPECT_EQ(inspectorTag(5, false), "track 5");
}

TEST(SessionRulesTest, RevealDelaysCapAtTheTwentyFourthRow) {
    EXPECT_DOUBLE_EQ(revealDelay(0), 0);
    EXPECT_NEAR(revealDelay(22), 0.77, 1e-9);
    EXPECT_DOUBLE_EQ(revealDelay(23), 0.8);
    EXPECT_DOUBLE_EQ(revealDelay(40), 0.8);
}

TEST(SessionRulesTest, DepthStopsAtSixtyFour) {
    std::map<int, int> parents;
    for (int i = 2; i <= 100; ++i) parents[i] = i - 1;
    EXPECT_EQ(folderDepth(1, parents), 0);
    EXPECT_EQ(folderDepth(3, parents), 2);
    EXPECT_EQ(folderDepth(100, parents), 64);
}

ReviewRow row(int number, std::string name, std::string suggested, bool unsure = false, bool folder = false) {
    ReviewRow r;
    r.track.trackNumber = number;
    r.track.name = name;
    r.track.isFolder = folder;
    r.suggestion.trackNumber = number;
    r.suggestion.currentName = name;
    r.suggestion.suggestedName = suggested;
    r.suggestion.needsReview = unsure;
    r.suggestion.role = folder ? TrackRole::folder : TrackRole::kick;
    return r;
}

TEST(SessionRulesTest, RowFactsAndMenus) {
    std::map<int, std::string> edits{{2, "  Kick 2 "}, {3, "   "}};
    std::set<int> included{1};
    std::map<int, int> parents{{2, 1}, {3, 1}};
    std::set<int> closed{1};
    const auto folders = foldersWithMembers({row(1, "Drums", "Drums", false, true), row(2, "k", "Kick")}, parents);
    const RowInputs in{&edits, &included, &closed, &parents, &folders};

    const auto folder = rowFacts(row(1, "Drums", "Drums", false, true), in);
    EXPECT_EQ(folder.folderClosed, true);
    EXPECT_EQ(folder.kind, "");
    EXPECT_FALSE(folder.changes);

    const auto typed = rowFacts(row(2, "k", "Kick", true), in);
    EXPECT_EQ(typed.name, "Kick 2");
    EXPECT_TRUE(typed.edited);
    EXPECT_FALSE(typed.unsure) << "the pencil takes the first mark place";
    EXPECT_EQ(typed.depth, 1);
    EXPECT_EQ(typed.folderClosed, std::nullopt);

    const auto spaces = rowFacts(row(3, "Kick", "Kick"), in);
    EXPECT_TRUE(spaces.edited);
    EXPECT_EQ(spaces.name, "Kick");
    EXPECT_FALSE(spaces.changes);

    EXPECT_EQ(contextEntries(typed), (std::vector<std::string>{"Use Suggestion", "Keep Current Name",
                                                               "Include in Tidy", "", "Copy New Name",
                                                               "Show Details"}));
    auto untouchable = folder;
    untouchable.touchable = false;
    untouchable.included = true;
    EXPECT_EQ(contextEntries(untouchable), (std::vector<std::string>{"", "Copy New Name", "Show Details"}));
}

TEST(SessionRulesTest, LikeThisQuestion) {
    LikeThis rule{"Kick In", "OS_ICE_kick_loaded", TrackRole::kick, {}, NamingTemplate(NamingTemplate::producer).profile()};
    for (int n = 2; n <= 4; ++n) rule.changes.push_back({n, fmt::format("Kick {}", n), fmt::format("Kick In {}", n)});
    EXPECT_EQ(likeThisQuestion(rule), "Name the other 3 kick tracks like “Kick In” too?  "
                                      "Kick 2 → Kick In 2 · Kick 3 → Kick In 3 · Kick 4 → Kick In 4");
    rule.changes.push_back({5, "Kick 5", "Kick In 5"});
    EXPECT_TRUE(likeThisQuestion(rule).ends_with("Kick 4 → Kick In 4 · …"));
    rule.role = TrackRole::unknown;
    rule.changes.resize(1);
    EXPECT_EQ(likeThisQuestion(rule), "Name the other track like “Kick In” too?  Kick 2 → Kick In 2");
    EXPECT_EQ(demoLine(std::nullopt), "Demo session. Logic is not touched.");
    EXPECT_EQ(demoLine("Not in the demo."), "Not in the demo.");
}

}  // namespace
}  // namespace tavrel::app
