#include "QVXCore/Backup/LocalVersions.h"

#include "BackupTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tavrel;
using LocalVersions::Version;

namespace {

std::vector<std::string> namesOf(const std::vector<Version>& versions) {
    std::vector<std::string> out;
    for (const auto& v : versions) out.push_back(v.title());
    return out;
}

}  // namespace

TEST(LocalVersions, MatchesFilesNamedAfterTheProject) {
    struct Case {
        const char* file;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"My Song.wav", true},        {"my_song-final.aif", true}, {"My Song (take 2).wav", true},
        {"My Song.final.wav", true},  {"My Songbird.wav", false},  {"My Song2.wav", false},
        {"My Songé.wav", false},      {"Other Song.wav", false},   {"My.wav", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalVersions::matches(c.file, "My Song"), c.matches) << c.file;
    EXPECT_FALSE(LocalVersions::matches("x.wav", " - "));
}

TEST(LocalVersions, ALogicProjectAloneTakesEveryBounce) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path folder = dir / "Song";
    fs::create_directories(folder / "My Song.logicx");
    test::writeFile(folder / "Bounces/Anything.wav", "a");
    test::writeFile(folder / "Bounces/My Song v2.wav", "b");
    test::writeFile(folder / "Bounces/.hidden.wav", "h");
    test::writeFile(folder / "Bounces/notes.txt", "t");
    test::writeFile(home / "Music/Logic/Bounces/My Song home.wav", "c");
    test::writeFile(home / "Music/Logic/Bounces/Other.wav", "d");
    test::setModified(folder / "Bounces/Anything.wav", 1000);
    test::setModified(folder / "Bounces/My Song v2.wav", 2000);
    test::setModified(home / "Music/Logic/Bounces/My Song home.wav", 1500);

    const auto alone = LocalVersions::versions(folder / "My Song.logicx", DAWKind::logic, {}, home);
    EXPECT_EQ(namesOf(alone), (std::vector<std::string>{"My Song v2.wav", "My Song home.wav", "Anything.wav"}));
    EXPECT_EQ(alone[0].bytes, 1);

    fs::create_directories(folder / "Second.logicx");
    const auto beside = LocalVersions::versions(folder / "My Song.logicx", DAWKind::logic, {}, home);
    EXPECT_EQ(namesOf(beside), (std::vector<std::string>{"My Song v2.wav", "My Song home.wav"}));
}

TEST(LocalVersions, ExportsChooseTheirFileOrStandForTheirFolder) {
    test::TempDir dir;
    const fs::path folder = dir / "Song Project";
    test::writeFile(folder / "My Song.als", "set");
    test::writeFile(folder / "My Song.wav", "bounce");
    test::writeFile(folder / "Other Song.wav", "other");
    test::writeFile(dir / "Export 1/Master/Mix A.wav", "a");
    test::writeFile(dir / "Export 1/Master/My Song.wav", "m");
    test::writeFile(dir / "Export 2/One.wav", "1");
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) test::writeFile(dir / "Export 3" / name, "x");
    const auto date = [](long long s) { return platform::WallTime{} + std::chrono::seconds(s); };
    const std::vector<ExportHistory::Entry> history = {
        {date(3000), "LIVE", {{"My Song", true, dir / "Export 1"}, {"My Song", false, dir / "Export 2"}}},
        {date(2000), "Live", {{"my_song", true, dir / "Export 2"}, {"My Song", true, dir / "Gone"}}},
        {date(1000), "Logic", {{"My Song", true, dir / "Export 3"}}},
        {date(1000), "live", {{"My Song", true, dir / "Export 3"}}},
    };
    test::setModified(folder / "My Song.wav", 500);
    const auto found = LocalVersions::versions(folder / "My Song.als", DAWKind::ableton, history, dir / "home");
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{"Export 1/My Song.wav", "Export 2/One.wav", "Export 3", "My Song.wav"}));
    EXPECT_FALSE(found[2].playable);
    EXPECT_EQ(found[2].source, Version::Source::exported);
    EXPECT_EQ(found[3].source, Version::Source::bounce);
    EXPECT_EQ(LocalVersions::rawValue(found[2].source), "export");

    // The same file by two routes is listed once.
    const auto both = LocalVersions::allVersions({{folder / "My Song.als", DAWKind::ableton}, {folder / "My Song.als", DAWKind::ableton}},
                                                 history, dir / "home");
    EXPECT_EQ(both.size(), found.size());
}
