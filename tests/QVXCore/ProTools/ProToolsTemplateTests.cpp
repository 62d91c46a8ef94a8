#include "QVXCore/ProTools/ProToolsTemplate.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unordered_set>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// The user's templates folder under the test home.
class ProToolsTemplates : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(Places::home() / "Documents" / "Pro Tools"); }

    void file(const fs::path& relative) {
        fs::create_directories((folder_ / relative).parent_path());
        std::ofstream(folder_ / relative) << "template";
    }

    fs::path folder_ = ProToolsTemplate::templatesFolder(Places::home());
};

TEST_F(ProToolsTemplates, FolderIsUnderTheHomeDocuments) {
    EXPECT_EQ(ProToolsTemplate::templatesFolder("/home/ana"), "/home/ana/Documents/Pro Tools/Session Templates");
}

TEST_F(ProToolsTemplates, UserGroupsFirstThenByGroupAndNameAsTheBrowserOrders) {
    file("Music/Band 10.ptxt");
    file("Music/Band 2.ptxt");
    file("Music/Song.PTXT");
    file("Music/._Song.ptxt");
    file("Music/notes.txt");
    file("Music/Deeper/Deep.ptxt");
    file("Blank Sessions/Empty.ptxt");
    file("Mine/Zed.ptxt");
    file("alpha/One.ptxt");
    file(".Hidden/Secret.ptxt");
    file("Loose.ptxt");
    fs::create_directory_symlink(folder_ / "Mine", folder_ / "Linked");

    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& templ : ProToolsTemplate::all(folder_)) {
        EXPECT_EQ(templ.session, std::nullopt);
        listed.emplace_back(templ.group, templ.name);
    }
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                          {"alpha", "One"},
                          {"Mine", "Zed"},
                          {"Blank Sessions", "Empty"},
                          {"Music", "Band 2"},
                          {"Music", "Band 10"},
                          {"Music", "Song"},
                      }));
}

TEST_F(ProToolsTemplates, MissingFolderHoldsNoTemplates) { EXPECT_TRUE(ProToolsTemplate::all(folder_).empty()); }

TEST_F(ProToolsTemplates, UnreadableGroupHoldsNoTemplates) {
    file("Music/Song.ptxt");
    file("Locked/Hidden.ptxt");
    fs::permissions(folder_ / "Locked", fs::perms::none);
    std::error_code probe;
    fs::directory_iterator(folder_ / "Locked", probe);
    const bool locked = static_cast<bool>(probe);
    const auto templates = ProToolsTemplate::all(folder_);
    fs::permissions(folder_ / "Locked", fs::perms::owner_all);
    if (!locked) GTEST_SKIP() << "permissions do not bind here (running as root)";
    EXPECT_EQ(templates, (std::vector<ProToolsTemplate>{{"Music", "Song", std::nullopt}}));
}

TEST(ProToolsTemplateOrder, Precedes) {
    struct Case {
        ProToolsTemplate a, b;
        bool aFirst;
    };
    const Case cases[] = {
        {{"Music", "A", {}}, {"Mine", "Z", {}}, false},
        {{"Mine", "Z", {}}, {"Music", "A", {}}, true},
        {{"Dolby Atmos", "X", {}}, {"Music", "A", {}}, true},  // both factory: by group
        {{"Mine", "Band 2", {}}, {"Mine", "Band 10", {}}, true},
        {{"Mine", "band", {}}, {"Mine", "Band 10", {}}, true},
        {{"Session", "Song", "/s/Song.ptx"}, {"Blank Sessions", "Empty", {}}, true},
        {{"Mine", "Same", {}}, {"Mine", "Same", {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.group + "/" + c.a.name + " vs " + c.b.group + "/" + c.b.name);
        EXPECT_EQ(ProToolsTemplate::precedes(c.a, c.b), c.aFirst);
    }
    EXPECT_TRUE((ProToolsTemplate{"Music Production", "x", {}}).isFactoryGroup());
    EXPECT_FALSE((ProToolsTemplate{"music", "x", {}}).isFactoryGroup());
}

TEST(ProToolsTemplateValue, SessionFileStandsAsTemplate) {
    EXPECT_EQ(ProToolsTemplate::fromSession("/Users/ana/Songs/Night Drive/Night Drive.ptx"),
              (ProToolsTemplate{"Session", "Night Drive", "/Users/ana/Songs/Night Drive/Night Drive.ptx"}));
}

TEST(ProToolsTemplateValue, JsonWritesSessionOnlyWhenPresent) {
    const ProToolsTemplate plain{"Music", "Band", std::nullopt};
    EXPECT_EQ(Json::Value(plain), (Json::Value{{"group", "Music"}, {"name", "Band"}}));
    EXPECT_EQ(Json::Value::parse(R"({"group":"Music","name":"Band"})").get<ProToolsTemplate>(), plain);

    const ProToolsTemplate session{"Session", "Song", "/s/Song.ptx"};
    EXPECT_EQ(Json::Value(session).get<ProToolsTemplate>(), session);
    EXPECT_THROW(Json::Value::parse(R"({"name":"Band"})").get<ProToolsTemplate>(), Json::Value::exception);
    EXPECT_THROW(Json::Value::parse(R"({"group":"Music","name":"Band","session":3})").get<ProToolsTemplate>(),
                 Json::Value::exception);
}

TEST(ProToolsTemplateValue, HashedOnAllFields) {
    const std::unordered_set<ProToolsTemplate> set = {
        {"Music", "Band", std::nullopt}, {"Music", "Band", "/s/Band.ptx"}, {"Mine", "Band", std::nullopt},
        {"Music", "Band", std::nullopt}};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains({"Music", "Band", "/s/Band.ptx"}));
}

// ---- copying a session file ----

class ProToolsSessionCopy : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Files::writeAtomically(source_, "session bytes")); }

    std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir_;
    fs::path source_ = dir_ / "Old" / "Old Song.ptx";
    fs::path parent_ = dir_ / "Sessions";
};

TEST_F(ProToolsSessionCopy, MakesTheSessionFolderAndCopiesUnderTheNewName) {
    const auto copied = ProToolsTemplate::copySession(source_, "New Song", parent_);
    ASSERT_TRUE(copied) << copied.error().message();
    EXPECT_EQ(*copied, parent_ / "New Song" / "New Song.ptx");
    EXPECT_EQ(Files::read(*copied), "session bytes");
    EXPECT_EQ(namesIn(parent_ / "New Song"), (std::vector<std::string>{"Audio Files", "New Song.ptx"}));
}

TEST_F(ProToolsSessionCopy, ExistingSessionFileIsNeverReplaced) {
    ASSERT_TRUE(Files::writeAtomically(parent_ / "Song" / "Song.ptx", "the user's session"));
    const auto copied = ProToolsTemplate::copySession(source_, "Song", parent_);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error(), std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(Files::read(parent_ / "Song" / "Song.ptx"), "the user's session");
    // The folders made on the way stay; nothing half-copied does.
    EXPECT_EQ(namesIn(parent_ / "Song"), (std::vector<std::string>{"Audio Files", "Song.ptx"}));
}

TEST_F(ProToolsSessionCopy, FailedCopyGivesTheSystemErrorAndLeavesTheFolders) {
    const auto copied = ProToolsTemplate::copySession(dir_ / "Missing.ptx", "Song", parent_);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error(), std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(namesIn(parent_ / "Song"), (std::vector<std::string>{"Audio Files"}));

    // A file where the session folder would go.
    ASSERT_TRUE(Files::writeAtomically(parent_ / "Taken", "x"));
    EXPECT_FALSE(ProToolsTemplate::copySession(source_, "Taken", parent_));
}

TEST_F(ProToolsSessionCopy, NameThatIsNotAPlainNameIsRefusedBeforeAnythingIsMade) {
    const char* names[] = {"", "/", "a/b", "..", ".", "../Escaped", "Song\n", "Tab\tName", "Bell\x07", "Del\x7f",
                           "C1\u0085", "Bad\xff"};
    for (const char* name : names) {
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        const auto copied = ProToolsTemplate::copySession(source_, name, parent_);
        ASSERT_FALSE(copied);
        EXPECT_EQ(copied.error(), std::make_error_code(std::errc::invalid_argument));
    }
    EXPECT_FALSE(fs::exists(parent_));
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"Old"}));
    // Dots, spaces and letters of any script are fine.
    EXPECT_TRUE(ProToolsTemplate::copySession(source_, "Song v2...final \u00e9t\u00e9", parent_));
}

}  // namespace
}  // namespace tavrel
