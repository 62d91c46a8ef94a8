// The master and the stems from the simulated Live, through its export
// window, named, converted, checked.
#include "LiveExportDriveSupport.h"

#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/StemExport/StemRequest.h"
#include "QVXCore/Support/Places.h"

#include <algorithm>

namespace tavrel {
namespace {

using test::LiveExportDrive;
namespace fs = std::filesystem;

bool has(const std::vector<std::string>& lines, std::string_view line) {
    return std::ranges::find(lines, line) != lines.end();
}

std::vector<std::string> names(const std::vector<fs::path>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.filename().string());
    return out;
}

class LiveMasterStems : public LiveExportDrive {
protected:
    void SetUp() override {
        LiveExportDrive::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(host->load(writeSet("Song", {{"Kick", 16}, {"Bass", 16}, {"Pad", 16}, {"Keys", 16}, {"Vox", 16}})));
    }
    MasterSpec spec(std::set<MasterSpec::Format> formats, MasterSpec::SampleRate rate) {
        MasterSpec s = MasterSpec::standard();
        s.formats = std::move(formats);
        s.sampleRate = rate;
        return s;
    }
    StemRequest stems(StemMethod method = StemMethod::everyTrack) {
        MasterSpec master = MasterSpec::standard();
        return StemRequest{method, DeliverySpec::mixEngineer(), BounceSpec{}, master, {}, false, false,
                           BounceScope::tracks, out.path()};
    }
    LiveExportEnvironment environment{0, std::nullopt};
    void SetUpEnvironment() { environment = LiveExportEnvironment(live->pid(), std::nullopt); }
};

TEST_F(LiveMasterStems, MasterFormats) {
    LiveExportEnvironment::setAACEncoderForTests([](const fs::path&, const fs::path& target, int) {
        return Files::writeAtomically(target, "not really AAC").has_value()
                   ? std::expected<void, std::string>{}
                   : std::unexpected(std::string("no"));
    });
    struct Case {
        std::string what;
        std::set<MasterSpec::Format> formats;
        MasterSpec::SampleRate rate;
        std::vector<std::string> files;
        std::string line;
    } cases[] = {
        {"PCM and AAC at 44.1 kHz", {MasterSpec::Format::pcm, MasterSpec::Format::aac}, MasterSpec::SampleRate::r44100,
         {"A_B_C.wav", "A_B_C.m4a"}, "AAC made from the WAV with Apple's encoder at 256 kbps"},
        {"AAC only", {MasterSpec::Format::aac}, MasterSpec::SampleRate::r44100, {"A_B_C.m4a"},
         "AAC made from the WAV with Apple's encoder at 256 kbps"},
        {"AAC at 96 kHz", {MasterSpec::Format::aac}, MasterSpec::SampleRate::r96000, {},
         "AAC not made: Apple's AAC encoder stops at 48 kHz, and the mix is at 96000 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LiveExportEnvironment environment(live->pid(), std::nullopt);
        const auto stemsFolder = out.path() / c.what;
        fs::create_directories(stemsFolder);
        const auto report = environment.exportMaster(spec(c.formats, c.rate), out.path(), "A/B:C", stemsFolder);
        EXPECT_EQ(report.folder, stemsFolder / "Master");
        EXPECT_TRUE(has(report.details, c.line)) << report.summary;
        std::vector<std::string> onDisk;
        for (const auto& f : fs::directory_iterator(stemsFolder / "Master")) onDisk.push_back(f.path().filename().string());
        std::ranges::sort(onDisk);
        auto wanted = c.files;
        std::ranges::sort(wanted);
        EXPECT_EQ(onDisk, wanted) << "a WAV made only for the AAC goes to the Trash";
    }
}

// An older master the Trash refuses is kept, and Live's file keeps its own
// name beside it with a line saying so.
TEST_F(LiveMasterStems, AnOlderMasterTheTrashRefusesIsKept) {
    const auto stemsFolder = out.path() / "Stems";
    fs::create_directories(stemsFolder / "Master");
    ASSERT_TRUE(Files::writeAtomically(stemsFolder / "Master" / "Song.wav", "older master"));
    fs::remove_all(Places::dataHome() / "Trash");
    ASSERT_TRUE(Files::writeAtomically(Places::dataHome() / "Trash", "not a folder"));
    LiveExportEnvironment environment(live->pid(), std::nullopt);
    const auto report = environment.exportMaster(spec({MasterSpec::Format::pcm}, MasterSpec::SampleRate::r44100),
                                                 out.path(), "Song", stemsFolder);
    fs::remove(Places::dataHome() / "Trash");
    EXPECT_EQ(Files::read(stemsFolder / "Master" / "Song.wav"), "older master");
    EXPECT_EQ(names(report.files), std::vector<std::string>{"Song 2.wav"});
    EXPECT_TRUE(has(report.details, "an older Song.wav could not go to the Trash, so it was kept and Live's file "
                                    "keeps its name Song 2.wav"));
}

TEST_F(LiveMasterStems, StemsThroughTheWindow) {
    LiveExportEnvironment environment(live->pid(), std::nullopt);
    auto caf = stems();
    caf.spec.fileType = DeliverySpec::FileType::caf;
    const auto refused = environment.exportStems(caf);
    EXPECT_EQ(refused.summary, "Live exports WAV or AIFF \u2014 choose one of those for the stems.");
    EXPECT_TRUE(fs::is_empty(out.path())) << "refused before any folder";

    auto request = stems();
    request.spec.normalize = DeliverySpec::Normalize::overloadProtectionOnly;
    const auto report = environment.exportStems(request);
    EXPECT_TRUE(report.summary.starts_with("Exported 5 stem(s) from Live")) << report.summary;
    EXPECT_TRUE(has(report.details, "normalize: Live has only on or off \u2014 left off, as overload protection only "
                                    "normalises a stem that clips"));
    EXPECT_TRUE(has(report.details, "3 other file(s) Live wrote \u2014 other tracks, returns, Main \u2014 moved to "
                                    "\"_not delivered (do not import)\""));
    EXPECT_EQ(names(report.files), (std::vector<std::string>{"Kick.wav", "Bass.wav", "Pad.wav", "Keys.wav", "Vox.wav"}));

    auto master = stems(StemMethod::throughMaster);
    master.master.sampleRate = MasterSpec::SampleRate::r44100;
    const auto through = environment.exportStems(master);
    EXPECT_TRUE(has(through.details, "sample rate: 44100")) << through.summary;
    EXPECT_TRUE(has(through.details, "include return and main effects: on"));
}

// A stem at full scale is a warning, not a failure: the summary counts it.
TEST_F(LiveMasterStems, AWarningIsCountedInTheSummary) {
    platform::SimulatedLiveExport::Options loud;
    loud.loudTracks = {"Bass"};
    exporting->setOptions(loud);
    LiveExportEnvironment environment(live->pid(), std::nullopt);
    const auto report = environment.exportStems(stems());
    EXPECT_EQ(report.summary, "Exported 5 stem(s) from Live, 1 warning.");
    EXPECT_TRUE(report.ok);
    EXPECT_TRUE(std::ranges::any_of(report.details, [](const std::string& line) {
        return line.starts_with("Warning \u2014 No clipping: Bass.wav peaks at");
    }));
}

// Stems Live rendered silent are set aside, one line each.
TEST_F(LiveMasterStems, BlankStemsAreSetAside) {
    platform::SimulatedLiveExport::Options silent;
    silent.silent = true;
    exporting->setOptions(silent);
    LiveExportEnvironment environment(live->pid(), std::nullopt);
    auto request = stems();
    request.spec.skipBlankStems = true;
    const auto report = environment.exportStems(request);
    ASSERT_TRUE(report.folder);
    std::vector<std::string> blank;
    for (const auto& f : fs::directory_iterator(*report.folder / "_blank stems (not delivered)"))
        blank.push_back(f.path().filename().string());
    std::ranges::sort(blank);
    EXPECT_EQ(blank, (std::vector<std::string>{"Bass.wav", "Keys.wav", "Kick.wav", "Pad.wav", "Vox.wav"}));
    EXPECT_TRUE(has(report.details, "left out \u2014 Kick.wav: silent, kept in \"_blank stems (not delivered)\""));
    EXPECT_TRUE(report.files.empty());
    EXPECT_FALSE(report.ok) << report.summary;
}

// The delivery report written for a stems folder.
std::string deliveryReport(const fs::path& folder) {
    const auto report = DeliveryNotes::reportsFolder(DeliveryNotes::reportName, folder);
    return report ? Files::read(*report).value_or("") : "";
}

// A Live whose version cannot be read is taken for Live 12 in the report.
TEST_F(LiveMasterStems, AnUnreadableVersionReadsAsLive12) {
    live->attach(*workspace, "com.ableton.live", "");
    LiveExportEnvironment environment(live->pid(), std::nullopt);
    const auto report = environment.exportStems(stems());
    ASSERT_TRUE(report.folder);
    const auto text = deliveryReport(*report.folder);
    EXPECT_TRUE(text.contains("Live 12, File \u203A Export Audio/Video, all individual tracks\n")) << text;
}

// Group stems: Drums holds Kick and Snare, whose files go into the groups'
// side folder with the returns and Main.
TEST_F(LiveExportDrive, GroupStemsSetTheGroupedTracksAside) {
    const auto track = [](std::string tag, int id, const std::string& name, int group, bool clip) {
        std::string xml = "<" + tag + " Id=\"" + std::to_string(id) + "\"><Name><EffectiveName Value=\"" + name +
                          "\"/></Name><TrackGroupId Value=\"" + std::to_string(group) + "\"/>";
        if (clip) xml += "<AudioClip Time=\"0\" Name=\"" + name + "\"><CurrentEnd Value=\"16\"/></AudioClip>";
        return xml + "</" + tag + ">";
    };
    const auto path = sets.path() / "Song.als";
    ASSERT_TRUE(Files::writeAtomically(
        path, test::gzipped("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Ableton><LiveSet><Tracks>" +
                            track("GroupTrack", 10, "Drums", -1, false) + track("AudioTrack", 11, "Kick", 10, true) +
                            track("AudioTrack", 12, "Snare", 10, true) + track("AudioTrack", 13, "Bass", -1, true) +
                            "</Tracks></LiveSet></Ableton>")));
    ASSERT_TRUE(host->load(path));
    LiveExportEnvironment environment(live->pid(), std::nullopt);
    const StemRequest request{StemMethod::groups, DeliverySpec::mixEngineer(), BounceSpec{}, MasterSpec::standard(),
                              {}, false, false, BounceScope::tracks, out.path()};
    const auto report = environment.exportStems(request);
    EXPECT_EQ(report.summary, "Exported 2 group stem(s) from Live, and every check passed.");
    ASSERT_TRUE(report.folder);
    EXPECT_EQ(names(report.files), (std::vector<std::string>{"Drums.wav", "Bass.wav"}));
    std::vector<std::string> setAside;
    for (const auto& f : fs::directory_iterator(*report.folder / "_tracks inside the groups (do not import)"))
        setAside.push_back(f.path().filename().string());
    std::ranges::sort(setAside);
    EXPECT_EQ(setAside, (std::vector<std::string>{"Song A-Reverb.wav", "Song B-Delay.wav", "Song Kick.wav",
                                                  "Song Main.wav", "Song Snare.wav"}));
}

}  // namespace
}  // namespace tavrel
