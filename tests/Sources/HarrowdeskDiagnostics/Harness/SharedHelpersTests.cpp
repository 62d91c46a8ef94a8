#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Harness/SharedHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrel::app::Harness {
namespace {

TEST(SharedHelpers, StableNameHashSplitsByItsLowestBit) {
    EXPECT_EQ(stableNameHash(""), 0x14650fb0739d0383ULL);  // odd: hold-out
    EXPECT_EQ(stableNameHash("a"), 0x44bd8ad473cd9906ULL);  // even: development
    EXPECT_NE(stableNameHash("ab"), stableNameHash("ba"));
}

TEST(SharedHelpers, PercentTexts) {
    struct Case {
        std::int64_t count, total;
        const char* text;
    };
    for (const auto& c : {Case{1, 3, "33%"}, Case{2, 3, "67%"}, Case{0, 0, "nan%"}, Case{3, 0, "inf%"},
                          Case{3, 3, "100%"}})
        EXPECT_EQ(percentText(c.count, c.total), c.text) << c.count << "/" << c.total;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(shareBelowText(1.0, {}), "nan%");
    EXPECT_EQ(shareBelowText(1.0, {0.5, 1.0, nan, 2.0}), "25%");  // equal and NaN are not below
}

TEST(SharedHelpers, FileLabelsNameOnlyFilesUnderTheFolderText) {
    EXPECT_EQ(fileLabel(QUrl::fromLocalFile("/a/bc/x.wav"), 7, "/a/b"), "x.wav");  // a text prefix
    EXPECT_EQ(fileLabel(QUrl::fromLocalFile("/a/b/y.wav"), 7, "/a/b"), "y.wav");
    EXPECT_EQ(fileLabel(QUrl::fromLocalFile("/c/y.wav"), 7, "/a/b"), "file 7");
}

TEST(SharedHelpers, JSONObjectsOnly) {
    EXPECT_EQ(jsonObject(std::string(R"({"a":1})")), Json::Value({{"a", 1}}));
    for (const std::optional<std::string>& bytes :
         {std::optional<std::string>(), std::optional<std::string>("[1]"), std::optional<std::string>("null"),
          std::optional<std::string>("{")})
        EXPECT_EQ(jsonObject(bytes), std::nullopt);
}

TEST(SharedHelpers, StoredLocationsBecomeFileURLs) {
    const QString path = "/Users/me/Song.logicx";
    EXPECT_EQ(fileURLFromStoredLocation(QUrl(path), path), QUrl::fromLocalFile(path));
    EXPECT_EQ(fileURLFromStoredLocation(QUrl::fromLocalFile(path), "file:///Users/me/Song.logicx"),
              QUrl::fromLocalFile(path));
    EXPECT_EQ(fileURLFromStoredLocation(std::nullopt, path), std::nullopt);
}

TEST(SharedHelpers, KeyCommandLabelsKeepTheMenuGlyphs) {
    AppAction erase;
    erase.id = "erase";
    erase.key = ActionKey::deleteKey();
    erase.modifiers = command | shift;
    AppAction plain;
    plain.id = "plain";
    plain.key = ActionKey::of('k');
    plain.modifiers = 0;
    AppAction none;
    none.id = "none";
    EXPECT_EQ(keyCommandLabels(std::vector<AppAction>{erase, none, plain}),
              (std::vector<std::string>{"⇧⌘⌫", "K"}));
}

TEST(SharedHelpers, TheTracksHeaderIsMatchedExactly) {
    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    auto app = ax->addApplication(7);
    struct Case {
        const char* role;
        std::optional<const char*> description;
        bool header;
    };
    for (const auto& c : {Case{"AXGroup", "Tracks header", true}, Case{"AXGroup", "Tracks Header", false},
                          Case{"AXList", "Tracks header", false}, Case{"AXGroup", std::nullopt, false}}) {
        auto node = app->addChild(platform::MemoryAXNode::make(c.role));
        if (c.description) node->set("AXDescription", *c.description);
        EXPECT_EQ(tracksHeaderPredicate(node->element()), c.header) << c.role << " " << c.description.value_or("-");
    }
    auto numeric = app->addChild(platform::MemoryAXNode::make("AXGroup"));
    numeric->set("AXDescription", 1.0);
    EXPECT_FALSE(tracksHeaderPredicate(numeric->element()));
}

}  // namespace
}  // namespace tavrel::app::Harness
