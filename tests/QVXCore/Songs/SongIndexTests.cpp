#include "QVXCore/Backup/DriveFiles.h"
#include "QVXCore/Songs/SongIndex.h"
#include "QVXCore/Songs/SongSidecar.h"

#include <gtest/gtest.h>

using namespace tavrel;
using SongIndex::Place;
using Service = CloudFolders::Service;

namespace {

platform::WallTime at(int seconds) { return platform::WallTime{std::chrono::seconds{seconds}}; }

ProjectSummary project(std::string path, std::string name, int modified = 0, DAWKind daw = DAWKind::logic,
                       std::optional<Service> onlineIn = {}) {
    ProjectSummary p;
    p.url = path;
    p.name = std::move(name);
    p.modified = at(modified);
    p.daw = daw;
    p.onlineIn = onlineIn;
    return p;
}

CloudProject listing(std::string id, Service service, std::string name, std::optional<int> modified = {}) {
    CloudProject p;
    p.id = std::move(id);
    p.service = service;
    p.name = std::move(name);
    if (modified) p.modified = at(*modified);
    return p;
}

OskivaDrive::Song song(std::string id, std::string title, std::optional<std::string> projectKey = {}) {
    OskivaDrive::Song s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.projectKey = std::move(projectKey);
    return s;
}

const std::vector<CloudFolders::Found> folders = {{Service::dropbox, "/home/me/Dropbox"},
                                                  {Service::googleDrive, "/home/me/Google Drive"}};

// Each row as "title [places] projects+listings".
std::vector<std::string> shape(const std::vector<SongIndex::Row>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.title + " [" + row.placesText() + "] " + std::to_string(row.projects.size()) + "+" +
                      std::to_string(row.web.size()));
    return out;
}

}  // namespace

TEST(SongIndex, NormalizesTitlesForComparing) {
    struct Case {
        const char* title;
        const char* normalized;
    };
    const std::vector<Case> cases = {
        {"My_Song - Final", "my song final"},
        {" -_\t", ""},
        {"ÉTÉ\tMix", "été mix"},
        {"Two\nLines", "two\nlines"},
    };
    for (const auto& c : cases) EXPECT_EQ(SongIndex::titleKey(c.title), c.normalized) << c.title;
}

TEST(SongIndex, NamesDAWsAndPlaces) {
    for (const char* name : {"Pro Tools", "PRO TOOLS", "pro tools", "protools"}) EXPECT_EQ(SongIndex::dawKind(name), DAWKind::proTools) << name;
    for (const char* name : {"Live", "Ableton"}) EXPECT_EQ(SongIndex::dawKind(name), DAWKind::ableton) << name;
    for (const char* name : {"web", ""}) EXPECT_EQ(SongIndex::dawKind(name), std::nullopt) << name;
    SongIndex::Row row;
    row.places = {Place::thisMac, Place::dropbox};
    EXPECT_EQ(row.placesText(), "this Mac \u00b7 Dropbox");
    EXPECT_TRUE(row.isIn(std::nullopt));
    EXPECT_FALSE(row.isIn(Place::oskiva));
    EXPECT_EQ(SongIndex::placeFromRawValue("googleDrive"), Place::googleDrive);
    EXPECT_EQ(SongIndex::cloudKey(listing("id9", Service::dropbox, "x")), "dropbox:id9");
}

TEST(SongIndex, MergesCopiesOfOneSongByDAWAndTitle) {
    struct Case {
        const char* what;
        std::vector<ProjectSummary> projects;
        std::vector<CloudProject> cloud;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"this computer and a Dropbox listing",
         {project("/home/me/Music/My_Song - Final.logicx", "My_Song - Final", 10)},
         {listing("d1", Service::dropbox, "my song final", 5)},
         {"My_Song - Final [this Mac · Dropbox] 1+1"}},
        {"Logic and Live never merge",
         {project("/a/Demo.logicx", "Demo", 2), project("/a/Demo.als", "Demo", 1, DAWKind::ableton)},
         {},
         {"Demo [this Mac] 1+0", "Demo [this Mac] 1+0"}},
        {"two plain Demo projects stay apart",
         {project("/a/Demo.logicx", "Demo", 3), project("/b/Demo.logicx", "Demo", 2)},
         {listing("d1", Service::dropbox, "Demo", 1)},
         {"Demo [this Mac] 1+0", "Demo [this Mac] 1+0", "Demo [Dropbox] 0+1"}},
        {"two listings in one bucket",
         {project("/a/Demo.logicx", "Demo", 3)},
         {listing("d1", Service::dropbox, "Demo", 2), listing("d2", Service::dropbox, "Demo", 1)},
         {"Demo [this Mac] 1+0", "Demo [Dropbox] 0+1", "Demo [Dropbox] 0+1"}},
        {"a sync-folder copy and its listing",
         {project("/home/me/Dropbox/Demo.logicx", "Demo", 3)},
         {listing("d1", Service::dropbox, "Demo", 4)},
         {"Demo [this Mac · Dropbox] 1+1"}},
        {"Dropbox copy and a Google Drive listing",
         {project("/home/me/Dropbox/Demo.logicx", "Demo", 3)},
         {listing("g1", Service::googleDrive, "Demo", 2)},
         {"Demo [this Mac · Dropbox] 1+0", "Demo [Google Drive] 0+1"}},
        {"only online in Google Drive",
         {project("/x/Demo.logicx", "Demo", 3, DAWKind::logic, Service::googleDrive)},
         {},
         {"Demo [Google Drive] 1+0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(SongIndex::build(c.projects, folders, c.cloud, {}, {}, {})), c.rows) << c.what;

    const auto rows = SongIndex::build({project("/home/me/Music/My_Song - Final.logicx", "My_Song - Final", 10)}, folders,
                                       {listing("d1", Service::dropbox, "my song final", 50)}, {}, {}, {});
    EXPECT_EQ(rows[0].id, "mac:/home/me/Music/My_Song - Final.logicx");
    EXPECT_EQ(rows[0].latest, at(50));
}

TEST(SongIndex, AttachesSongsByProjectKey) {
    const auto demo = project("/a/./Demo.logicx", "Demo", 10);
    auto attached = song("s1", "Drive title", DriveFiles::projectKey("/a/Demo.logicx"));
    attached.openNotes = {2, 0};
    OskivaDrive::Version v;
    v.number = 1;
    v.made = at(40);
    attached.versions = {v};
    auto viaMap = song("s2", "Mapped");
    auto second = song("s3", "Same key", attached.projectKey);
    auto alone = song("s4", "Alone");
    alone.daw = "Pro Tools";

    const auto rows = SongIndex::build({demo, project("/b/Other.als", "Other", 5, DAWKind::ableton)}, folders, {},
                                       {attached, viaMap, second, alone}, {{"s2", DriveFiles::projectKey("/b/Other.als")}}, {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "s1");
    EXPECT_EQ(rows[0].title, "Demo") << "a row keeps its own title";
    EXPECT_EQ(rows[0].places, (std::vector<Place>{Place::thisMac, Place::oskiva}));
    EXPECT_EQ(rows[0].latest, at(40)) << "the latest version's date counts";
    EXPECT_EQ(rows[0].notesStore(), SongNotesStore::both({"/a/./Demo.logicx"}, "s1"));
    EXPECT_EQ(rows[1].id, "s2");
    // Songs without a row of their own sort last, by title.
    EXPECT_EQ(rows[2].id, "s4");
    EXPECT_EQ(rows[2].daw, DAWKind::proTools);
    EXPECT_EQ(rows[2].places, std::vector<Place>{Place::oskiva});
    EXPECT_EQ(rows[2].notesStore(), SongNotesStore::server("s4"));
    EXPECT_EQ(rows[3].id, "s3");
    EXPECT_EQ(SongIndex::placeCounts(rows).at(Place::oskiva), 4);
}

TEST(SongIndex, SummariesRaiseCountsAndDates) {
    auto s = song("s1", "Song", DriveFiles::projectKey("/a/Song.logicx"));
    s.openNotes = {2, 0};
    const std::unordered_map<std::string, SongIndex::Summary> summaries = {
        {"/a/Song.logicx", {{1, 3}, false, at(70)}},
        {"/b/Song.logicx", {{9, 9}, true, at(70)}},  // same date, later project: not the newest
        {"dropbox:d1", {{0, 0}, true, at(20)}},
    };
    const auto rows = SongIndex::build({project("/a/Song.logicx", "Song", 1), project("/b/Song.logicx", "Song", 1)}, folders,
                                       {listing("d1", Service::dropbox, "Other")}, {s}, {}, summaries);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "s1");
    EXPECT_EQ(rows[0].openNotes, (SongNotes::Open{2, 3}));
    EXPECT_FALSE(rows[0].hasLyrics);
    EXPECT_EQ(rows[0].latest, at(70));
    EXPECT_TRUE(rows[2].hasLyrics) << "a listing's summary by its cloud key";
    EXPECT_EQ(rows[2].notesStore(), SongNotesStore::app("dropbox:d1"));
}

TEST(SongIndex, OrdersNewestFirstThenByTitleAsTheFileBrowser) {
    const auto rows = SongIndex::build({project("/a/Song 10.logicx", "Song 10", 5), project("/a/Song 2.logicx", "Song 2", 5),
                                        project("/a/New.logicx", "New", 9)},
                                       {}, {listing("x", Service::dropbox, "Undated")}, {}, {}, {});
    EXPECT_EQ(shape(rows), (std::vector<std::string>{"New [this Mac] 1+0", "Song 2 [this Mac] 1+0", "Song 10 [this Mac] 1+0",
                                                     "Undated [Dropbox] 0+1"}));
}

TEST(SongNotesStore, QueriesOfEachPlace) {
    const std::vector<std::filesystem::path> two = {"/a/A.logicx", "/a/A.als"};
    const auto sidecar = SongNotesStore::sidecar(two), both = SongNotesStore::both(two, "s");
    EXPECT_EQ(sidecar.projects(), both.projects());
    EXPECT_NE(sidecar.songID(), both.songID());
    EXPECT_FALSE(SongNotesStore::both({}, "s").keepsLocally());
    EXPECT_TRUE(SongNotesStore::app("k").keepsLocally());
    EXPECT_FALSE(SongNotesStore::server("s").keepsLocally());
    EXPECT_EQ(SongNotesStore::app("k").appKey(), "k");
    EXPECT_NE(std::hash<SongNotesStore>{}(sidecar), std::hash<SongNotesStore>{}(both));
}
