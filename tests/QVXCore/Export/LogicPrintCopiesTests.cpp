// Printed files copied out of a project: one a track, the missing and the
// silent ones named.
#include "QVXCore/Export/LogicExportEnvironment.h"

#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

BounceStep printed(std::string track, std::vector<std::string> files) {
    BounceStep step(std::move(track));
    step.bounced = step.nowAudio = true;
    step.newFiles = std::move(files);
    return step;
}

class LogicPrintCopies : public testing::Test {
protected:
    LogicPrintCopies() { fs::create_directories(project / "Media/Audio Files"); }
    void write(const std::string& name, double amplitude) {
        test::writeAudio(project / "Media/Audio Files" / name, test::audioFormat(), 4800,
                         test::sine(amplitude, 220, 48000));
    }
    test::TempDir dir;
    fs::path project = dir / "Song.logicx";
    fs::path out = dir / "bounces";
};

TEST_F(LogicPrintCopies, everyPrintedTrackCopiedWithSound) {
    write("Pad_bip.wav", 0.5);
    write("Keys_bip.wav", 0.5);
    const auto report = LogicExportEnvironment::copyPrintedOut(
        {"Pad", "Keys"},
        {printed("Pad", {"Media/Audio Files/Pad_bip.wav"}), printed("Keys", {"Media/Audio Files/Keys_bip.wav"})},
        project, out);
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.summary, "Printed 2 track(s) in place and copied each file out. They start where each track "
                              "starts, so they line up inside Logic.");
    EXPECT_TRUE(fs::exists(out / "Pad.wav"));
    EXPECT_TRUE(fs::exists(out / "Keys.wav"));
}

TEST_F(LogicPrintCopies, aMissingAndASilentFileAreNamed) {
    write("Keys_bip.wav", 0);
    const auto report = LogicExportEnvironment::copyPrintedOut(
        {"Pad", "Keys"}, {printed("Pad", {"Media/Audio Files/notes.txt"}), printed("Keys", {"Media/Audio Files/Keys_bip.wav"})},
        project, out);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "Printed in place, but 2 file(s) did not copy out cleanly.");
    EXPECT_EQ(report.details, (std::vector<std::string>{"Pad: no printed file found", "Keys.wav: silent"}));
    EXPECT_EQ(report.folder, out);
}

TEST_F(LogicPrintCopies, regionFilesAreCopiedFromWhereLogicWroteThem) {
    write("Pad bounce.wav", 0.5);
    write("Keys bounce.wav", 0.5);
    EXPECT_EQ(LogicExportEnvironment::copyWrittenOut({"Media/Audio Files/Pad bounce.wav",
                                                      "Media/Audio Files/Keys bounce.wav",
                                                      "Media/Audio Files/Gone bounce.wav"},
                                                     project, out),
              2u);
    EXPECT_TRUE(fs::exists(out / "Pad bounce.wav"));
}

}  // namespace
}  // namespace tavrel
