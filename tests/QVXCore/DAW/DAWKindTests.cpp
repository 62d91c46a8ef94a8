#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/DAW/DAWScope.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(DAWKind, CasesRawValuesAndWordsInDeclaredOrder) {
    ASSERT_EQ(allDAWKinds.size(), 3u);
    const char* raw[] = {"logic", "ableton", "proTools"};
    const char* bundles[] = {"com.apple.logic10", "com.ableton.live", "com.avid.ProTools"};
    const char* words[] = {"Logic", "Live", "Pro Tools"};
    for (std::size_t i = 0; i < allDAWKinds.size(); ++i) {
        EXPECT_EQ(rawValue(allDAWKinds[i]), raw[i]);
        EXPECT_EQ(dawKindFromRawValue(raw[i]), allDAWKinds[i]);
        EXPECT_EQ(bundleIdentifier(allDAWKinds[i]), bundles[i]);
        EXPECT_EQ(displayWord(allDAWKinds[i]), words[i]);
    }
    EXPECT_EQ(dawKindFromRawValue("Logic"), std::nullopt);
    EXPECT_EQ(dawKindFromRawValue("live"), std::nullopt);
}

TEST(DAWKind, JSONIsTheRawValueAndRejectsOtherValues) {
    EXPECT_EQ(Json::Value(DAWKind::proTools).dump(), "\"proTools\"");
    EXPECT_EQ(Json::Value("ableton").get<DAWKind>(), DAWKind::ableton);
    EXPECT_THROW(Json::Value("pro tools").get<DAWKind>(), nlohmann::json::exception);
    EXPECT_THROW(Json::Value(1).get<DAWKind>(), nlohmann::json::exception);
    // The member reader treats a bad value as absent.
    EXPECT_EQ(Json::get<DAWKind>(Json::Value{{"daw", "cubase"}}, "daw"), std::nullopt);
}

TEST(DAWKind, FromFileByLowerCasedExtension) {
    struct Case {
        const char* path;
        std::optional<DAWKind> kind;
    } cases[] = {
        {"/Users/me/Music/Song.logicx", DAWKind::logic},
        {"/Users/me/Music/Song.LOGICX/", DAWKind::logic},  // bundle folder with its slash
        {"Song.als", DAWKind::ableton},
        {"/p/Song Project/Song.Als", DAWKind::ableton},
        {"/p/Session.ptx", DAWKind::proTools},
        {"/p/Session.PTX", DAWKind::proTools},
        {"/p/Session.ptf", std::nullopt},
        {"/p/Song.als.bak", std::nullopt},
        {"/p/logicx", std::nullopt},
        {"/p/Song.", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dawKindFromFile(c.path), c.kind) << c.path;
}

TEST(DAWKind, FromBundleIDLiveByPrefixOthersExactly) {
    struct Case {
        const char* id;
        std::optional<DAWKind> kind;
    } cases[] = {
        {"com.apple.logic10", DAWKind::logic},
        {"com.apple.logic10.helper", std::nullopt},
        {"com.apple.logic", std::nullopt},
        {"com.ableton.live", DAWKind::ableton},
        {"com.ableton.live.suite", DAWKind::ableton},
        {"com.ableton.liveupdater", DAWKind::ableton},
        {"com.avid.ProTools", DAWKind::proTools},
        {"com.avid.protools", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dawKindFromBundleID(c.id), c.kind) << c.id;
}

TEST(DAWScope, OnlyDAWAppNameAndContains) {
    struct Case {
        std::vector<DAWKind> daws;
        std::optional<DAWKind> only;
        const char* appName;
    } cases[] = {
        {{DAWKind::logic}, DAWKind::logic, "Logic Pro"},
        {{DAWKind::ableton}, DAWKind::ableton, "Ableton Live"},
        {{DAWKind::proTools}, DAWKind::proTools, "Pro Tools"},
        {{}, std::nullopt, "Logic, Live or Pro Tools"},
        {{DAWKind::logic, DAWKind::proTools}, std::nullopt, "Logic, Live or Pro Tools"},
        {{DAWKind::logic, DAWKind::ableton, DAWKind::proTools}, std::nullopt, "Logic, Live or Pro Tools"},
    };
    for (const auto& c : cases) {
        const DAWScope scope{c.daws};
        EXPECT_EQ(scope.onlyDAW(), c.only);
        EXPECT_EQ(scope.appName(), c.appName);
        for (DAWKind kind : allDAWKinds)
            EXPECT_EQ(scope.contains(kind), std::find(c.daws.begin(), c.daws.end(), kind) != c.daws.end());
    }
}

TEST(DAWScope, RelevantFoldersDropMusicLogicOnlyWithoutLogic) {
    const std::vector<std::filesystem::path> folders{
        "/Users/me/Music/Logic", "/Users/me/Music/Logic/", "/Users/me/Music/Ableton", "/Users/me/Logic",
        "/Users/me/Music/Logic Projects", "/Users/me/music/Logic", "/Users/me/Music/Logic/Sub",
        "/Users/me/Music/./Logic",  // taken as given: the parent reads "."
    };
    EXPECT_EQ((DAWScope{{DAWKind::logic, DAWKind::ableton}}.relevantFolders(folders)), folders);
    const std::vector<std::filesystem::path> kept{
        "/Users/me/Music/Ableton", "/Users/me/Logic", "/Users/me/Music/Logic Projects",
        "/Users/me/music/Logic", "/Users/me/Music/Logic/Sub", "/Users/me/Music/./Logic",
    };
    EXPECT_EQ(DAWScope{{DAWKind::proTools}}.relevantFolders(folders), kept);
    EXPECT_EQ(DAWScope{}.relevantFolders(folders), kept);
}

}  // namespace
}  // namespace tavrel
