// The audio selected in Live or Pro Tools, and its selected part as a file.

#include "QVXCore/Audio/SelectedAudio.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/SimulatedProTools/Server/PTSLTestServer.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Live/ScriptHost.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Problem = SelectedAudio::Problem;

std::expected<SelectedAudio, Problem> fromClip(std::string_view json) {
    return SelectedAudio::fromLiveClip(Json::parse(json));
}

TEST(SelectedAudioTest, LiveClipsBecomeSelections) {
    struct Case {
        std::string clip;
        double start;
        double end;
        std::optional<double> bpm;
    };
    const Case cases[] = {
        // A 10-second file: 3 s is within it, so seconds; 88200 is not, so samples.
        {R"({"is_audio":true,"file_path":"/a/Vox.wav","start":1.5,"end":3,"sample_rate":44100,"sample_length":441000})",
         1.5, 3, std::nullopt},
        {R"({"is_audio":true,"file_path":"/a/Vox.wav","start":44100,"end":88200,"sample_rate":44100,"sample_length":441000,"tempo":98})",
         1, 2, 98},
        // Warped: the beats over the seconds, whatever the song's tempo says.
        {R"({"is_audio":true,"file_path":"/a/Vox.wav","start":2,"end":6,"warping":true,"beats":8,"tempo":90})", 2, 6, 120},
        {R"({"is_audio":true,"file_path":"/a/Vox.wav","start":-0.5,"end":1,"warping":false,"beats":8})", 0, 1,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto selection = fromClip(c.clip);
        ASSERT_TRUE(selection) << c.clip;
        EXPECT_EQ(selection->daw, SelectedAudio::DAW::live);
        EXPECT_EQ(selection->name, "Vox") << "the file's name without a clip name";
        EXPECT_EQ(selection->file, "/a/Vox.wav");
        EXPECT_EQ(selection->start, c.start) << c.clip;
        EXPECT_EQ(selection->end, c.end) << c.clip;
        EXPECT_EQ(selection->bpm, c.bpm) << c.clip;
    }
    EXPECT_EQ(fromClip(R"({"is_audio":true,"file_path":"/a/b.wav","start":0,"end":1,"name":"Lead"})")->name, "Lead");

    const std::pair<std::string, std::string> problems[] = {
        {"null", "Nothing is selected. Click an audio clip or region first."},
        {"{}", "The selected clip is MIDI already."},
        {R"({"is_audio":false,"file_path":"/a.wav","start":0,"end":1})", "The selected clip is MIDI already."},
        {R"({"is_audio":1,"file_path":"/a.wav","start":0,"end":1})", "The selected clip is MIDI already."},
        {R"({"is_audio":true,"file_path":"","start":0,"end":1})", "The selected clip has no audio file."},
        {R"({"is_audio":true,"file_path":"/a.wav","start":1,"end":1})", "The selected clip has no audio file."},
        {R"({"is_audio":true,"file_path":"/a.wav","start":"0","end":1})", "The selected clip has no audio file."},
    };
    for (const auto& [clip, message] : problems) EXPECT_EQ(fromClip(clip).error().message(), message) << clip;
}

TEST(SelectedAudioTest, LogicIsNotAskedAndOnlyLiveAndProToolsAreListed) {
    EXPECT_EQ(SelectionAudioReader::read(SelectedAudio::DAW::logic, "/tmp").error(),
              Problem::daw("Logic is not ready yet: its export of the selection is being measured."));
    auto workspace = std::make_shared<platform::MemoryWorkspace>();
    platform::setWorkspace(workspace);
    const auto running = [](int32_t pid, std::string id) {
        platform::RunningApplication application;
        application.pid = pid;
        application.bundleIdentifier = std::move(id);
        return application;
    };
    workspace->add(running(1, "com.apple.logic10"));
    EXPECT_TRUE(SelectedAudio::runningDAWs().empty());
    workspace->add(running(2, "com.avid.ProTools"));
    workspace->add(running(3, "com.ableton.live.suite"));
    EXPECT_EQ(SelectedAudio::runningDAWs(), (std::vector{SelectedAudio::DAW::live, SelectedAudio::DAW::proTools}));
    platform::resetWorkspace();
    EXPECT_EQ(selectedAudioDAWFromRawValue("Pro Tools"), SelectedAudio::DAW::proTools);
    EXPECT_EQ(selectedAudioDAWFromRawValue("pro tools"), std::nullopt);
}

TEST(SelectedAudioLiveTest, TheScriptsSelectedClip) {
    TempDir empty;
    EXPECT_EQ(SelectionAudioReader::readLive(empty.path()).error().message(),
              "Live did not answer. Turn on Tavrel under Live's Settings \u203A Tempo & MIDI \u203A Control Surface.");

    if (!ScriptHost::pythonAvailable()) GTEST_SKIP() << "no python3";
    ScriptHost host;
    ASSERT_TRUE(host.ready()) << host.problem();
    const auto read = SelectionAudioReader::readLive(host.folder());
    ASSERT_TRUE(read) << read.error().message();
    // Beats 1 to 9 of a warped clip at 120 bpm: samples 22050 to 198450.
    SelectedAudio expected{SelectedAudio::DAW::live, "Vox Take", "/audio/vox.wav", 0.5, 4.5, 240.0};
    EXPECT_EQ(*read, std::vector<SelectedAudio>{expected});
}

class SelectedAudioProToolsTest : public ::testing::Test {
protected:
    using Sim = platform::SimulatedProTools;
    void SetUp() override {
        platform::setWorkspace(workspace_);
        PTSLClient::resetForTests();
        DriveStop::resetForTests();
        ProTools::resetForTests();
        pt_.setRelease("2025.10");
        workspace_->add(pt_.application());
    }
    void TearDown() override {
        platform::resetWorkspace();
        PTSLClient::resetForTests();
        DriveStop::resetForTests();
        ProTools::resetForTests();
    }
    SelectionAudioReader::Result read() { return SelectionAudioReader::readProTools(dir_ / "Selected", server_.port()); }

    platform::ScopedManualClock clock_;
    std::shared_ptr<platform::MemoryWorkspace> workspace_ = std::make_shared<platform::MemoryWorkspace>();
    TempDir dir_;
    Sim pt_;
    platform::PTSLTestServer server_{pt_};
};

TEST_F(SelectedAudioProToolsTest, TheSelectedClipsAreExportedAsFiles) {
    EXPECT_EQ(read().error(), Problem::daw("Pro Tools has no session open."));

    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    Sim::Track vox;
    vox.name = "Vox";
    vox.format = "TF_Mono";
    vox.selected = true;
    pt_.addTrack(vox);
    pt_.addClip({.name = "Vox Take", .track = "Vox", .start = 0, .end = 96'000});
    EXPECT_EQ(read().error(), Problem::nothingSelected()) << "no timeline selection";

    pt_.setSelection(48'000, 72'000);
    const auto selected = read();
    ASSERT_TRUE(selected) << selected.error().message();
    ASSERT_EQ(selected->size(), 1u);
    const auto& take = selected->front();
    EXPECT_EQ(take.daw, SelectedAudio::DAW::proTools);
    EXPECT_EQ(take.name, "Vox Take");
    EXPECT_EQ(take.file, dir_ / "Selected/Vox Take.wav");
    EXPECT_EQ(take.start, 0);
    EXPECT_EQ(take.end, std::nullopt);
    EXPECT_TRUE(fs::exists(take.file));
}

class SelectedAudioPartTest : public ::testing::Test {
protected:
    // A mono float file of `seconds` at 1 kHz whose sample n is n / 1000.
    fs::path ramp(const fs::path& path, int seconds) {
        platform::AudioFormat format;
        format.sampleRate = 1000;
        format.channels = 1;
        format.bitDepth = 32;
        format.isFloat = true;
        fs::create_directories(path.parent_path());
        auto writer = platform::AudioFileWriter::create(path, format);
        EXPECT_TRUE(writer);
        auto buffer = platform::AudioBuffer::make(1, seconds * 1000);
        buffer->silence(seconds * 1000);
        for (int n = 0; n < seconds * 1000; ++n) buffer->channel(0)[n] = static_cast<float>(n) / 1000.0f;
        EXPECT_TRUE(writer->write(*buffer));
        EXPECT_TRUE(writer->close());
        return path;
    }
    // The file's samples.
    static std::vector<float> samples(const fs::path& path) {
        auto file = platform::AudioFile::open(path);
        if (!file) return {};
        auto buffer = file->makeBuffer(file->length());
        if (!buffer || !file->read(*buffer)) return {};
        return {buffer->channel(0), buffer->channel(0) + buffer->frameLength()};
    }
    static SelectedAudio selection(const fs::path& file, std::string name, double start, std::optional<double> end) {
        return {SelectedAudio::DAW::live, std::move(name), file, start, end, std::nullopt};
    }
    std::vector<std::string> entries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
    TempDir dir_;
};

TEST_F(SelectedAudioPartTest, WritesThePartUnderTheClipsName) {
    const auto source = ramp(dir_ / "In/take.wav", 4);
    const auto out = dir_ / "Out";
    EXPECT_EQ(SelectedAudio::writePart(selection(source, "Take 1/2: vox", 0, std::nullopt), out), source);
    EXPECT_EQ(SelectedAudio::writePart(selection(source, "Take 1/2: vox", 0, 9), out), source) << "past the end is the end";
    EXPECT_FALSE(fs::exists(out)) << "nothing written";

    const auto part = SelectedAudio::writePart(selection(source, "Take 1/2: vox", 1.5, 2.5), out);
    EXPECT_EQ(part, out / "Take 1-2- vox.wav");
    const auto got = samples(part);
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_FLOAT_EQ(got.front(), 1.5f);
    EXPECT_FLOAT_EQ(got.back(), 2.499f);
    EXPECT_EQ(entries(out), std::vector<std::string>{"Take 1-2- vox.wav"});

    try {
        (void)SelectedAudio::writePart(selection(source, "Empty", 2, 1), out);
        ADD_FAILURE() << "an empty part is refused";
    } catch (const Problem& problem) {
        EXPECT_EQ(problem.message(), "Its audio could not be read: the part is empty");
    }
}

TEST_F(SelectedAudioPartTest, APartOfTheFileItselfReplacesItWhole) {
    const auto out = dir_ / "Out";
    const auto own = ramp(out / "Take.wav", 3);
    const auto part = SelectedAudio::writePart(selection(own, "Take", 1, 2), out);
    EXPECT_EQ(part, own);
    const auto got = samples(part);
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_FLOAT_EQ(got.front(), 1.0f);
    EXPECT_EQ(entries(out), std::vector<std::string>{"Take.wav"});
}

// A write that fails part-way (here the process's file size limit) leaves
// the file that had the name as it was, and nothing beside it.
TEST_F(SelectedAudioPartTest, AFailedCopyLeavesNothingBehind) {
    const auto source = ramp(dir_ / "In/take.wav", 60);
    const auto out = dir_ / "Out";
    (void)Files::writeAtomically(out / "Take.wav", "an earlier part");

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        (void)SelectedAudio::writePart(selection(source, "Take", 1, 59), out);
    } catch (const std::exception&) {
        threw = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_TRUE(Files::read(out / "Take.wav") == "an earlier part") << "the earlier file is kept as it was";
    EXPECT_EQ(entries(out), std::vector<std::string>{"Take.wav"});
}

}  // namespace
}  // namespace tavrel::test
