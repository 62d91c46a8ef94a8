#include "QVXCore/DAW/ProtectedPlaces.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace tavrel::ProtectedPlaces {
namespace {

const std::string home = "/Users/me";

// A link table in place of the disk.
LinkResolver links(std::map<std::string, std::string> table) {
    return [table = std::move(table)](const std::string& path) -> std::optional<std::string> {
        auto it = table.find(path);
        if (it == table.end()) return std::nullopt;
        return it->second;
    };
}

TEST(ProtectedPlaces, Standardised) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/Users/me/Desktop/", "/Users/me/Desktop"}, {"/Users//me/./Desktop", "/Users/me/Desktop"},
        {"/Users/me/Music/../Desktop/x", "/Users/me/Desktop/x"}, {"/..", "/"}, {"/", "/"}, {"", ""},
        {"a/../../b", "../b"},
    };
    for (const auto& c : cases) EXPECT_EQ(standardised(c.in), c.out) << c.in;
}

TEST(ProtectedPlaces, RootWithoutLinks) {
    const auto none = links({});
    struct Case {
        const char* path;
        std::optional<Place> place;
    } cases[] = {
        {"/Users/me/Desktop", Place{"/Users/me/Desktop", Kind::desktop}},
        {"/Users/me/Desktop/Song.logicx/", Place{"/Users/me/Desktop", Kind::desktop}},
        {"/Users/me/Documents/a/b.als", Place{"/Users/me/Documents", Kind::documents}},
        {"/Users/me/Downloads/x.ptx", Place{"/Users/me/Downloads", Kind::downloads}},
        {"/Users/me/Music/../Downloads/x", Place{"/Users/me/Downloads", Kind::downloads}},
        {"/Users/me/Library/Mobile Documents/com~apple~CloudDocs/x",
         Place{"/Users/me/Library/Mobile Documents", Kind::iCloud}},
        {"/Users/me/Library/CloudStorage/Dropbox/Songs/a.als", Place{"/Users/me/Library/CloudStorage/Dropbox", Kind::cloud}},
        {"/Users/me/Library/CloudStorage/GoogleDrive-me@x.com", Place{"/Users/me/Library/CloudStorage/GoogleDrive-me@x.com", Kind::cloud}},
        {"/Volumes/Studio SSD/Projects/a.logicx", Place{"/Volumes/Studio SSD", Kind::volume}},
        {"/Volumes/Studio SSD", Place{"/Volumes/Studio SSD", Kind::volume}},
        {"/Users/me/Library/CloudStorage", std::nullopt},
        {"/Users/me/Library/CloudStorage/", std::nullopt},
        {"/Volumes", std::nullopt},
        {"/Users/me/DesktopOld/x", std::nullopt},
        {"/Users/me/Music/Logic/a.logicx", std::nullopt},
        {"/Users/other/Desktop/x", std::nullopt},
        {"Desktop/x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(root(c.path, home, none), c.place) << c.path;
    EXPECT_EQ(root("/Users/me/Desktop/x", "/Users/me/", none), (Place{"/Users/me/Desktop", Kind::desktop}));
}

TEST(ProtectedPlaces, RootFollowsAtMostThreeLinks) {
    const auto resolver = links({
        {"/Volumes/Macintosh HD", "../"},                   // the start-up disk
        {"/Volumes/Alias", "/"},
        {"/Users/me/Music/Projects", "../Desktop/Projects"},  // relative, from the link's folder
        {"/Users/me/Music/Shared", "/Volumes/Studio SSD/Shared"},
        {"/a", "/b"},
        {"/b", "/c"},
        {"/c", "/Users/me/Documents"},
        {"/d", "/a"},
    });
    struct Case {
        const char* path;
        std::optional<Place> place;
    } cases[] = {
        {"/Volumes/Macintosh HD/tmp/x", std::nullopt},
        {"/Volumes/Alias", std::nullopt},
        {"/Volumes/Macintosh HD/Users/me/Desktop/x", Place{"/Users/me/Desktop", Kind::desktop}},
        {"/Users/me/Music/Projects/Song.logicx", Place{"/Users/me/Desktop", Kind::desktop}},
        {"/Users/me/Music/Shared/a.als", Place{"/Volumes/Studio SSD", Kind::volume}},
        {"/Users/me/Music/Other/a.als", std::nullopt},
        {"/c/x", Place{"/Users/me/Documents", Kind::documents}},  // one link
        {"/a/x", Place{"/Users/me/Documents", Kind::documents}},  // three links
        {"/d/x", std::nullopt},                                   // a fourth would be needed
        {"/a", std::nullopt},                                     // the path itself is no ancestor
    };
    for (const auto& c : cases) EXPECT_EQ(root(c.path, home, resolver), c.place) << c.path;
}

TEST(ProtectedPlaces, LinkDestinationReadsTheDisk) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    fs::create_directories(dir / "folder");
    fs::create_symlink("folder/x", dir / "relative");
    fs::create_symlink(dir / "folder", dir / "absolute");
    EXPECT_EQ(linkDestination((dir / "relative").string()), "folder/x");
    EXPECT_EQ(linkDestination((dir / "absolute").string()), (dir / "folder").string());
    EXPECT_EQ(linkDestination((dir / "folder").string()), std::nullopt);
    EXPECT_EQ(linkDestination((dir / "missing").string()), std::nullopt);

    // The default resolver is the disk: a linked folder inside Desktop.
    const std::string fakeHome = (dir / "home").string();
    fs::create_directories(dir / "home/Desktop/Real");
    fs::create_symlink(dir / "home/Desktop/Real", dir / "outside");
    EXPECT_EQ(root((dir / "outside/Song.als").string(), fakeHome),
              (Place{(dir / "home/Desktop").string(), Kind::desktop}));
}

TEST(ProtectedPlaces, DisplayName) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/Users/me/Library/CloudStorage/GoogleDrive-me@x.com", "Google Drive"},
        {"/Users/me/Library/Mobile Documents", "iCloud Drive"},
        {"/Users/me/Library/Mobile Documents/", "iCloud Drive"},
        {"/Users/me/Library/CloudStorage/Dropbox", "Dropbox"},
        {"/Volumes/Studio SSD", "Studio SSD"},
        {"/Users/me/Desktop", "Desktop"},
        {"Desktop", "Desktop"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(displayName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace tavrel::ProtectedPlaces
