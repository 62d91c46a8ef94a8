// The Bounce window's helpers on prepared controls and folders: the menu
// path, the format boxes, the pop-up kinds, inventory lines, renaming files
// Logic named otherwise, and which files belong to the bounce.

#include "AudioTestFiles.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Master/MasterBouncer.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Format = MasterSpec::Format;

void touch(const fs::path& path, std::string_view bytes = "data") {
    std::ofstream(path, std::ios::binary) << bytes;
}

void wav(const fs::path& path, int channels = 2) {
    platform::AudioFormat format;
    format.channels = channels;
    writeAudio(path, format, std::vector<std::vector<float>>(channels, tone(440, -6, 0.5, 48000)));
}

TEST(BounceWindowOptionsTest, TheMenuPathIsTheConfirmedOneOnlyWhenItIsKnown) {
    struct Case {
        const char* stored;  // the Logic section of the names file; none: no file
        std::vector<std::string> path;
    };
    const std::vector<std::string> plain{"File", "Bounce", "Project or Section"};
    const std::vector<Case> cases{
        {nullptr, plain},
        {R"({"logic":{"bounceProject":["File","Bounce","Project or Section…"]}})",
         {"File", "Bounce", "Project or Section\u2026"}},
        {R"({"logic":{"bounceProject":["File","Export","Mix"]}})", plain},
    };
    for (const auto& c : cases) {
        std::error_code error;
        fs::remove(DAWNamesStore::file(), error);
        if (c.stored) {
            fs::create_directories(DAWNamesStore::file().parent_path());
            touch(DAWNamesStore::file(), c.stored);
        }
        DAWNamesStore::resetForTests();
        EXPECT_EQ(MasterBouncer::bounceMenuPath(), c.path) << (c.stored ? c.stored : "none");
    }
    std::error_code error;
    fs::remove(DAWNamesStore::file(), error);
    DAWNamesStore::resetForTests();
}

TEST(BounceWindowOptionsTest, FormatBoxesAreKnownByTitleOrByTheTextBesideThem) {
    EXPECT_EQ(MasterBouncer::formatForLabel(" UNCOMPRESSED "), Format::pcm);
    EXPECT_EQ(MasterBouncer::formatForLabel("MP3 (LAME)"), Format::mp3);
    EXPECT_EQ(MasterBouncer::formatForLabel("M4A: AAC"), Format::aac);
    EXPECT_EQ(MasterBouncer::formatForLabel("Surround"), std::nullopt);

    std::vector<platform::MemoryAXNode::Ptr> nodes;
    std::vector<CollectedControl> controls;
    auto add = [&](std::string role, std::optional<std::string> title, std::optional<std::string> value = {}) {
        nodes.push_back(platform::MemoryAXNode::make(role));
        DialogControl control;
        control.role = std::move(role);
        control.title = std::move(title);
        control.value = std::move(value);
        controls.push_back({nodes.back()->element(), control});
    };
    add("AXCheckBox", "Uncompressed");
    add("AXCheckBox", "MP3");
    add("AXCheckBox", std::nullopt);
    add("AXStaticText", std::nullopt, "M4A: AAC");
    add("AXCheckBox", std::nullopt);  // a second AAC label does not take the place
    add("AXStaticText", std::nullopt, "M4A: AAC");
    const auto boxes = MasterBouncer::formatCheckboxes(controls);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes.at(Format::pcm), nodes[0]->element());
    EXPECT_EQ(boxes.at(Format::mp3), nodes[1]->element());
    EXPECT_EQ(boxes.at(Format::aac), nodes[2]->element());
}

TEST(BounceWindowOptionsTest, PopUpsAreClassifiedByTheirItems) {
    struct Case {
        std::vector<std::string> items;
        std::optional<std::string> key;
    };
    const std::vector<Case> cases{
        {{"Off", "Overload Protection Only", "On"}, "normalize"},
        {{"Offline", "Realtime"}, "mode"},
        {{"AIFF", "Wave", "CAF"}, "fileType"},
        {{"None", "POW-r #1 (Dithering)"}, "dither"},
        {{"Interleaved", "Split"}, "channels"},
        {{"16-bit", "24-bit", "32-bit Float"}, "resolution"},
        {{"16-bit", "32-bit Float"}, std::nullopt},
        {{"44.1 kHz", "48 kHz", "96 kHz"}, "sampleRate"},
        {{"44100", "48000"}, "sampleRate"},
        {{"48 kHz", "96 kHz"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MasterBouncer::classifyPopup(c.items), c.key) << ::testing::PrintToString(c.items);

    DialogControl bare;
    bare.role = "AXPopUpButton";
    bare.value = "Off";
    EXPECT_EQ(bare.inventoryLine(), "AXPopUpButton value=\"Off\"");
}

TEST(BounceWindowOptionsTest, FilesLogicNamedOtherwiseTakeTheTypedName) {
    TempDir dir;
    touch(dir.path() / "notes.txt");
    touch(dir.path() / "Take 3.L.wav");
    touch(dir.path() / "Take 3.R.wav");
    auto split = MasterSpec::standard();
    split.splitChannels = true;
    const auto lines = MasterBouncer::renameToTypedName("Song", dir.path(), {"notes.txt"}, split);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_TRUE(fs::exists(dir.path() / "Song.L.wav"));
    EXPECT_TRUE(fs::exists(dir.path() / "Song.R.wav"));
    EXPECT_EQ(lines[0].find("Logic named the file Take 3."), 0u);
    EXPECT_TRUE(lines[0].ends_with("renamed to Song.L.wav") || lines[0].ends_with("renamed to Song.R.wav"));

    // The typed name is taken: the file stays, and the line says so.
    TempDir taken;
    touch(taken.path() / "Song.wav", "old");
    touch(taken.path() / "Take 3.wav");
    EXPECT_EQ(MasterBouncer::renameToTypedName("Song", taken.path(), {"Song.wav"}, MasterSpec::standard()),
              std::vector<std::string>{"Logic named the file Take 3.wav, not Song; it could not be renamed"});
    EXPECT_TRUE(fs::exists(taken.path() / "Take 3.wav"));
    EXPECT_EQ(bytesOf(taken.path() / "Song.wav"), "old");
}

TEST(BounceWindowOptionsTest, OnlyFilesTheBounceWroteAreCollected) {
    TempDir dir;
    // Left by an earlier bounce, and by a track whose name begins alike.
    wav(dir.path() / "Song.wav");
    wav(dir.path() / "Song Gtr.wav");
    const auto before = MasterBouncer::stampsOf(dir.path());
    wav(dir.path() / "Song 2.wav");
    wav(dir.path() / ".Song.wav");
    touch(dir.path() / "Song.mp3");
    auto pcm = MasterSpec::standard();
    std::vector<fs::path> names;
    for (const auto& file : MasterBouncer::collectFiles("Song", dir.path(), pcm.formats, before))
        names.push_back(file.url.filename());
    EXPECT_EQ(names, std::vector<fs::path>{"Song 2.wav"});

    // Written anew by this bounce: it belongs again.
    wav(dir.path() / "Song.wav", 1);
    names.clear();
    for (const auto& file : MasterBouncer::collectFiles("Song", dir.path(), pcm.formats, before))
        names.push_back(file.url.filename());
    EXPECT_EQ(names, (std::vector<fs::path>{"Song 2.wav", "Song.wav"}));
}

}  // namespace
}  // namespace tavrel::test
