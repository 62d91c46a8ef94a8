#include "QVXCore/DAW/DAWNames.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

using Titles = std::vector<std::string>;

// Every test starts and ends without a names file or a kept table.
class DAWNamesStoreTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        std::error_code ignored;
        fs::remove(DAWNamesStore::file(), ignored);
        DAWNamesStore::resetForTests();
    }
    static void writeNamesFile(const std::string& text) {
        fs::create_directories(DAWNamesStore::file().parent_path());
        std::ofstream(DAWNamesStore::file(), std::ios::binary) << text;
    }
};

TEST(DAWNames, DecodesSectionsAndRejectsWrongTypes) {
    auto names = DAWNames::decode(R"({
        "logic": {"createTrackStack": ["Track", "Create Track Stack"], "confirmed": ["11.1"], "extra": 1},
        "proTools": {"mainOutputs": ["Main Out L/R"]},
        "live": null,
        "unknown": {"x": 1}})");
    ASSERT_TRUE(names);
    ASSERT_TRUE(names->logic);
    EXPECT_EQ(names->logic->createTrackStack, (Titles{"Track", "Create Track Stack"}));
    EXPECT_EQ(names->logic->bounceProject, std::nullopt);
    EXPECT_EQ(names->standing(DAWKind::logic)->confirmed, Titles{"11.1"});
    EXPECT_FALSE(names->live);
    EXPECT_EQ(names->standing(DAWKind::ableton), nullptr);
    ASSERT_TRUE(names->proTools);
    EXPECT_EQ(names->proTools->mainOutputs, Titles{"Main Out L/R"});

    for (const char* bad : {"", "[]", "\"x\"", "{", R"({"logic": []})", R"({"logic": {"bounceProject": "File"}})",
                            R"({"live": {"midiTabs": ["MIDI", 3]}})"})
        EXPECT_EQ(DAWNames::decode(bad), std::nullopt) << bad;
    EXPECT_EQ(DAWNames::decode("{}"), DAWNames{});
}

TEST(DAWNames, FiltersKeepKnownTitlesInOrderWithCapsAndDefaults) {
    const std::string longTitle(81, 'M');
    const Titles fiftyCreates(50, "Create");

    struct Case {
        const char* name;
        std::optional<Titles> stored;
        Titles mainOutputs, midiTabs, buttons;
    } cases[] = {
        {"absent", std::nullopt, {}, {"Tempo & MIDI", "Link, Tempo & MIDI"}, {"Create", "OK"}},
        {"empty list", Titles{}, {}, {"Tempo & MIDI", "Link, Tempo & MIDI"}, {"Create", "OK"}},
        {"unknown, empty and long titles only", Titles{"", longTitle, "Out 1-2", "create", "midi"},
         {}, {"Tempo & MIDI", "Link, Tempo & MIDI"}, {"Create", "OK"}},
        {"stored order kept", Titles{"Line Output L/R", "OK", "MIDI", "Main Out L/R", "Create", "Tempo & MIDI"},
         {"Line Output L/R", "Main Out L/R"}, {"MIDI", "Tempo & MIDI"}, {"OK", "Create"}},
        {"every known title", Titles{"Main Out L/R", "Monitor L/R", "MON L/R", "Line Output L/R",
                                     "Tempo & MIDI", "Link, Tempo & MIDI", "MIDI", "Create", "OK"},
         {"Main Out L/R", "Monitor L/R", "MON L/R", "Line Output L/R"},
         {"Tempo & MIDI", "Link, Tempo & MIDI", "MIDI"}, {"Create", "OK"}},
        {"at most 40", fiftyCreates, {}, {"Tempo & MIDI", "Link, Tempo & MIDI"}, Titles(40, "Create")},
    };
    for (const auto& c : cases) {
        DAWNames names;
        names.logic = DAWNames::Logic{};
        names.logic->stackCreateButtons = c.stored;
        names.live = DAWNames::Live{};
        names.live->midiTabs = c.stored;
        names.proTools = DAWNames::ProTools{};
        names.proTools->mainOutputs = c.stored;
        EXPECT_EQ(names.proToolsMainOutputs(), c.mainOutputs) << c.name;
        EXPECT_EQ(names.liveMIDITabs(), c.midiTabs) << c.name;
        EXPECT_EQ(names.stackCreateButtonTitles(), c.buttons) << c.name;
    }
    // Without sections at all.
    EXPECT_EQ(DAWNames{}.proToolsMainOutputs(), Titles{});
    EXPECT_EQ(DAWNames{}.liveMIDITabs(), (Titles{"Tempo & MIDI", "Link, Tempo & MIDI"}));
    EXPECT_EQ(DAWNames{}.stackCreateButtonTitles(), (Titles{"Create", "OK"}));
}

TEST(DAWNames, KnownCreateTrackStackPaths) {
    const auto& paths = DAWNames::knownCreateTrackStackPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], (Titles{"Track", "Create Track Stack"}));
    EXPECT_EQ(paths[1], (Titles{"Track", "Create Track Stack\xE2\x80\xA6"}));
}

TEST_F(DAWNamesStoreTest, FileLivesInTheProductSupportFolder) {
    EXPECT_EQ(DAWNamesStore::file(), Places::productSupport() / "daw-names.json");
    EXPECT_TRUE(DAWNamesStore::file().string().starts_with(test::testHome().string()));
}

TEST_F(DAWNamesStoreTest, LoadMissingOrCorruptGivesNoSections) {
    EXPECT_EQ(DAWNamesStore::load(), DAWNames{});
    for (const char* corrupt : {"not json", "{\"logic\": {\"confirmed\": \"11\"}}", "[1, 2]"}) {
        writeNamesFile(corrupt);
        DAWNamesStore::resetForTests();
        EXPECT_EQ(DAWNamesStore::load(), DAWNames{}) << corrupt;
    }
}

TEST_F(DAWNamesStoreTest, LoadReadsOnceAndKeepsTheTable) {
    writeNamesFile(R"({"live": {"midiTabs": ["MIDI"]}})");
    EXPECT_EQ(DAWNamesStore::load().liveMIDITabs(), Titles{"MIDI"});
    writeNamesFile(R"({"live": {"midiTabs": ["Tempo & MIDI"]}})");
    EXPECT_EQ(DAWNamesStore::load().liveMIDITabs(), Titles{"MIDI"});  // kept, not read again
    DAWNamesStore::resetForTests();
    EXPECT_EQ(DAWNamesStore::load().liveMIDITabs(), Titles{"Tempo & MIDI"});
}

TEST_F(DAWNamesStoreTest, AcceptReplacesTheTableAndSavesOnlyWhenAsked) {
    writeNamesFile(R"({"logic": {"stackCreateButtons": ["OK"]}})");
    ASSERT_EQ(DAWNamesStore::load().stackCreateButtonTitles(), Titles{"OK"});

    EXPECT_TRUE(DAWNamesStore::accept(R"({"logic": {"stackCreateButtons": ["Create"]}})", false));
    EXPECT_EQ(DAWNamesStore::load().stackCreateButtonTitles(), Titles{"Create"});
    EXPECT_EQ(Files::read(DAWNamesStore::file()), R"({"logic": {"stackCreateButtons": ["OK"]}})");

    const std::string saved = R"({"proTools": {"mainOutputs": ["MON L/R"]}})";
    EXPECT_TRUE(DAWNamesStore::accept(saved, true));
    EXPECT_EQ(DAWNamesStore::load().proToolsMainOutputs(), Titles{"MON L/R"});
    EXPECT_EQ(Files::read(DAWNamesStore::file()), saved);
    DAWNamesStore::resetForTests();
    EXPECT_EQ(DAWNamesStore::load().proToolsMainOutputs(), Titles{"MON L/R"});
}

TEST_F(DAWNamesStoreTest, AcceptRefusesUndecodableAndOversizedBodies) {
    ASSERT_TRUE(DAWNamesStore::accept(R"({"live": {"midiTabs": ["MIDI"]}})", true));
    const std::string before = *Files::read(DAWNamesStore::file());

    std::string padded = R"({"live": {"midiTabs": ["Tempo & MIDI"]}})";
    padded.insert(padded.size() - 1, std::string(DAWNamesStore::maxFeedBytes - padded.size() + 1, ' '));
    ASSERT_EQ(padded.size(), DAWNamesStore::maxFeedBytes + 1);
    for (const std::string& body : {std::string("<html>"), std::string(), std::string(R"({"live": 3})"), padded}) {
        EXPECT_FALSE(DAWNamesStore::accept(body, true));
        EXPECT_EQ(DAWNamesStore::load().liveMIDITabs(), Titles{"MIDI"});
        EXPECT_EQ(Files::read(DAWNamesStore::file()), before);
    }
    padded.erase(padded.size() - 2, 1);  // exactly the limit is fine
    EXPECT_TRUE(DAWNamesStore::accept(padded, false));
    EXPECT_EQ(DAWNamesStore::load().liveMIDITabs(), Titles{"Tempo & MIDI"});
}

TEST_F(DAWNamesStoreTest, AcceptWithAFailedSaveChangesNothing) {
    ASSERT_TRUE(DAWNamesStore::accept(R"({"live": {"midiTabs": ["MIDI"]}})", false));
    // A folder where the file should be makes the write fail.
    fs::create_directories(DAWNamesStore::file());
    EXPECT_FALSE(DAWNamesStore::accept(R"({"live": {"midiTabs": ["Tempo & MIDI"]}})", true));
    EXPECT_EQ(DAWNamesStore::load().liveMIDITabs(), Titles{"MIDI"});
    fs::remove_all(DAWNamesStore::file());
}

TEST_F(DAWNamesStoreTest, VersionNoteSentences) {
    const std::string tail = ". If an export stops, the report says why.";
    ASSERT_TRUE(DAWNamesStore::accept(R"({
        "logic": {"confirmed": ["11.0.1", "10.8", "11.1"]},
        "proTools": {"confirmed": []}})", false));

    struct Case {
        DAWKind daw;
        std::optional<std::string> version;
        std::optional<std::string> note;
    } cases[] = {
        {DAWKind::logic, "11.1", std::nullopt},
        {DAWKind::logic, "10.8", std::nullopt},
        {DAWKind::logic, "10.7.9", "Logic 10.7.9 is older than the versions we've confirmed (confirmed: 11.0.1)" + tail},
        {DAWKind::logic, "9.10", "Logic 9.10 is older than the versions we've confirmed (confirmed: 11.0.1)" + tail},
        {DAWKind::logic, "11.10", "Logic 11.10 is newer than the versions we've confirmed (confirmed: 11.0.1)" + tail},
        {DAWKind::logic, "12", "Logic 12 is newer than the versions we've confirmed (confirmed: 11.0.1)" + tail},
        {DAWKind::logic, "11.0.5",
         "Logic 11.0.5 isn't one of the versions we've confirmed (confirmed: 11.0.1)" + tail},
        {DAWKind::logic, "11.1b2", "Logic 11.1b2 isn't one of the versions we've confirmed (confirmed: 11.0.1)" + tail},
        {DAWKind::logic, std::nullopt,
         "Logic's version couldn't be read, so it isn't one we've confirmed (confirmed: 11.0.1)" + tail},
        {DAWKind::logic, "", "Logic's version couldn't be read, so it isn't one we've confirmed (confirmed: 11.0.1)" + tail},
        // An empty or absent confirmed list: no version is confirmed, no parenthesis.
        {DAWKind::proTools, "2024.10", "Pro Tools 2024.10 isn't one of the versions we've confirmed" + tail},
        {DAWKind::ableton, "12.1.5", "Live 12.1.5 isn't one of the versions we've confirmed" + tail},
        {DAWKind::ableton, std::nullopt, "Live's version couldn't be read, so it isn't one we've confirmed" + tail},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DAWNamesStore::versionNote(c.daw, c.version), c.note) << c.version.value_or("(none)");
}

// A binary property list: {"CFBundleShortVersionString": "12.1.5"}.
std::string binaryInfoList() {
    std::string bytes = "bplist00";
    bytes += "\xD1\x01\x02";                          // dict of one pair: key 1, value 2
    bytes += "\x5F\x10\x1A";                          // ASCII string of 26 bytes
    bytes += "CFBundleShortVersionString";
    bytes += "\x56";                                  // ASCII string of 6 bytes
    bytes += "12.1.5";
    bytes += std::string("\x08\x0B\x28", 3);          // offsets 8, 11, 40
    bytes += std::string(6, '\0');                    // unused, sort version
    bytes += "\x01\x01";                              // offset and reference sizes
    bytes += std::string("\0\0\0\0\0\0\0\x03", 8);    // three objects
    bytes += std::string(8, '\0');                    // the top object is 0
    bytes += std::string("\0\0\0\0\0\0\0\x2F", 8);    // offset table at 47
    return bytes;
}

TEST(DAWNamesStoreAppVersion, ReadsXMLAndBinaryInformationLists) {
    test::TempDir dir;
    auto bundleWith = [&](const std::string& name, const std::string& infoList) {
        const fs::path bundle = dir / name;
        fs::create_directories(bundle / "Contents");
        std::ofstream(bundle / "Contents/Info.plist", std::ios::binary) << infoList;
        return bundle;
    };
    const std::string xmlHead =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>";
    struct Case {
        const char* name;
        std::string infoList;
        std::optional<std::string> version;
    } cases[] = {
        {"xml.app", xmlHead + "<key>CFBundleShortVersionString</key><string>11.1.2</string></dict></plist>", "11.1.2"},
        {"binary.app", binaryInfoList(), "12.1.5"},
        {"number.app", xmlHead + "<key>CFBundleShortVersionString</key><integer>11</integer></dict></plist>",
         std::nullopt},
        {"missing-key.app", xmlHead + "<key>CFBundleVersion</key><string>11</string></dict></plist>", std::nullopt},
        {"not-a-dict.app", xmlHead.substr(0, xmlHead.size() - 6) + "<array><string>1</string></array></plist>",
         std::nullopt},
        {"garbage.app", "bplist00 not really", std::nullopt},
        {"empty.app", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DAWNamesStore::appVersion(bundleWith(c.name, c.infoList)), c.version) << c.name;
    EXPECT_EQ(DAWNamesStore::appVersion(dir / "absent.app"), std::nullopt);
    EXPECT_EQ(DAWNamesStore::appVersion(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tavrel
