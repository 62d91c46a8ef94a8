// Project tags: stored on the file system and read back, typed text cleaned,
// adding without duplicates, and the suggestions offered.

#include "QVXCore/Projects/ProjectTags.h"

#include "TestSupport/TestSupport.h"

#include "QVXCore/Support/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/xattr.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Tags = std::vector<std::string>;

class ProjectTagsStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bundle / "Alternatives");
        (void)Files::writeAtomically(file, "set");
        if (::setxattr(file.c_str(), "user.tavrel-probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "the temporary file system keeps no user attributes";
    }

    TempDir dir;
    fs::path bundle = dir / "Song.logicx";
    fs::path file = dir / "Set.als";
};

TEST_F(ProjectTagsStorageTest, TagsGoOnTheFileAndComeBack) {
    for (const auto& path : {bundle, file}) {
        EXPECT_THAT(ProjectTags::tags(path), IsEmpty());
        const Tags tags{"stems sent", "Mastering", "d\u00e9mo \u2014 v2"};
        ASSERT_TRUE(ProjectTags::setTags(tags, path).has_value());
        EXPECT_EQ(ProjectTags::tags(path), tags);
        // Kept as file managers keep them.
        std::string stored(64, '\0');
        const auto size = ::getxattr(path.c_str(), "user.xdg.tags", stored.data(), stored.size());
        ASSERT_GT(size, 0);
        stored.resize(static_cast<std::size_t>(size));
        EXPECT_EQ(stored, "stems sent,Mastering,d\u00e9mo \u2014 v2");

        // A new list replaces the old; an empty one removes them.
        ASSERT_TRUE(ProjectTags::setTags({"final"}, path).has_value());
        EXPECT_THAT(ProjectTags::tags(path), ElementsAre("final"));
        ASSERT_TRUE(ProjectTags::setTags({}, path).has_value());
        EXPECT_THAT(ProjectTags::tags(path), IsEmpty());
        EXPECT_LT(::getxattr(path.c_str(), "user.xdg.tags", nullptr, 0), 0);
        EXPECT_TRUE(ProjectTags::setTags({}, path).has_value());
    }
}

TEST_F(ProjectTagsStorageTest, TagsWrittenElsewhereAreTakenAsTheyAre) {
    const std::string stored = " Demo ,,mixing session,";
    ASSERT_EQ(::setxattr(file.c_str(), "user.xdg.tags", stored.data(), stored.size(), 0), 0);
    EXPECT_THAT(ProjectTags::tags(file), ElementsAre(" Demo ", "mixing session"));
    EXPECT_THAT(ProjectTags::tags(dir / "missing.logicx"), IsEmpty());
}

TEST_F(ProjectTagsStorageTest, TagsThatCouldNotComeBackAsThemselvesAreRefused) {
    ASSERT_TRUE(ProjectTags::setTags({"demo"}, file).has_value());
    for (const Tags& tags : {Tags{"mix, master"}, Tags{"demo", ""}}) {
        const auto written = ProjectTags::setTags(tags, file);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), std::errc::invalid_argument);
        EXPECT_THAT(ProjectTags::tags(file), ElementsAre("demo"));
    }
    const auto missing = ProjectTags::setTags({"demo"}, dir / "missing.logicx");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

// What the editor accepts, the store can hold: a comma (the separator) is
// refused while typing, with a sentence, instead of failing every save.
TEST_F(ProjectTagsStorageTest, EveryTagTheEditorAcceptsCanBeStored) {
    Tags tags;
    for (const char* typed : {"mix, master", "a,b", ",", "stems sent", "d\u00e9mo \u2014 v2", "v1\uff0cv2"}) {
        const bool hasComma = std::string_view(typed).find(',') != std::string_view::npos;
        EXPECT_EQ(ProjectTags::problem(typed),
                  hasComma ? std::optional<std::string>("A tag can\u2019t contain a comma.") : std::nullopt)
            << typed;
        tags = ProjectTags::adding(typed, tags);
        ASSERT_TRUE(ProjectTags::setTags(tags, file).has_value()) << typed;
        EXPECT_EQ(ProjectTags::tags(file), tags) << typed;
    }
    EXPECT_EQ(tags, (Tags{"stems sent", "d\u00e9mo \u2014 v2", "v1\uff0cv2"}));
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(ProjectTagsTest, TypedTextIsCleaned) {
    const struct {
        std::string typed;
        std::optional<std::string> tag;
    } cases[] = {
        {"  stems\t sent \n", "stems sent"},
        {"mixing\n\nsession", "mixing session"},
        {"\u00a0demo\u3000final\u2028", "demo final"},
        {" \t\n", std::nullopt},
        {"", std::nullopt},
        {std::string(50, 'a'), std::string(40, 'a')},
        // Forty characters, not forty bytes.
        {repeated("\u00e9", 41), repeated("\u00e9", 40)},
        {"mix, master", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectTags::clean(c.typed), c.tag) << c.typed;
}

TEST(ProjectTagsTest, AddingKeepsOneTagOfEachSpelling) {
    const Tags tags{"demo", "Final"};
    EXPECT_EQ(ProjectTags::adding(" stems  sent ", tags), (Tags{"demo", "Final", "stems sent"}));
    EXPECT_EQ(ProjectTags::adding("Demo", tags), tags);
    EXPECT_EQ(ProjectTags::adding("FINAL", tags), tags);
    EXPECT_EQ(ProjectTags::adding(" \n", tags), tags);
}

TEST(ProjectTagsTest, Suggestions) {
    const struct {
        const char* what;
        std::vector<Tags> all;
        Tags current;
        std::size_t limit;
        Tags expected;
    } cases[] = {
        {"only the defaults, without the project's own",
         {{"demo"}},
         {"demo"},
         6,
         {"mixing session", "mastering", "final", "stems sent"}},
        {"most used first, ties in text order, then the defaults",
         {{"vocals", "beta"}, {"vocals", "alpha"}, {"vocals", "beta", "alpha"}},
         {},
         6,
         {"vocals", "alpha", "beta", "mixing session", "mastering", "demo"}},
        {"two spellings are two tags; only the first is offered, and the default goes",
         {{"Final"}, {"final"}, {"Final"}},
         {},
         10,
         {"Final", "mixing session", "mastering", "demo", "stems sent"}},
        {"the project's tags are matched ignoring case",
         {{"Mastering"}},
         {"MASTERING"},
         3,
         {"mixing session", "demo", "final"}},
        {"a limit of none", {{"demo"}}, {}, 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectTags::suggestions(c.all, c.current, c.limit), c.expected) << c.what;
    EXPECT_EQ(ProjectTags::defaults(), (Tags{"mixing session", "mastering", "demo", "final", "stems sent"}));
}

}  // namespace
}  // namespace tavrel::test
