#include "QVXCore/Cloud/CloudUploadPlan.h"
#include "QVXCore/Cloud/CloudValues.h"
#include "QVXCore/Cloud/UploadTally.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavrel;
using Service = CloudFolders::Service;
using namespace std::chrono_literals;

namespace {

platform::WallTime t(double seconds) {
    return platform::WallTime{} + std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::duration<double>(seconds));
}

CloudEntry entry(std::string name, CloudEntry::Kind kind) {
    return CloudEntry{"/" + name, Service::dropbox, name, kind, std::nullopt, std::nullopt, "/"};
}

}  // namespace

TEST(CloudUploadPlan, SafeName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Take 1. ", "Take 1"},          {"a/b\\c", "a-b-c"},   {"tab\there", "tab-here"}, {"...", "untitled"},
        {"", "untitled"},                {" . ", "untitled"},   {"v1.2 mix", "v1.2 mix"},  {"Caf\u00e9", "Caf\u00e9"},
        {"line\u0085break", "line-break"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(CloudUploadPlan::safeName(name), safe) << name;
}

TEST(CloudUploadPlan, RemotePath) {
    struct Case {
        const char* path;
        std::optional<std::string> root;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"/Tavrel/2024/mix.wav", "/Jobs/", "/Jobs/2024/mix.wav"},
        {"/Tavrel", "/Jobs/", "/Jobs"},
        {"/Tavrel", "/", "/"},
        {"/Tavrel/x", "", "/x"},
        {"/Other/x", "/Jobs", "/Other/x"},
        {"/TavrelX/x", "/Jobs", "/TavrelX/x"},
        {"/Tavrel/2024/mix.wav", std::nullopt, "/Tavrel/2024/mix.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(CloudUploadPlan::remotePath(c.path, c.root), c.out) << c.path;
}

TEST(CloudUploadPlan, DatedFolderIsTheSameInAnyLocale) {
    // 2025-05-03 19:07 UTC is 21:07 in Berlin (summer time).
    const auto date = platform::WallTime{} + std::chrono::seconds(1746299220);
    for (const char* locale : {"C", "de_DE.UTF-8", "ar_EG.UTF-8"}) {
        SCOPED_TRACE(locale);
        ::setenv("LANG", locale, 1);
        EXPECT_EQ(CloudUploadPlan::datedFolderName("Big Song", date, "Europe/Berlin"), "/Tavrel/Big Song/2025-05-03 21.07");
        EXPECT_EQ(CloudUploadPlan::datedFolderName("a/b.", date, "UTC"), "/Tavrel/a-b/2025-05-03 19.07");
    }
    ::unsetenv("LANG");
}

TEST(CloudUploadPlan, ExportItemsTakeEachFileOnce) {
    test::TempDir root;
    for (const char* file : {"Stems/Drums/Kick.wav", "Stems/Bass.wav", "Stems/.hidden.wav", "Stems/Song.logicx/inside.wav",
                             "Stems/Master/Mix.wav", "Other/Loose.wav"})
        ASSERT_TRUE(Files::writeAtomically(root / file, "x"));
    const auto items = CloudUploadPlan::items(root / "Stems", root / "Stems/Master",
                                              {root / "Stems/Master/Mix.wav", root / "Other/Loose.wav"});
    EXPECT_EQ(items, (std::vector<CloudUploadPlan::Item>{
                         {root / "Stems/Bass.wav", "stems/Bass.wav"},
                         {root / "Stems/Drums/Kick.wav", "stems/Drums/Kick.wav"},
                         {root / "Stems/Master/Mix.wav", "stems/Master/Mix.wav"},
                         {root / "Other/Loose.wav", "master/Loose.wav"},
                     }));
    EXPECT_TRUE(CloudUploadPlan::items(std::nullopt, std::nullopt, {}).empty());
}

TEST(FolderUploadPlan, MakeNumbersCollisionsAndNamesTheSelection) {
    test::TempDir root;
    for (const char* file : {"a/Mix.wav", "b/Mix.wav", "Stems/Kick.wav", "Stems/Song.logicx/data", "Notes.txt", ".DS_Store",
                             "b/Mix"})
        ASSERT_TRUE(Files::writeAtomically(root / file, "x"));
    auto [one, single] = FolderUploadPlan::make({root / "a/Mix.wav"});
    EXPECT_EQ(one, "Mix");
    EXPECT_EQ(single, (std::vector<CloudUploadPlan::Item>{{root / "a/Mix.wav", "Mix.wav"}}));

    auto [two, pair] = FolderUploadPlan::make({root / "a/Mix.wav", root / "b/Mix.wav", root / ".DS_Store"});
    EXPECT_EQ(two, "Mix + 1 more");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[1].remote, "Mix 2.wav");

    auto [mixed, items] = FolderUploadPlan::make({root / "Stems", root / "Notes.txt"});
    EXPECT_EQ(mixed, "Stems + 1 more");
    EXPECT_EQ(items, (std::vector<CloudUploadPlan::Item>{
                         {root / "Stems/Kick.wav", "Stems/Kick.wav"},
                         {root / "Stems/Song.logicx/data", "Stems/Song.logicx/data"},
                         {root / "Notes.txt", "Notes.txt"},
                     }));
    auto [none, empty] = FolderUploadPlan::make({root / ".DS_Store"});
    EXPECT_EQ(none, "untitled");
    EXPECT_TRUE(empty.empty());
}

TEST(FolderUploadPlan, WalksInTheBrowsersOrderWithSizes) {
    test::TempDir root;
    ASSERT_TRUE(Files::writeAtomically(root / "A/Take 10.wav", "1234567890"));
    ASSERT_TRUE(Files::writeAtomically(root / "A/Take 2.wav", "12"));
    ASSERT_TRUE(Files::writeAtomically(root / "A/b/Inner.wav", "123"));
    ASSERT_TRUE(Files::writeAtomically(root / "A/.hidden", "123"));
    ASSERT_TRUE(Files::writeAtomically(root / "Top.wav", "1"));
    const auto plan = FolderUploadPlan::walk({root / "A", root / "Top.wav", root / "Missing"});
    EXPECT_EQ(plan.folders, (std::vector<std::vector<std::string>>{{"A"}, {"A", "b"}}));
    EXPECT_EQ(plan.files, (std::vector<FolderUploadPlan::File>{
                              {root / "A/b/Inner.wav", {"A", "b"}, 3},
                              {root / "A/Take 2.wav", {"A"}, 2},
                              {root / "A/Take 10.wav", {"A"}, 10},
                              {root / "Top.wav", {}, 1},
                          }));
    EXPECT_EQ(plan.totalBytes(), 16);
}

TEST(FolderUploadPlan, ALinkBackToAnAncestorEndsTheWalk) {
    test::TempDir root;
    ASSERT_TRUE(Files::writeAtomically(root / "A/b/x.wav", "x"));
    std::filesystem::create_directory_symlink(root / "A", root / "A/b/loop");
    std::filesystem::create_directory_symlink(root / "A/b", root / "A/sibling");
    const auto plan = FolderUploadPlan::walk({root / "A"});
    // The link to a sibling is followed; the one back up is not.
    EXPECT_EQ(plan.folders, (std::vector<std::vector<std::string>>{{"A"}, {"A", "b"}, {"A", "sibling"}}));
    EXPECT_EQ(plan.files.size(), 2u);
}

TEST(CloudFile, GuessesKinds) {
    using Kind = CloudFile::Kind;
    const std::vector<std::tuple<const char*, const char*, std::optional<Kind>>> cases = {
        {"Mix.WAV", "", Kind::audio},           {"Stems.ZIP", "", Kind::zip},
        {"notes.txt", "audio/mpeg", Kind::audio}, {"cover.png", "", std::nullopt},
        {"noextension", "", std::nullopt},      {"Mix.wav", "application/zip", Kind::zip},
        {"a.zip", "audio/wav", Kind::zip},      {"x.ogg", "", Kind::audio},
        {".wav", "", std::nullopt},
    };
    for (const auto& [name, mime, kind] : cases) EXPECT_EQ(CloudFile::guess(name, mime), kind) << name;
}

TEST(CloudEntry, KindsAndOrder) {
    using Kind = CloudEntry::Kind;
    using Case = Kind::Case;
    EXPECT_EQ(Kind::guess("Song.LOGICX", true, ""), Kind::project(DAWKind::logic));
    EXPECT_EQ(Kind::guess("Song.logicx", false, ""), std::nullopt);
    EXPECT_EQ(Kind::guess("Beats", true, ""), Kind::of(Case::folder));
    EXPECT_EQ(Kind::guess("Set.ALS", false, ""), Kind::project(DAWKind::ableton));
    EXPECT_EQ(Kind::guess("beat.zip", false, ""), Kind::of(Case::zip));
    EXPECT_EQ(Kind::guess("readme.txt", false, "text/plain"), std::nullopt);
    EXPECT_NE(Kind::project(DAWKind::logic), Kind::project(DAWKind::ableton));

    const auto sorted = CloudEntry::sorted({entry("notes.txt", Kind::of(Case::other)), entry("B.wav", Kind::of(Case::audio)),
                                            entry("a.wav", Kind::of(Case::audio)), entry("c.zip", Kind::of(Case::zip)),
                                            entry("A.logicx", Kind::project(DAWKind::logic)), entry("b", Kind::of(Case::folder))});
    std::vector<std::string> names;
    for (const auto& e : sorted) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "A.logicx", "c.zip", "a.wav", "B.wav", "notes.txt"}));
}

TEST(CloudFile, NewestFirstZipsLeadUndatedTrail) {
    CloudFile wav{"1", Service::dropbox, "x.wav", CloudFile::Kind::audio, "/", t(100), {}, {}, {}};
    CloudFile zip = wav;
    zip.name = "x.zip";
    zip.kind = CloudFile::Kind::zip;
    CloudFile undated = wav;
    undated.modified.reset();
    CloudFile newer = wav;
    newer.modified = t(200);
    std::vector<CloudFile> files{undated, wav, zip, newer};
    std::stable_sort(files.begin(), files.end(), CloudFile::comesBefore);
    EXPECT_EQ(files, (std::vector<CloudFile>{newer, zip, wav, undated}));
}

TEST(CloudEntry, FilesAndProjectsBehindEntries) {
    using Case = CloudEntry::Kind::Case;
    auto audio = entry("Final.wav", CloudEntry::Kind::of(Case::audio));
    audio.id = "/Mixes/Final.wav";
    const auto file = audio.file();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->folder, "/Mixes");
    EXPECT_EQ(file->path, "/Mixes/Final.wav");
    EXPECT_EQ(file->kind, CloudFile::Kind::audio);
    EXPECT_EQ(entry("b", CloudEntry::Kind::of(Case::folder)).file(), std::nullopt);

    const auto project = entry("Song.als", CloudEntry::Kind::project(DAWKind::ableton)).project();
    ASSERT_TRUE(project);
    EXPECT_EQ(project->folder, "/");
    EXPECT_EQ(project->path, "/Song.als");
    EXPECT_EQ(project->name, "Song");
    EXPECT_EQ(project->fileName(), "Song.als");
    CloudEntry drive{"1AbC", Service::googleDrive, "Mix.ptx", CloudEntry::Kind::project(DAWKind::proTools), {}, {}, "folder-9"};
    const auto driveProject = drive.project();
    EXPECT_EQ(driveProject->folder, "/");
    EXPECT_EQ(driveProject->parent, "folder-9");
    EXPECT_EQ(driveProject->path, std::nullopt);
    EXPECT_EQ(driveProject->fileName(), "Mix.ptx");
}

TEST(CloudFile, JSON) {
    const CloudFile full{"id:1", Service::googleDrive, "Mix.wav", CloudFile::Kind::audio, "", t(1000), 42,
                         std::string("https://drive.example/x"), std::nullopt};
    EXPECT_EQ(CloudFile::fromJSON(full.toJSON()), full);
    auto json = full.toJSON();
    EXPECT_EQ(json["service"], "googleDrive");
    EXPECT_FALSE(json.contains("path"));
    const auto minimal = CloudFile::fromJSON(R"({"id":"a","service":"dropbox","name":"n","kind":"zip","folder":"/"})"_json);
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->modified, std::nullopt);
    for (const char* broken : {R"({"id":"a","service":"dropbox","name":"n","kind":"video","folder":"/"})",
                               R"({"id":"a","service":"box","name":"n","kind":"zip","folder":"/"})",
                               R"({"id":"a","service":"dropbox","name":"n","kind":"zip"})",
                               R"({"id":"a","service":"dropbox","name":"n","kind":"zip","folder":"/","size":"big"})"})
        EXPECT_EQ(CloudFile::fromJSON(Json::Value::parse(broken)), std::nullopt) << broken;
    EXPECT_EQ(CloudFolderChoice::fromJSON(R"({"id":"x"})"_json), std::nullopt);
    EXPECT_EQ(CloudFolderChoice::fromJSON(CloudFolderChoice{"x", "Jobs"}.toJSON()), (CloudFolderChoice{"x", "Jobs"}));
}

TEST(CloudProject, DAWOfACloudItem) {
    struct Case {
        const char* name;
        bool folder;
        const char* path;
        std::optional<DAWKind> daw;
    };
    const std::vector<Case> cases = {
        {"Song.LOGICX", true, "", DAWKind::logic},
        {"Song.logicx", false, "", std::nullopt},
        {"Song.als", true, "", std::nullopt},
        {"Set.ALS", false, "/Projects/Set.ALS", DAWKind::ableton},
        {"Set.als", false, "/Projects/Backup/Set.als", std::nullopt},
        {"Set.als", false, "/Projects/backup/Set.als", DAWKind::ableton},
        {"Mix.ptx", false, "/Music/Mix/Session File Backups/Mix.ptx", std::nullopt},
        {"Song.logicx", true, "/Projects/Backup/Song.logicx", DAWKind::logic},
    };
    for (const auto& c : cases) EXPECT_EQ(CloudProject::dawFor(c.name, c.folder, c.path), c.daw) << c.name << " " << c.path;
}

TEST(CloudProject, JSONLeavesOutWhatIsAbsent) {
    const CloudProject bare{"/Mix.ptx", Service::dropbox, "Mix", DAWKind::proTools, "/", {}, {}, {}, {}};
    EXPECT_EQ(bare.toJSON().size(), 5u);
    EXPECT_EQ(bare.toJSON()["daw"], "proTools");
    EXPECT_EQ(CloudProject::fromJSON(bare.toJSON()), bare);
    const CloudProject full{"1x", Service::googleDrive, "Song", DAWKind::logic, "", t(5000), std::string("https://d/x"), {},
                            std::string("folder-1")};
    EXPECT_EQ(CloudProject::fromJSON(full.toJSON()), full);
    EXPECT_EQ(CloudProject::fromJSON(R"({"id":"a","service":"dropbox","name":"n","daw":"cubase","folder":"/"})"_json),
              std::nullopt);
}

TEST(DropboxEndpoints, SettingsPointTheClientElsewhere) {
    ASSERT_TRUE(setSettingValue("dropboxAPIURL", "http://127.0.0.1:9/"));
    ASSERT_TRUE(setSettingValue("dropboxAppKey", "abcdefghijklmno"));
    const auto endpoints = DropboxEndpoints::fromSettings();
    EXPECT_EQ(endpoints.api, "http://127.0.0.1:9/");
    EXPECT_EQ(endpoints.content, DropboxEndpoints{}.content);
    EXPECT_EQ(DropboxClient::appKeyFromSettings(), "abcdefghijklmno");
    (void)SettingsStore::shared().remove("dropboxAPIURL");
    (void)SettingsStore::shared().remove("dropboxAppKey");
}

TEST(CloudProjectSource, LooksLikeProject) {
    struct Case {
        DAWKind daw;
        std::optional<std::string> folder;
        std::vector<std::string> children;
        bool project;
    };
    const std::vector<Case> cases = {
        {DAWKind::ableton, "Song Project", {}, true},
        {DAWKind::ableton, "Song project", {}, false},
        {DAWKind::ableton, "Song", {"Samples"}, true},
        {DAWKind::ableton, "Song", {"Ableton Project Info"}, true},
        {DAWKind::logic, "Song", {"Audio Files"}, true},
        {DAWKind::logic, "Song", {"Bounces"}, false},
        {DAWKind::proTools, "Song", {}, true},
        {DAWKind::proTools, "", {}, false},
        {DAWKind::proTools, std::nullopt, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudProjectSource::looksLikeProject(c.daw, c.folder, c.children), c.project) << c.folder.value_or("-");
}

TEST(ShortLink, CharacterChecksAndBase) {
    EXPECT_FALSE(ShortLink::codeHasBadCharacter("AbC123xyz9"));
    for (const char* bad : {"AbC-23xyz9", "AbC 23xyz9", "Ab\u00e923xyz9", "Ab\r\n23", "e\u0301"})
        EXPECT_TRUE(ShortLink::codeHasBadCharacter(bad)) << bad;
    EXPECT_FALSE(ShortLink::keyHasBadCharacter("aZ09-_"));
    for (const char* bad : {"a+b", "a/b", "ab=", "\u0661"}) EXPECT_TRUE(ShortLink::keyHasBadCharacter(bad)) << bad;
    EXPECT_FALSE(ShortLink::codeHasBadCharacter(""));
    EXPECT_FALSE(ShortLink::keyHasBadCharacter(""));
    EXPECT_TRUE(ShortLink::base().starts_with("https://"));
    EXPECT_TRUE(ShortLink::base().ends_with("/d/"));
    EXPECT_EQ(&ShortLink::base(), &ShortLink::base());
}

TEST(UploadTally, TimeLeftWording) {
    const std::vector<std::pair<double, std::string>> cases = {
        {9.9, "a few seconds left"},   {10, "10 s left"},           {23, "25 s left"},
        {57.5, "60 s left"},           {60, "about 1 min left"},    {89, "about 1 min left"},
        {90, "about 2 min left"},      {3569, "about 59 min left"}, {3570, "about 1.0 h left"},
        {360000, "about 100.0 h left"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(UploadTally::timeLeftText(seconds), text) << seconds;
}

TEST(UploadTally, BytesText) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "Zero KB"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1 KB"}, {12400000, "12.4 MB"},
        {80000000, "80 MB"}, {1200000, "1.2 MB"}, {1234567890, "1.23 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(UploadTally::bytesText(bytes), text) << bytes;
}

TEST(UploadTally, LineRateAndLimits) {
    const auto start = t(1000);
    UploadTally tally(80000000, 3, start);
    tally.record(500000, start + 500ms);
    // Nothing but bytes in the first second.
    EXPECT_EQ(tally.rate(start + 500ms), std::nullopt);
    EXPECT_EQ(tally.line(start + 500ms), "500 KB of 80 MB");
    tally.record(12400000, start + 10s);
    EXPECT_EQ(tally.line(start + 10s), "12.4 MB of 80 MB \u00b7 1.3 MB/s \u00b7 55 s left");
    // Progress never moves back nor past the total.
    tally.record(10, start + 11s);
    EXPECT_EQ(tally.sent(), 12400000);
    tally.record(90000000, start + 12s);
    EXPECT_EQ(tally.sent(), 80000000);
    EXPECT_DOUBLE_EQ(tally.fraction(), 1);

    UploadTally stalled(1000, 1, start);
    stalled.record(0, start + 2s);
    EXPECT_EQ(stalled.line(start + 3s), "Zero KB of 1 KB \u00b7 Zero KB/s");
    EXPECT_EQ(stalled.secondsLeft(start + 3s), std::nullopt);

    UploadTally negative(-5, 0, start);
    EXPECT_EQ(negative.total(), 0);
    negative.record(100, start + 2s);
    EXPECT_EQ(negative.sent(), 0);
    EXPECT_EQ(negative.fraction(), 0);
}

TEST(UploadTally, TheRateLooksBackAboutFiveSeconds) {
    const auto start = t(0);
    UploadTally tally(1000000, 1, start);
    for (int second = 1; second <= 20; ++second) tally.record(second * (second <= 10 ? 1000 : 10000), start + std::chrono::seconds(second));
    // Only the recent, faster samples count.
    const auto rate = tally.rate(start + 20s);
    ASSERT_TRUE(rate);
    EXPECT_NEAR(*rate, 10000, 1);
}
