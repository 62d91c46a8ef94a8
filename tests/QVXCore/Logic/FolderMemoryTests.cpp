#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/FolderTree.h"
#include "QVXCore/Logic/TrackListReader.h"

#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Logic/FolderStackSurface.h"
#include "QVXCore/Logic/LogicRegionColor.h"
#include "QVXCore/Logic/LogicRegionNaming.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/RegionColourOneByOne.h"
#include "QVXCore/Logic/RenameSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using test::StackListSurface;

constexpr const char* toggleTitle = "Undo Close/Disclose Track Stack";

ListRow stackRow(int number, std::string name) { return ListRow(number, std::move(name), true, false, true); }
ListRow trackRow(int number, std::string name) { return ListRow(number, std::move(name), false, std::nullopt, true); }

FolderMemory::Folders drumsFolders() {
    return {{"12|Drums|13-15", {trackRow(13, "Kick"), trackRow(14, "Snare")}}};
}

// The memory is process-wide: every test starts and ends with it empty, on a
// manual clock, with a user who has been away from the machine for an hour.
class FolderMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FolderMemory::forgetAll();
        session->setIdle(3600);
        platform::setUserSession(session);
    }
    void TearDown() override {
        FolderMemory::forgetAll();
        platform::resetUserSession();
    }

    platform::ScopedManualClock clock;
    std::shared_ptr<platform::MemoryUserSession> session = std::make_shared<platform::MemoryUserSession>();
};

TEST_F(FolderMemoryTest, KeysAndSignatures) {
    EXPECT_EQ(FolderMemory::entryKey(stackRow(12, "Drums"), 13, 18), "12|Drums|13-18");
    EXPECT_EQ(FolderMemory::signature({stackRow(12, "Drums"), trackRow(13, "Kick"), trackRow(20, "")}),
              (std::vector<std::string>{"12/Drums", "13:Kick", "20:"}));
}

TEST_F(FolderMemoryTest, MemberRowsOnlyForTheExactRun) {
    const auto drums = stackRow(12, "Drums");
    const std::vector<ListRow> run{trackRow(13, "A"), trackRow(14, "B"), trackRow(15, "C"), trackRow(16, "D"),
                                   trackRow(17, "E")};
    const std::vector<ListRow> holed{trackRow(13, "A"), trackRow(14, "B"), trackRow(16, "D"), trackRow(17, "E")};
    const std::vector<ListRow> reversed{run.rbegin(), run.rend()};
    struct Case {
        const char* what;
        std::vector<ListRow> stored;
        ListRow stack;
        int first, end;
        bool found;
    } cases[] = {
        {"exact run", run, drums, 13, 18, true},
        {"a hole at 15", holed, drums, 13, 18, false},
        {"out of order", reversed, drums, 13, 18, false},
        {"stack renamed", run, stackRow(12, "Kit"), 13, 18, false},
        {"other range", run, drums, 13, 17, false},
    };
    for (const auto& c : cases) {
        const FolderMemory::Folders folders{{"12|Drums|13-18", c.stored}};
        const auto rows = FolderMemory::memberRows(folders, c.stack, c.first, c.end);
        ASSERT_EQ(rows.has_value(), c.found) << c.what;
        if (!rows) continue;
        EXPECT_EQ(StackMembers::numbers(*rows), (std::vector<int>{13, 14, 15, 16, 17}));
        for (const auto& row : *rows) EXPECT_FALSE(row.onScreen) << c.what;
        EXPECT_EQ((*rows)[0].name, "A");
    }
}

TEST_F(FolderMemoryTest, RecallNeedsTheSameTitleAndDropsTheBookOtherwise) {
    struct Case {
        const char* what;
        std::optional<std::string> stored, asked;
        bool found;
    } cases[] = {
        {"same title", toggleTitle, toggleTitle, true},
        {"title changed", toggleTitle, "Undo Track Name Change", false},
        {"title unreadable now", toggleTitle, std::nullopt, false},
    };
    for (const auto& c : cases) {
        FolderMemory::store("/p/Song.logicx", c.stored, drumsFolders());
        const auto book = FolderMemory::recall("/p/Song.logicx", c.asked);
        EXPECT_EQ(book.has_value(), c.found) << c.what;
        if (book) {
            EXPECT_EQ(book->folders, drumsFolders());
        }
        // A failed recall removes the book, so even the right title finds nothing now.
        EXPECT_EQ(FolderMemory::peekBook("/p/Song.logicx").has_value(), c.found) << c.what;
    }
    EXPECT_FALSE(FolderMemory::recall("/p/Other.logicx", toggleTitle));
}

TEST_F(FolderMemoryTest, StoreWithoutTitleOrEntriesForgetsTheProject) {
    FolderMemory::store("/p/A.logicx", toggleTitle, drumsFolders());
    FolderMemory::store("/p/A.logicx", toggleTitle, {});
    EXPECT_FALSE(FolderMemory::peekBook("/p/A.logicx"));

    FolderMemory::store("/p/A.logicx", toggleTitle, drumsFolders());
    FolderMemory::store("/p/A.logicx", std::nullopt, drumsFolders());
    EXPECT_FALSE(FolderMemory::peekBook("/p/A.logicx"));
}

TEST_F(FolderMemoryTest, ContentSetLivesWithTheBooksTitle) {
    FolderMemory::setContentSet("/p/A.logicx", {1, 2});  // no book: nothing to change
    EXPECT_TRUE(FolderMemory::contentSet("/p/A.logicx").empty());

    FolderMemory::store("/p/A.logicx", toggleTitle, drumsFolders());
    FolderMemory::setContentSet("/p/A.logicx", {13});
    FolderMemory::store("/p/A.logicx", toggleTitle, drumsFolders());
    EXPECT_EQ(FolderMemory::contentSet("/p/A.logicx"), std::set<int>{13});

    FolderMemory::store("/p/A.logicx", "Undo Paste", drumsFolders());
    EXPECT_TRUE(FolderMemory::contentSet("/p/A.logicx").empty());
}

TEST_F(FolderMemoryTest, ProjectsAreKeptApartAndForgetAllEmptiesBothTables) {
    FolderMemory::store("/p/A.logicx", toggleTitle, drumsFolders());
    FolderMemory::store("/p/B.logicx", "Undo Paste", drumsFolders());
    EXPECT_FALSE(FolderMemory::recall("/p/A.logicx", "Undo Paste"));
    EXPECT_TRUE(FolderMemory::recall("/p/B.logicx", "Undo Paste"));

    StackListSurface surface;
    surface.add("Drums", true).add("Kick", false, 1);
    int computed = 0;
    const auto source = [&](TrackListSurface&) {
        ++computed;
        return StackMembers::Result{{{1, {2}}}, std::nullopt};
    };
    FolderMemory::stackMembers(surface, source, "/p/B.logicx", {"1/Drums"});
    ASSERT_TRUE(FolderMemory::peekMembers("/p/B.logicx"));

    FolderMemory::forgetAll();
    EXPECT_FALSE(FolderMemory::peekBook("/p/B.logicx"));
    EXPECT_FALSE(FolderMemory::peekMembers("/p/B.logicx"));
}

// A track renamed inside a stack that was then shut again leaves Logic with
// the very title the scan's own clicks left; the old names must not come back.
TEST_F(FolderMemoryTest, NamesAreNotServedAfterTheUserTouchedTheMachine) {
    FolderMemory::store("/p/A.logicx", toggleTitle, drumsFolders());
    clock->advance(platform::Seconds(5));
    EXPECT_TRUE(FolderMemory::recall("/p/A.logicx", toggleTitle)) << "nobody touched anything";

    clock->advance(platform::Seconds(5));
    session->noteInput();  // open the stack, rename, shut it
    clock->advance(platform::Seconds(5));
    EXPECT_FALSE(FolderMemory::recall("/p/A.logicx", toggleTitle));
    EXPECT_FALSE(FolderMemory::peekBook("/p/A.logicx"));

}

// Where the session cannot tell how long the user has been idle (logind says
// nothing while the session is active), the undo title and the forgetting
// of every operation that changes the session decide alone.
TEST_F(FolderMemoryTest, AnUnknownIdleTimeLeavesTheBookToTheUndoTitle) {
    session->setIdle(std::nullopt);
    FolderMemory::store("/p/A.logicx", toggleTitle, drumsFolders());
    clock->advance(platform::Seconds(30));
    EXPECT_EQ(FolderMemory::recall("/p/A.logicx", toggleTitle), (FolderMemory::Book{toggleTitle, drumsFolders(), {}}));
    EXPECT_FALSE(FolderMemory::recall("/p/A.logicx", "Undo Renaming"));
}

// Every operation that changes the session forgets what the stacks held,
// even where Logic is not there to be driven (nothing here reaches it).
TEST_F(FolderMemoryTest, OperationsThatChangeTheSessionForgetTheStacks) {
    constexpr int32_t nobody = 999;
    struct Case {
        std::string name;
        std::function<void()> run;
    };
    const std::vector<Case> cases{
        {"renaming tracks", [] { (void)RenameSession{}.run({}, nobody, std::nullopt, nullptr); }},
        {"renaming one track", [] { (void)RenameExecutor{}.rename({3, "Kick", "Kick In"}, nobody); }},
        {"colouring tracks", [] { (void)LogicTrackColor::colour({}, nobody); }},
        {"putting track colours back", [] { (void)LogicTrackColor::putBack({}, nobody); }},
        {"colouring regions by track", [] { (void)LogicRegionColor::run(LogicRegionNaming::TrackSet{}, nobody); }},
        {"colouring regions one track at a time", [] { (void)LogicRegionColor::colourTracks({}, nobody); }},
        {"naming regions by track", [] { (void)LogicRegionNaming::run({}, nobody); }},
    };
    for (const auto& c : cases) {
        FolderMemory::store("/p/A.logicx", toggleTitle, drumsFolders());
        c.run();
        EXPECT_FALSE(FolderMemory::peekBook("/p/A.logicx")) << c.name;
    }
}

TEST_F(FolderMemoryTest, AReadAfterRenameAndToggleSeesTheNewName) {
    StackListSurface surface;
    surface.add("Intro").add("Drums", true, std::nullopt, false).add("Kick", false, 2).add("Snare", false, 2).add("Bass");
    const auto names = [](const TrackListReader::Result& r) {
        std::vector<std::string> out;
        for (const auto& row : r.rows) out.push_back(row.name);
        return out;
    };

    const auto first = TrackListReader::read(surface, true, false, {}, "/p/A.logicx");
    ASSERT_EQ(names(first), (std::vector<std::string>{"Intro", "Drums", "Kick", "Snare", "Bass"}));
    ASSERT_TRUE(FolderMemory::peekBook("/p/A.logicx")) << "the opened stack is remembered";

    surface.userToggle(2);
    surface.userRename(3, "Kick In");
    session->noteInput();
    surface.userToggle(2);
    clock->advance(platform::Seconds(1));

    const auto second = TrackListReader::read(surface, true, false, {}, "/p/A.logicx");
    EXPECT_EQ(names(second), (std::vector<std::string>{"Intro", "Drums", "Kick In", "Snare", "Bass"}));
    EXPECT_TRUE(second.recalled.empty());
}

TEST_F(FolderMemoryTest, StackMembersReusesTheAnswerWhileTheTitleHolds) {
    StackListSurface surface;
    surface.add("Drums", true).add("Kick", false, 1).add("Bass");
    int computed = 0;
    std::optional<std::string> problem;
    bool clicks = true;  // the reader's clicks leave the stack title behind
    const auto source = [&](TrackListSurface& s) {
        ++computed;
        if (clicks) s.toggleFolder(1), s.toggleFolder(1);
        return StackMembers::Result{{{1, {2}}}, problem};
    };
    const std::vector<std::string> rows{"1/Drums", "3:Bass"};
    const auto ask = [&](std::optional<std::string> key = "/p/A.logicx", std::vector<std::string> sig = {}) {
        return FolderMemory::stackMembers(surface, source, key, sig.empty() ? rows : sig);
    };

    EXPECT_EQ(ask().members, (StackMembers::Map{{1, {2}}}));
    EXPECT_EQ(ask().members, (StackMembers::Map{{1, {2}}}));
    EXPECT_EQ(computed, 1) << "the second call must not drive Logic";
    EXPECT_EQ(FolderMemory::peekMembers("/p/A.logicx")->undo, toggleTitle);

    surface.title = "Undo Paste";
    ask();
    EXPECT_EQ(computed, 2) << "the session changed";
    ask("/p/A.logicx", {"1/Drums", "3:Bass DI"});
    EXPECT_EQ(computed, 3) << "other rows";
    ask(std::nullopt);
    ask(std::nullopt);
    EXPECT_EQ(computed, 5) << "without a key nothing is remembered";

    // No click: the title must have held still while computing.
    clicks = false;
    surface.title = "Undo Paste";
    FolderMemory::forgetAll();
    ask();
    EXPECT_EQ(FolderMemory::peekMembers("/p/A.logicx")->undo, "Undo Paste");

    // A failure is handed back and leaves nothing usable behind.
    FolderMemory::forgetAll();
    problem = "stack 1 did not shut";
    EXPECT_EQ(ask().problem, problem);
    EXPECT_FALSE(FolderMemory::peekMembers("/p/A.logicx"));
}

TEST_F(FolderMemoryTest, StackMembersForgetsWhenTheTitleMovedMeanwhile) {
    StackListSurface surface;
    surface.add("Drums", true).add("Kick", false, 1);
    const auto userEdits = [&](TrackListSurface&) {
        surface.userRename(2, "Kick In");
        return StackMembers::Result{{{1, {2}}}, std::nullopt};
    };
    FolderMemory::stackMembers(surface, userEdits, "/p/A.logicx", {"1/Drums"});
    EXPECT_FALSE(FolderMemory::peekMembers("/p/A.logicx"));
}

TEST(FolderTree, ParentsDepthAndVisibility) {
    const auto parents = FolderTree::parents({{3, {4, 5, 6}}, {5, {6}}});
    EXPECT_EQ(parents, (FolderTree::ParentMap{{4, 3}, {5, 3}, {6, 5}}));
    EXPECT_EQ(FolderTree::parents({{3, {3, 4}}}), (FolderTree::ParentMap{{4, 3}}));

    EXPECT_EQ(FolderTree::depth(3, parents), 0);
    EXPECT_EQ(FolderTree::depth(6, parents), 2);
    EXPECT_EQ(FolderTree::depth(1, {{1, 2}, {2, 1}}), 64);

    const std::vector<int> all{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(FolderTree::visible(all, parents, {}), all);
    EXPECT_EQ(FolderTree::visible(all, parents, {5}), (std::vector<int>{1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(FolderTree::visible(all, parents, {3}), (std::vector<int>{1, 2, 3, 7}));
    EXPECT_EQ(FolderTree::visible({1, 2}, {{1, 2}, {2, 1}}, {9}), (std::vector<int>{1, 2})) << "a loop ends";
}

TEST(FolderTree, ParentsByIdentifier) {
    const auto parents = FolderTree::parentsByIdentifier({
        {1, "a", std::nullopt},
        {2, "b", "a"},
        {3, "a", std::nullopt},  // a second "a": the first keeps it
        {4, "c", "a"},
        {5, "d", "nowhere"},
    });
    EXPECT_EQ(parents, (FolderTree::ParentMap{{2, 1}, {4, 1}}));
}

}  // namespace
}  // namespace tavrel
