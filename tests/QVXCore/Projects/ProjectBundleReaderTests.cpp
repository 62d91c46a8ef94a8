// Reading a Logic project bundle from disk: the bundle-level errors, the
// warnings for unreadable lists, value kinds, redaction, the JSON form, and
// the real bundles of the shared corpus.

#include "QVXCore/Projects/ProjectBundleReader.h"

#include "ProjectBundleFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

const Redactor keepingNames("salt", true);
const Redactor redactingNames("salt", false);

const std::vector<PlistEntry> fullMetadata{
    {"NumberOfTracks", plInteger(14)},
    {"BeatsPerMinute", plReal("92.5")},
    {"SampleRate", plInteger(48000)},
    {"SongKey", plString("D")},
    {"SongGenderKey", plString("minor")},
    {"SongSignatureNumerator", plInteger(6)},
    {"SongSignatureDenominator", plInteger(8)},
    {"HasARAPlugins", plBool(true)},
    {"AudioFiles", plStrings({"Audio Files/Kick#01.wav", "Audio Files/Pad"})},
};

TEST(ProjectBundleReaderTest, FoldersThatAreNoLogicProjectAreErrorsWithTheirPlainPath) {
    TempDir dir;
    const auto file = dir / "Song.logicx";
    (void)Files::writeAtomically(file, "not a bundle");
    const auto empty = dir / "Empty.logicx";
    fs::create_directories(empty);
    const auto resourcesOnly = dir / "Resources.logicx";
    fs::create_directories(resourcesOnly / "Resources");
    const auto hiddenOnly = dir / "Hidden.logicx";
    fs::create_directories(hiddenOnly / "Alternatives" / ".DS_Store");

    const struct {
        fs::path bundle;
        std::string description;
    } cases[] = {
        {file, "Not a directory (a .logicx is a bundle): " + file.string()},
        {dir / "Missing.logicx", "Not a directory (a .logicx is a bundle): " + (dir / "Missing.logicx").string()},
        {empty, "Missing Alternatives/ and Resources/ \u2014 not a Logic project: " + empty.string()},
        {resourcesOnly, "No project alternatives found in: " + resourcesOnly.string()},
        {hiddenOnly, "No project alternatives found in: " + hiddenOnly.string()},
    };
    for (const auto& c : cases) {
        const auto result = ProjectBundleReader::read(c.bundle, keepingNames);
        ASSERT_FALSE(result.has_value()) << c.bundle;
        EXPECT_EQ(result.error().description(), c.description);
        EXPECT_EQ(result.error().path, c.bundle.string());
    }
}

TEST(ProjectBundleReaderTest, ReadsEveryFieldOfACompleteBundle) {
    TempDir dir;
    const auto bundle = makeBundle(dir / "Night Drive.logicx", fullMetadata);
    const auto info = ProjectBundleReader::read(bundle, keepingNames);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->projectName, keepingNames.redactProject("Night Drive"));
    EXPECT_THAT(*info->projectName, MatchesRegex("<PROJECT:[0-9a-f]{8}>"));
    EXPECT_EQ(info->bundlePath, keepingNames.redactPath(bundle.string()));
    EXPECT_THAT(info->bundlePath, ::testing::EndsWith(".logicx>"));
    EXPECT_EQ(info->lastSavedFrom, "Logic Pro 11.1");
    EXPECT_EQ(info->bundleVersion, 2);
    EXPECT_EQ(info->hasProjectFolder, false);
    EXPECT_EQ(info->alternative, "000");
    EXPECT_EQ(info->alternativeCount, 1);
    EXPECT_EQ(info->numberOfTracks, 14);
    EXPECT_EQ(info->beatsPerMinute, 92.5);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_EQ(info->songKey, "D");
    EXPECT_EQ(info->songGender, "minor");
    EXPECT_EQ(info->signatureNumerator, 6);
    EXPECT_EQ(info->signatureDenominator, 8);
    EXPECT_EQ(info->hasARAPlugins, true);
    EXPECT_THAT(info->audioFiles, ElementsAre("Audio Files/Kick#01.wav", "Audio Files/Pad"));
    EXPECT_EQ(info->audioFileCount, 2);
    EXPECT_TRUE(info->warnings.empty());
}

TEST(ProjectBundleReaderTest, TheFirstOfSeveralAlternativesIsReadAndSaysSo) {
    TempDir dir;
    const auto bundle = makeBundle(dir / "Song.logicx", {{"NumberOfTracks", plInteger(3)}});
    fs::create_directories(bundle / "Alternatives" / "001");
    fs::rename(bundle / "Alternatives" / "000", bundle / "Alternatives" / "tmp");
    fs::rename(bundle / "Alternatives" / "001", bundle / "Alternatives" / "000");
    fs::rename(bundle / "Alternatives" / "tmp", bundle / "Alternatives" / "001");
    // 001 now holds the metadata; 000 (empty) sorts first and is the one read.
    fs::create_directories(bundle / "Alternatives" / ".hidden");
    const auto info = ProjectBundleReader::read(bundle, keepingNames);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->alternative, "000");
    EXPECT_EQ(info->alternativeCount, 2);
    EXPECT_THAT(info->warnings,
                ElementsAre("Project has 2 alternatives; read '000'. The alternative Logic currently has open may "
                            "differ.",
                            "MetaData.plist missing or unreadable in Alternatives/000",
                            "NumberOfTracks unavailable \u2014 scan completeness cannot be verified for this project."));
}

TEST(ProjectBundleReaderTest, UnreadableListsBecomeWarningsAndEmptyFields) {
    TempDir dir;
    {
        const auto bundle = makeBundle(dir / "NoInfo.logicx", fullMetadata, {});
        const auto info = ProjectBundleReader::read(bundle, keepingNames);
        ASSERT_TRUE(info.has_value());
        EXPECT_THAT(info->warnings, ElementsAre("ProjectInformation.plist missing or unreadable"));
        EXPECT_FALSE(info->lastSavedFrom || info->bundleVersion || info->hasProjectFolder);
        EXPECT_EQ(info->numberOfTracks, 14);
    }
    {
        const auto bundle = makeBundle(dir / "NoMeta.logicx", {});
        const auto info = ProjectBundleReader::read(bundle, keepingNames);
        ASSERT_TRUE(info.has_value());
        EXPECT_THAT(info->warnings,
                    ElementsAre("MetaData.plist missing or unreadable in Alternatives/000",
                                "NumberOfTracks unavailable \u2014 scan completeness cannot be verified for this "
                                "project."));
        EXPECT_TRUE(info->audioFiles.empty());
        EXPECT_EQ(info->audioFileCount, 0);
    }
    {
        // Garbage, and a list whose top is an array, read as unreadable.
        const auto bundle = makeBundle(dir / "Broken.logicx", {{"NumberOfTracks", plInteger(1)}});
        (void)Files::writeAtomically(bundle / "Resources" / "ProjectInformation.plist", "<plist><dict><key>");
        (void)Files::writeAtomically(bundle / "Alternatives" / "000" / "MetaData.plist",
                                     "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
        const auto info = ProjectBundleReader::read(bundle, keepingNames);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->warnings.size(), 3u);
        EXPECT_FALSE(info->numberOfTracks);
    }
}

TEST(ProjectBundleReaderTest, ValuesOfAnotherKindLeaveTheirFieldEmpty) {
    TempDir dir;
    const auto bundle = makeBundle(dir / "Kinds.logicx",
                                   {{"NumberOfTracks", plString("12")},
                                    {"BeatsPerMinute", plInteger(120)},
                                    {"SampleRate", plString("44100")},
                                    {"SongKey", plInteger(2)},
                                    {"HasARAPlugins", plInteger(1)},
                                    {"AudioFiles", plString("Kick.wav")}},
                                   {{"BundleVersion", plReal("1.0")}, {"HasProjectFolder", plString("yes")}});
    const auto info = ProjectBundleReader::read(bundle, keepingNames);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->beatsPerMinute, 120.0);
    // Logic writes the bundle version as a real; a whole one counts.
    EXPECT_EQ(info->bundleVersion, 1);
    EXPECT_FALSE(info->numberOfTracks || info->sampleRate || info->songKey || info->hasARAPlugins ||
                 info->hasProjectFolder);
    EXPECT_TRUE(info->audioFiles.empty());
    EXPECT_THAT(info->warnings, ElementsAre("NumberOfTracks unavailable \u2014 scan completeness cannot be verified "
                                            "for this project."));
}

TEST(ProjectBundleReaderTest, AudioFileNamesAreTokensUnlessKept) {
    const std::vector<std::string> entries{"Audio Files/Kick#01.wav", "Audio Files/Pad"};
    EXPECT_EQ(ProjectBundleReader::redactedAudioFiles(entries, keepingNames), entries);
    const auto redacted = ProjectBundleReader::redactedAudioFiles(entries, redactingNames);
    ASSERT_EQ(redacted.size(), 2u);
    EXPECT_THAT(redacted[0], MatchesRegex("<FILE:[0-9a-f]{8}\\.wav>"));
    EXPECT_THAT(redacted[1], MatchesRegex("<FILE:[0-9a-f]{8}>"));
}

TEST(ProjectBundleReaderTest, JsonLeavesOutEmptyOptionalsAndReadsBack) {
    TempDir dir;
    const auto bundle = makeBundle(dir / "Song.logicx", {{"NumberOfTracks", plInteger(4)}});
    const auto info = ProjectBundleReader::read(bundle, redactingNames);
    ASSERT_TRUE(info.has_value());
    const auto json = info->toJson();
    EXPECT_FALSE(json.contains("beatsPerMinute"));
    for (const char* key : {"audioFiles", "audioFileCount", "warnings", "bundlePath", "alternativeCount"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(ProjectBundleInfo::fromJson(json), *info);

    auto missing = json;
    missing.erase("audioFileCount");
    EXPECT_FALSE(ProjectBundleInfo::fromJson(missing));
    auto wrongKind = json;
    wrongKind["numberOfTracks"] = "four";
    EXPECT_FALSE(ProjectBundleInfo::fromJson(wrongKind));
}

TEST(ProjectBundleReaderTest, XmlAndBinaryListsReadAlike) {
    TempDir dir;
    const std::vector<PlistEntry> information{{"LastSavedFrom", plString("Logic Pro 11.1")},
                                              {"BundleVersion", plInteger(2)},
                                              {"HasProjectFolder", plBool(true)}};
    ProjectBundleInfo expected;
    expected.lastSavedFrom = "Logic Pro 11.1";
    expected.bundleVersion = 2;
    expected.hasProjectFolder = true;
    expected.alternative = "000";
    expected.alternativeCount = 1;
    expected.numberOfTracks = 14;
    expected.beatsPerMinute = 92.5;
    expected.sampleRate = 48000;
    expected.songKey = "D";
    expected.songGender = "minor";
    expected.signatureNumerator = 6;
    expected.signatureDenominator = 8;
    expected.hasARAPlugins = true;
    expected.audioFiles = ProjectBundleReader::redactedAudioFiles({"Audio Files/Kick#01.wav", "Audio Files/Pad"},
                                                                  redactingNames);
    expected.audioFileCount = 2;

    const struct {
        PlistFormat information, metadata;
    } cases[] = {{PlistFormat::xml, PlistFormat::xml},
                 {PlistFormat::binary, PlistFormat::binary},
                 {PlistFormat::binary, PlistFormat::xml},
                 {PlistFormat::xml, PlistFormat::binary}};
    int n = 0;
    for (const auto& c : cases) {
        const auto bundle = dir / ("Song " + std::to_string(++n) + ".logicx");
        makeBundle(bundle, {}, {});
        writePlist(bundle / "Resources" / "ProjectInformation.plist", information, c.information);
        writePlist(bundle / "Alternatives" / "000" / "MetaData.plist", fullMetadata, c.metadata);
        auto want = expected;
        want.projectName = redactingNames.redactProject(bundle.stem().string());
        want.bundlePath = redactingNames.redactPath(bundle.string());
        EXPECT_EQ(ProjectBundleReader::read(bundle, redactingNames), want) << n;
    }

    // A binary list whose top is no dictionary is unreadable; a binary
    // whole number stands for a tempo, a text never for a rate.
    const auto odd = makeBundle(dir / "Odd.logicx", {}, {});
    plist_t array = plist_new_array();
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(array, &bytes, &length);
    (void)Files::writeAtomically(odd / "Resources" / "ProjectInformation.plist", std::string(bytes, length));
    std::free(bytes);
    plist_free(array);
    writePlist(odd / "Alternatives" / "000" / "MetaData.plist",
               {{"NumberOfTracks", plInteger(3)}, {"BeatsPerMinute", plInteger(120)}, {"SampleRate", plString("44100")}},
               PlistFormat::binary);
    const auto info = ProjectBundleReader::read(odd, redactingNames);
    ASSERT_TRUE(info.has_value());
    EXPECT_THAT(info->warnings, ElementsAre("ProjectInformation.plist missing or unreadable"));
    EXPECT_EQ(info->beatsPerMinute, 120.0);
    EXPECT_FALSE(info->sampleRate);
    EXPECT_EQ(info->numberOfTracks, 3);
}

TEST(ProjectBundleReaderTest, ReadsTheRealBundlesOfTheCorpus) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const struct {
        const char* bundle;
        int64_t tracks;
        double tempo;
        const char* key;
        int64_t audioFiles;
        int64_t bundleVersion;
    } cases[] = {
        {"logic/GlitterBalloons.logicx", 31, 120, "C", 32, 1},
        {"logic/flying-nothing.logicx", 9, 75, "C", 1, 1},
        {"logic/\u5927\u98ce\u5439.logicx", 1, 88, "D", 1, 2},
        {"logic/test-music.band", 3, 96, "C", 0, 2},
    };
    int read = 0;
    for (const auto& c : cases) {
        const auto path = corpus / c.bundle;
        if (!fs::exists(path)) continue;
        ++read;
        const auto info = ProjectBundleReader::read(path, redactingNames);
        ASSERT_TRUE(info.has_value()) << c.bundle << ": " << info.error().description();
        EXPECT_EQ(info->numberOfTracks, c.tracks) << c.bundle;
        EXPECT_EQ(info->beatsPerMinute, c.tempo) << c.bundle;
        EXPECT_EQ(info->sampleRate, 44100) << c.bundle;
        EXPECT_EQ(info->songKey, c.key) << c.bundle;
        EXPECT_EQ(info->songGender, "major") << c.bundle;
        EXPECT_EQ(info->signatureNumerator, 4) << c.bundle;
        EXPECT_EQ(info->signatureDenominator, 4) << c.bundle;
        EXPECT_EQ(info->alternative, "000") << c.bundle;
        EXPECT_TRUE(info->lastSavedFrom.has_value()) << c.bundle;
        EXPECT_EQ(info->bundleVersion, c.bundleVersion) << c.bundle;
        EXPECT_THAT(info->warnings, ::testing::IsEmpty()) << c.bundle;
        // Nothing of the user's names leaves the reader.
        EXPECT_THAT(info->projectName.value_or(""), MatchesRegex("<PROJECT:[0-9a-f]{8}>")) << c.bundle;
        EXPECT_EQ(info->audioFileCount, c.audioFiles) << c.bundle;
        ASSERT_EQ(info->audioFiles.size(), static_cast<std::size_t>(c.audioFiles)) << c.bundle;
        for (const auto& file : info->audioFiles) EXPECT_THAT(file, MatchesRegex("<FILE:[0-9a-f]{8}\\.aif>"));
    }
    EXPECT_GT(read, 0) << "no known bundle in " << corpus;
}

}  // namespace
}  // namespace tavrel::test
