#include "QVXCore/Songs/SongJson.h"
#include "QVXCore/Songs/SongNotes.h"
#include "QVXCore/Songs/UnixTime.h"

#include <gtest/gtest.h>

using namespace tavrel;
using SongNotes::Draft;

TEST(SongNotes, DraftsFromTypedText) {
    const std::optional<double> c = 12;
    struct Case {
        const char* text;
        std::vector<Draft> drafts;
    };
    const std::vector<Case> cases = {
        {"1:23 vocal harsh", {{"vocal harsh", 83}}},
        {"0:45 too loud\n1:10 bass up", {{"too loud", 45}, {"bass up", 70}}},
        {"intro is long\n0:10 kick\n0:20 snare", {{"intro is long", std::nullopt}, {"kick", 10}, {"snare", 20}}},
        {"0:10 kick\nalso the hats\n0:20 snare", {{"kick\nalso the hats", 10}, {"snare", 20}}},
        {"0:10\nmore air\n0:20 snare", {{"more air", 10}, {"snare", 20}}},
        {"- [1:02:03] - fix the fade\n2) 0:30: louder", {{"fix the fade", 3723}, {"louder", 30}}},
        {"0:05\n   verse   ", {{"verse", 5}}},
        {"mix is muddy\ncheck vocals\n2:10 louder", {{"mix is muddy\ncheck vocals\n2:10 louder", c}}},
        {"  \n\t\n", {}},
        {"  no stamp here  ", {{"no stamp here", c}}},
        {"12:30pm lunch", {{"12:30pm lunch", c}}},
    };
    for (const auto& cs : cases) EXPECT_EQ(SongNotes::drafts(cs.text, c), cs.drafts) << cs.text;
}

TEST(SongNotes, CountsAndSortsOpenNotes) {
    using SongNotes::Kind;
    const auto note = [](std::string id, Kind kind, bool done, double created) {
        SongNotes::Note n;
        n.id = std::move(id);
        n.kind = kind;
        n.done = done;
        n.created = UnixTime::date(created);
        return n;
    };
    const std::vector<SongNotes::Note> notes = {note("b", Kind::mix, false, 5), note("a", Kind::prod, false, 5),
                                                note("c", Kind::prod, true, 1), note("d", Kind::prod, false, 2)};
    EXPECT_EQ(SongNotes::openCounts(notes), (SongNotes::Open{2, 1}));
    EXPECT_EQ(SongNotes::openCounts({}), (SongNotes::Open{0, 0}));
    const auto [open, done] = SongNotes::openAndDone(notes);
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0].id, "d");
    EXPECT_EQ(open[1].id, "b");  // equal times keep their order
    EXPECT_EQ(open[2].id, "a");
    ASSERT_EQ(done.size(), 1u);
}

TEST(SongNotes, NotesReadLenientlyAndWriteEveryKey) {
    const SongNotes::Note bare = SongNotes::noteFromJSON(*Json::parse(R"({"id":"n"})"));
    EXPECT_EQ(bare, (SongNotes::Note{"n", SongNotes::Kind::prod, "", {}, {}, {}, false, UnixTime::date(0)}));
    EXPECT_EQ(SongNotes::toJSON(bare), *Json::parse(R"({"id":"n","kind":"prod","text":"","at":null,"version_id":null,
        "version_number":null,"done":false,"created_at":0})"));

    struct Case {
        const char* members;
        bool done;
        SongNotes::Kind kind;
    };
    const Case cases[] = {{R"("done":1)", true, SongNotes::Kind::prod},
                          {R"("done":0)", false, SongNotes::Kind::prod},
                          {R"("done":"yes")", false, SongNotes::Kind::prod},
                          {R"("kind":"MIX")", false, SongNotes::Kind::prod},
                          {R"("kind":"mix","done":true)", true, SongNotes::Kind::mix}};
    for (const auto& c : cases) {
        const auto note = SongNotes::noteFromJSON(*Json::parse(std::string(R"({"id":"n",)") + c.members + "}"));
        EXPECT_EQ(note.done, c.done) << c.members;
        EXPECT_EQ(note.kind, c.kind) << c.members;
    }
    EXPECT_THROW(SongNotes::noteFromJSON(*Json::parse(R"({"text":"x"})")), SongJson::DecodeError);
    EXPECT_THROW(SongNotes::noteFromJSON(*Json::parse(R"({"id":"n","text":4})")), SongJson::DecodeError);
}

TEST(SongNotes, PagesAndLyrics) {
    const auto empty = SongNotes::pageFromJSON(*Json::parse("{}"));
    EXPECT_EQ(empty, SongNotes::Page{});
    EXPECT_EQ(SongNotes::toJSON(empty), *Json::parse(R"({"notes":[]})"));
    EXPECT_THROW(SongNotes::pageFromJSON(*Json::parse(R"({"lyrics":{"text":"la"}})")), SongJson::DecodeError);
    const SongNotes::Page page{{SongNotes::Note{"n", SongNotes::Kind::mix, "t", 1.5, "v", 3, true, UnixTime::date(9)}},
                               SongNotes::Lyrics{"la", 7}};
    EXPECT_EQ(SongNotes::pageFromJSON(SongNotes::toJSON(page)), page);
    EXPECT_EQ(SongNotes::openFromJSON(*Json::parse(R"({"prod":"2","mix":3})")), (SongNotes::Open{0, 3}));
    EXPECT_THROW(SongNotes::kindFromJSON("other"), SongJson::DecodeError);
}

TEST(SongNotes, SectionLabels) {
    const std::pair<const char*, bool> cases[] = {
        {"[Chorus]", true}, {"  [Verse 1]\t", true}, {"[]", false},      {"[a[b]", false},
        {"Chorus", false},  {"[x]]", true},          {"[a]", true},      {"[Chorus] x", false},
    };
    for (const auto& [line, label] : cases) EXPECT_EQ(SongNotes::isSectionLabel(line), label) << line;
    EXPECT_FALSE(SongNotes::isSectionLabel("[" + std::string(39, 'x') + "]"));
    EXPECT_TRUE(SongNotes::isSectionLabel("[" + std::string(38, 'x') + "]"));
}
