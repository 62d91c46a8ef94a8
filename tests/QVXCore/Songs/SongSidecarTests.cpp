#include "QVXCore/Songs/SongSidecar.h"
#include "QVXCore/Songs/UnixTime.h"
#include "QVXCore/Support/Files.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>

using namespace tavrel;
namespace fs = std::filesystem;
using Problem = SongSidecar::Problem;

namespace {

// The disk, with single operations that can be made to fail.
class TestFiles : public SongFileSystem {
public:
    int renameError = 0;
    bool failReads = false;
    int writes = 0;
    std::expected<std::string, std::error_code> read(const fs::path& path) const override {
        if (failReads) return std::unexpected(std::make_error_code(std::errc::io_error));
        return SongFileSystem::read(path);
    }
    std::error_code writeNew(const fs::path& path, std::string_view bytes) override {
        ++writes;
        return SongFileSystem::writeNew(path, bytes);
    }
    int rename(const fs::path& from, const fs::path& to) override {
        return renameError ? renameError : SongFileSystem::rename(from, to);
    }
};

std::string slurp(const fs::path& path) { return *Files::read(path); }

void put(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
}

SongSidecar::Note note(std::string id, double created, std::optional<double> edited = {}, std::string text = "") {
    SongSidecar::Note n;
    n.id = std::move(id);
    n.created = created;
    n.edited = edited;
    n.text = std::move(text);
    return n;
}

SongNotes::Note modelNote(std::string id, std::string text, double created) {
    SongNotes::Note n;
    n.id = std::move(id);
    n.text = std::move(text);
    n.created = UnixTime::date(created);
    return n;
}

struct SidecarFolder : ::testing::Test {
    test::TempDir dir;
    TestFiles files;
    fs::path project(const std::string& name) { return dir / name; }
};

}  // namespace

TEST(SongSidecarPlace, SitsBesideTheProjectAndNeverInsideABundle) {
    struct Case {
        const char* project;
        std::optional<const char*> sidecar;
    };
    const Case cases[] = {
        {"/m/Mix.LOGICX", "/m/Mix.oskiva"},
        {"/m/Song.als", "/m/Song.oskiva"},
        {"/m/a/../Song.ptx", "/m/Song.oskiva"},
        {"/m/Mix.logicx/", "/m/Mix.oskiva"},
        {"/m/Mix.wav", std::nullopt},
        {"/m/Album.logicx/Alternatives/000/Song.als", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto place = SongSidecar::sidecarURL(c.project);
        EXPECT_EQ(place ? std::optional<std::string>(place->string()) : std::nullopt,
                  c.sidecar ? std::optional<std::string>(*c.sidecar) : std::nullopt)
            << c.project;
    }
}

TEST_F(SidecarFolder, WriteRefusesTargetsThatAreNoSidecarPlaceAndTouchesNothing) {
    fs::create_directories(dir / "Album.logicx");
    const fs::path targets[] = {dir / "Album.logicx" / "Song.oskiva", dir / "Song.OSKIVA", dir / "Song.json"};
    for (const auto& target : targets) {
        try {
            SongSidecar::write(SongSidecar{}, target, files);
            ADD_FAILURE() << target;
        } catch (const Problem& problem) {
            EXPECT_EQ(problem.which(), Problem::Case::insideAProject) << target;
        }
    }
    EXPECT_EQ(files.writes, 0);
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"Album.logicx"});
    EXPECT_TRUE(fs::is_empty(dir / "Album.logicx"));
}

TEST_F(SidecarFolder, ReadsLenientlyAndWritesEveryMemberItKeeps) {
    const fs::path target = dir / "Song.oskiva";
    put(target, R"({"format":7,"title":"Song","unknown":1,"lyrics":{"text":"la"},
        "notes":[{"id":"a","kind":"drums","done":1,"created":5.25,"at":"x","version":3}]})");
    auto sidecar = *SongSidecar::read(target, files);
    EXPECT_EQ(sidecar.format, 7);
    EXPECT_FALSE(sidecar.lyrics);  // no "updated"
    ASSERT_EQ(sidecar.notes.size(), 1u);
    EXPECT_EQ(sidecar.notes[0], note("a", 5.25));

    SongSidecar::save(SongSidecar{}, {dir / "Song.als"}, std::nullopt, files);
    EXPECT_EQ(*Json::parse(slurp(target)), *Json::parse(R"({"format":7,"lyrics":null,"title":"Song",
        "notes":[{"at":null,"created":5.25,"done":false,"id":"a","kind":"prod","text":"","version":null}]})"));
    EXPECT_NE(slurp(target).find("\n  \"format\": 7,\n"), std::string::npos) << "pretty, keys sorted";

    EXPECT_EQ(SongSidecar::decode("{}"), SongSidecar{});
    EXPECT_EQ(SongSidecar::decode(R"({"format":"7","deleted":{"a":1,"b":"x"}})"), SongSidecar{});
    EXPECT_THROW(SongSidecar::decode("[1]"), SongSidecar::DecodeError);
    EXPECT_THROW(SongSidecar::decode("not json"), SongSidecar::DecodeError);
    EXPECT_EQ(SongSidecar::read(dir / "Missing.oskiva", files), std::nullopt);
    SongSidecar slashes;
    slashes.title = "AC/DC";
    EXPECT_NE(slashes.encoded().find("AC/DC"), std::string::npos);
}

TEST(SongSidecarEdits, UpsertRemoveAndLyrics) {
    SongSidecar sidecar;
    sidecar.remove("a", 10);
    EXPECT_EQ(sidecar.deleted.at("a"), 10);
    sidecar.upsert(modelNote("a", "first", 0), 20);
    EXPECT_TRUE(sidecar.deleted.empty()) << "an upsert removes the tombstone";
    EXPECT_EQ(sidecar.notes[0].created, 20) << "a note from 1970 is made now";
    sidecar.upsert(modelNote("a", "second", 5), 30);
    sidecar.upsert(modelNote("a", "third", 5), 40);
    EXPECT_EQ(sidecar.notes[0].created, 20);
    EXPECT_EQ(sidecar.notes[0].edited, 40);
    EXPECT_EQ(sidecar.notes[0].text, "third");

    sidecar.notes = {note("b", 5), note("a", 5), note("c", 1)};
    std::vector<std::string> order;
    for (const auto& n : sidecar.songNotes()) order.push_back(n.id);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));

    SongSidecar blank;
    blank.setLyrics(" \n\t\n", 3);
    EXPECT_FALSE(blank.hasLyrics());
    EXPECT_FALSE(blank.isEmpty());
}

TEST_F(SidecarFolder, AFailedReplaceLeavesTheTargetAndNoTemporaryFile) {
    const fs::path target = dir / "Song.oskiva";
    put(target, R"({"title":"old"})");
    SongSidecar fresh;
    fresh.title = "new";

    EXPECT_THROW(SongSidecar::write(fresh, target, files, [] { throw std::runtime_error("stop"); }), std::runtime_error);
    EXPECT_EQ(slurp(target), R"({"title":"old"})");
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"Song.oskiva"});

    files.renameError = EXDEV;
    try {
        SongSidecar::write(fresh, target, files);
        ADD_FAILURE();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EXDEV);
    }
    EXPECT_EQ(slurp(target), R"({"title":"old"})");
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"Song.oskiva"});

    SongSidecar endless;
    endless.notes = {note("a", 1.0 / 0.0)};
    EXPECT_THROW(SongSidecar::write(endless, target, files), SongSidecar::EncodeError);
    EXPECT_EQ(files.writes, 2);
}

// The temporary file reaches the disk before it takes the sidecar's name: a
// flush that fails stops the write with the old notes in place.
TEST_F(SidecarFolder, TheTemporaryFileIsFlushedBeforeTheRename) {
    const fs::path target = dir / "Song.oskiva";
    put(target, R"({"title":"old"})");
    std::vector<fs::path> flushed;
    Files::setSyncHookForTests([&](const fs::path& path, bool folder) {
        if (!folder) flushed.push_back(path);
        return folder ? 0 : EIO;
    });
    SongSidecar fresh;
    fresh.title = "new";
    EXPECT_THROW(SongSidecar::write(fresh, target, files), std::system_error);
    Files::setSyncHookForTests({});
    EXPECT_EQ(flushed.size(), 1u);
    EXPECT_EQ(slurp(target), R"({"title":"old"})");
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"Song.oskiva"});
}

TEST(SongSidecarMerge, LaterChangesAndDeletionsWin) {
    struct Case {
        const char* what;
        std::vector<SongSidecar::Note> a, b;
        std::map<std::string, double> deletedA, deletedB;
        std::vector<std::string> texts;
        std::map<std::string, double> deleted;
    };
    const std::vector<Case> cases = {
        {"equal last changes keep A", {note("n", 1, 5, "A")}, {note("n", 1, 5, "B")}, {}, {}, {"A"}, {}},
        {"later edit wins", {note("n", 1, 5, "A")}, {note("n", 1, 6, "B")}, {}, {}, {"B"}, {}},
        {"edited after its deletion survives", {}, {note("n", 1, 9, "B")}, {{"n", 8}}, {}, {"B"}, {}},
        {"edited at its deletion goes", {}, {note("n", 1, 8, "B")}, {{"n", 8}}, {}, {}, {{"n", 8}}},
        {"later tombstone kept", {}, {}, {{"n", 3}}, {{"n", 7}}, {}, {{"n", 7}}},
        {"negative tombstone of B alone", {}, {}, {}, {{"n", -4}}, {}, {{"n", 0}}},
        {"ordered by creation then id", {note("b", 2, {}, "b"), note("c", 1, {}, "c")}, {note("a", 2, {}, "a")}, {}, {},
         {"c", "a", "b"}, {}},
    };
    for (const auto& c : cases) {
        SongSidecar a, b;
        a.notes = c.a;
        b.notes = c.b;
        a.deleted = c.deletedA;
        b.deleted = c.deletedB;
        const auto merged = SongSidecar::merge(a, b, std::nullopt).sidecar;
        std::vector<std::string> texts;
        for (const auto& n : merged.notes) texts.push_back(n.text);
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(merged.deleted, c.deleted) << c.what;
    }

    SongSidecar a, b;
    b.title = "B";
    a.format = 1;
    b.format = 2;
    const auto merged = SongSidecar::merge(a, b, std::nullopt).sidecar;
    EXPECT_EQ(merged.title, "B");
    EXPECT_EQ(merged.format, 2);
}

TEST(SongSidecarMerge, LyricsClashOnlyWhenBothChangedSince) {
    using Lyrics = SongSidecar::Lyrics;
    struct Case {
        const char* what;
        Lyrics a, b;
        std::optional<double> since;
        Lyrics kept;
        std::optional<Lyrics> conflict;
    };
    const std::vector<Case> cases = {
        {"both changed after since", {"mine", 20}, {"theirs", 30}, 10, {"theirs", 30}, Lyrics{"mine", 20}},
        {"equal texts", {"same", 20}, {"same", 30}, 10, {"same", 30}, std::nullopt},
        {"one side at since", {"mine", 10}, {"theirs", 30}, 10, {"theirs", 30}, std::nullopt},
        {"no since: any difference", {"mine", 1}, {"theirs", 2}, std::nullopt, {"theirs", 2}, Lyrics{"mine", 1}},
        {"A wins a tie", {"mine", 5}, {"theirs", 5}, std::nullopt, {"mine", 5}, Lyrics{"theirs", 5}},
    };
    for (const auto& c : cases) {
        SongSidecar a, b;
        a.lyrics = c.a;
        b.lyrics = c.b;
        const auto merged = SongSidecar::merge(a, b, c.since);
        EXPECT_EQ(merged.sidecar.lyrics, c.kept) << c.what;
        EXPECT_EQ(merged.conflict, c.conflict) << c.what;
    }
}

TEST_F(SidecarFolder, ConflictedCopiesAreFoundByName) {
    for (const char* name : {"Song.oskiva", "Song (Mac's conflicted copy).oskiva", "Song (Mac's Conflicted Copy 2).OSKIVA",
                             "song (conflicted copy).oskiva", "Song (1).oskiva", "Songs (conflicted copy).oskiva"})
        put(dir / name, "{}");
    std::vector<std::string> found;
    for (const auto& copy : SongSidecar::conflictedCopies(dir / "Song.oskiva", files))
        found.push_back(copy.filename().string());
    EXPECT_EQ(found, (std::vector<std::string>{"Song (Mac's Conflicted Copy 2).OSKIVA", "Song (Mac's conflicted copy).oskiva"}));
    EXPECT_TRUE(SongSidecar::conflictedCopies(dir / "Nowhere" / "Song.oskiva", files).empty());
}

TEST_F(SidecarFolder, SaveMergesWithWhatIsStoredAndWritesBesideEveryProject) {
    put(dir / "Song.oskiva", R"({"title":"Song","lyrics":{"text":"stored","updated":50},
        "notes":[{"id":"old","created":1,"text":"kept"}]})");
    put(dir / "Song (Mac's conflicted copy).oskiva", R"({"notes":[{"id":"copy","created":2,"text":"from the copy"}]})");
    put(dir / "Live" / "x", "");

    SongSidecar mine;
    mine.notes = {note("new", 3, {}, "mine")};
    mine.setLyrics("my words", 60);
    const auto saved = SongSidecar::save(mine, {dir / "Song.logicx", dir / "Song.als", dir / "Live" / "Song.ptx"}, 40, files);

    // Both changed the lyrics since 40: the stored ones stay and come back.
    ASSERT_TRUE(saved.conflict);
    EXPECT_EQ(saved.conflict->text, "stored");
    EXPECT_EQ(saved.sidecar.lyrics->text, "stored");
    std::vector<std::string> ids;
    for (const auto& n : saved.sidecar.notes) ids.push_back(n.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"old", "copy", "new"}));
    EXPECT_EQ(SongSidecar::decode(slurp(dir / "Song.oskiva")), saved.sidecar);
    EXPECT_EQ(SongSidecar::decode(slurp(dir / "Live" / "Song.oskiva")), saved.sidecar);
    EXPECT_TRUE(fs::exists(dir / "Song (Mac's conflicted copy).oskiva")) << "copies are never removed";
    EXPECT_EQ(files.writes, 3);  // the shared sidecar twice, the other once
}

TEST_F(SidecarFolder, SaveRefusesBeforeWritingAnything) {
    put(dir / "A.oskiva", R"({"title":"A"})");
    fs::create_directories(dir / "B.oskiva");
    put(dir / "C.oskiva", "not json");
    const auto problemOf = [&](const std::vector<fs::path>& projects) -> std::optional<Problem::Case> {
        try {
            SongSidecar::save(SongSidecar{}, projects, std::nullopt, files);
        } catch (const Problem& problem) {
            return problem.which();
        }
        return std::nullopt;
    };
    EXPECT_EQ(problemOf({dir / "A.als", dir / "B.logicx"}), Problem::Case::notASidecar);
    EXPECT_EQ(problemOf({dir / "A.als", dir / "C.ptx"}), Problem::Case::notASidecar);
    EXPECT_EQ(problemOf({}), Problem::Case::notAProject);
    EXPECT_EQ(problemOf({dir / "Mix.wav", dir / "Album.logicx" / "Song.als"}), Problem::Case::notAProject);
    EXPECT_EQ(files.writes, 0);
    EXPECT_EQ(slurp(dir / "A.oskiva"), R"({"title":"A"})");

    files.failReads = true;  // a target that exists but cannot be read
    EXPECT_EQ(problemOf({dir / "A.als"}), Problem::Case::notASidecar);
    EXPECT_EQ(files.writes, 0);
}

// Note elements that cannot be read are written back as they were, so the
// next save does not lose what another version of the program wrote.
TEST_F(SidecarFolder, UnreadableNoteElementsSurviveASave) {
    put(dir / "Song.oskiva", R"({"notes":[{"id":"a","created":1},7,{"text":"no id"},{"id":4}]})");
    SongSidecar mine;
    mine.notes = {note("b", 2)};
    SongSidecar::save(mine, {dir / "Song.logicx"}, std::nullopt, files);
    const auto written = *Json::parse(slurp(dir / "Song.oskiva"));
    ASSERT_EQ(written["notes"].size(), 5u) << written.dump();
    EXPECT_EQ(written["notes"][2], 7);
    EXPECT_EQ(written["notes"][3], *Json::parse(R"({"text":"no id"})"));
    EXPECT_EQ(written["notes"][4], *Json::parse(R"({"id":4})"));

    // Saved again, they are not doubled.
    SongSidecar::save(*SongSidecar::read(dir / "Song.oskiva", files), {dir / "Song.logicx"}, std::nullopt, files);
    EXPECT_EQ(Json::parse(slurp(dir / "Song.oskiva"))->at("notes").size(), 5u);
}
