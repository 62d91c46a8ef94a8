#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/PTTrack.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

Json::Value json(std::string_view text) { return *Json::parse(text); }

TEST(PTTrackTest, DecodesAFullEntry) {
    const PTTrack track = PTTrack::decode(json(R"({
        "name": "Kick", "type": "TT_Audio", "format": "TF_Mono", "index": 3, "id": "0001-ab",
        "color": "#ff1f8f3f", "parent_folder_name": "Drums",
        "track_attributes": {"is_muted": "TAState_SetExplicitly", "is_soloed": "TAState_None",
                             "is_hidden": false, "contains_clips": 1, "is_inactive": 0}})"));
    EXPECT_EQ(track.name, "Kick");
    EXPECT_EQ(track.type, "TT_Audio");
    EXPECT_EQ(track.format, "TF_Mono");
    EXPECT_EQ(track.index, 3);
    EXPECT_EQ(track.id, "0001-ab");
    EXPECT_EQ(track.parentFolder, "Drums");
    EXPECT_EQ(track.isMuted, true);
    EXPECT_EQ(track.isSoloed, false);
    EXPECT_EQ(track.isHidden, false);
    EXPECT_EQ(track.containsClips, true);
    EXPECT_EQ(track.isInactive, false);
    EXPECT_EQ(track.isOpen, std::nullopt);
    EXPECT_EQ(track.isSelected, std::nullopt);
    EXPECT_EQ(track.rgb(), 0x1F8F3F);
}

TEST(PTTrackTest, MissingAndMistypedKeysGiveEmptyValues) {
    const PTTrack track = PTTrack::decode(json(R"({"name": 7, "index": "3", "color": 16711680,
                                                  "parent_folder_name": "", "track_attributes": []})"));
    EXPECT_EQ(track, PTTrack{});
    EXPECT_EQ(PTTrack::decode(json("[]")), PTTrack{});
}

struct TextFormCase {
    const char* entry;
    std::string type;
    std::optional<std::string> format;
    std::string id;
};

TEST(PTTrackTest, TextFieldsTakeTheTextFormOfAnyScalar) {
    const TextFormCase cases[] = {
        {R"({"type": "TT_Aux", "format": "TF_Stereo", "id": "x"})", "TT_Aux", "TF_Stereo", "x"},
        {R"({"type": 2, "id": 12345678901})", "2", std::nullopt, "12345678901"},
        {R"({"type": 2.5, "id": true})", "2.5", std::nullopt, "1"},
        {R"({"track_format": "TF_Mono"})", "", "TF_Mono", ""},
        {R"({"format": "TF_Stereo", "track_format": "TF_Mono"})", "", "TF_Stereo", ""},
        {R"({"format": false})", "", "0", ""},
        {R"({"type": null, "id": {"a": 1}})", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const PTTrack track = PTTrack::decode(json(c.entry));
        EXPECT_EQ(track.type, c.type);
        EXPECT_EQ(track.format, c.format);
        EXPECT_EQ(track.id, c.id);
    }
}

TEST(PTTrackTest, FlagReadsBooleansIntegersAndStateWords) {
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"true", true},
        {"false", false},
        {"1", true},
        {"0", false},
        {"-2", true},
        {"1.0", std::nullopt},
        {"null", std::nullopt},
        {"[true]", std::nullopt},
        {R"("TAState_SetExplicitly")", true},
        {R"("SetImplicitly")", true},
        {R"("TAState_setExplicitly")", false},
        {R"("TAState_None")", false},
        {R"("TAState_TRUE")", true},
        {R"("true")", true},
        {R"("Solo_True")", true},
        {R"("Solo_true")", false},
        {R"("TAState_Unset")", false},
        {R"("")", false},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(PTTrack::flag(json(std::string(R"({"k": )") + value + "}"), "k"), expected);
    }
    EXPECT_EQ(PTTrack::flag(json("{}"), "k"), std::nullopt);
}

TEST(PTTrackTest, RgbDropsTheAlphaByteAndNeedsNineCharacters) {
    const std::pair<std::optional<std::string>, std::optional<int>> cases[] = {
        {"#ff1f8f3f", 0x1F8F3F},
        {"#001F8F3F", 0x1F8F3F},
        {"#ffffffff", 0xFFFFFF},
        {"#1f8f3f", std::nullopt},
        {"#ff1f8f3f0", std::nullopt},
        {"ff1f8f3f0", std::nullopt},
        {"#ff1g8f3f", std::nullopt},
        {"#ff+1f8f3", std::nullopt},
        {"#\xc3\xa9" "1f8f3f", std::nullopt},  // eight characters in nine bytes
        {std::nullopt, std::nullopt},
    };
    for (const auto& [color, rgb] : cases) {
        SCOPED_TRACE(color.value_or("(none)"));
        PTTrack track;
        track.color = color;
        EXPECT_EQ(track.rgb(), rgb);
    }
}

TEST(PTTrackTest, KindLeavesOutRulersMastersAndVCAs) {
    const std::pair<const char*, bool> cases[] = {
        {"Master", false},   {"TT_Master", false},  {"TType_Master", false}, {"master", true},
        {"TT_Aux", true},    {"TT_Audio", true},    {"TT_Vca", false},       {"TT_VCA", true},
        {"TT_Tempo", false}, {"Markers", false},    {"TType_Meter", false},  {"TT_KeySignature", false},
        {"TT_ChordSymbols", false}, {"TT_Video", false}, {"TT_Heat", false}, {"TT_CompLane", false},
        {"XX_Master", true}, {"TT_MasterFader", true}, {"", true},
    };
    for (const auto& [type, kind] : cases) {
        SCOPED_TRACE(type);
        PTTrack track;
        track.type = type;
        EXPECT_EQ(track.kind(), kind);
    }
}

TEST(PTTrackTest, FolderIsAnyTypeNamingFolder) {
    PTTrack track;
    track.type = "TT_RoutingFolder";
    EXPECT_TRUE(track.isFolder());
    track.type = "TT_BasicFolder";
    EXPECT_TRUE(track.isFolder());
    track.type = "TT_folder";
    EXPECT_FALSE(track.isFolder());
}

TEST(PTTrackTest, SortIsStableByIndex) {
    std::vector<PTTrack> tracks;
    for (const auto& [index, name] : std::vector<std::pair<int, std::string>>{{5, "a"}, {2, "b"}, {2, "c"}, {9, "d"}}) {
        PTTrack track;
        track.index = index;
        track.name = name;
        tracks.push_back(track);
    }
    ProTools::sortTracks(tracks);
    std::vector<std::string> names;
    for (const auto& t : tracks) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "a", "d"}));
}

}  // namespace
}  // namespace tavrel
