#include "QVXCore/StemExport/StemRequest.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

void put(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(Files::writeAtomically(path, bytes));
}

std::string contents(const fs::path& path) { return Files::read(path).value_or("<missing>"); }

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

DeliverySpec spec(DeliverySpec::FileType type = DeliverySpec::FileType::wave) {
    DeliverySpec s = DeliverySpec::mixEngineer();
    s.fileType = type;
    return s;
}

BounceStep printed(std::string track, std::vector<std::string> files, bool nowAudio = true) {
    BounceStep step(std::move(track));
    step.bounced = true;
    step.nowAudio = nowAudio;
    step.newFiles = std::move(files);
    return step;
}

TEST(StemMethod, RawValues)
{
    Strings raws;
    for (const auto method : allStemMethods) raws.emplace_back(rawValue(method));
    EXPECT_EQ(raws, (Strings{"everyTrack", "groups", "chosenTracks", "bounceInPlace", "throughMaster"}));
    EXPECT_EQ(stemMethodFromRawValue("groups"), StemMethod::groups);
    EXPECT_EQ(stemMethodFromRawValue("Groups"), std::nullopt);
    EXPECT_EQ(Json::Value(StemMethod::throughMaster), Json::Value("throughMaster"));
    EXPECT_THROW((void)Json::Value("solo").get<StemMethod>(), nlohmann::json::exception);
    EXPECT_EQ(bounceScopeFromRawValue("selectedRegions"), BounceScope::selectedRegions);
    EXPECT_EQ(bounceScopeFromRawValue("regions"), std::nullopt);
}

TEST(StemRequest, BelongingByName)
{
    struct Row {
        std::string track;
        std::string base;
        bool belongs;
    };
    const std::vector<Row> rows{
        {"Kick", "Kick", true},           {"Kick", "kick", true},         {"Kick", "Kick_2", true},
        {"Kick", "Kick 2", false},        {"Kick", "Kick_", false},       {"Kick", "Kick_2a", false},
        {"Gtr/Amp", "gtr_amp", true},     {"Gtr/Amp", "GtrAmp", true},    {"Gtr/Amp", "Gtr-Amp", false},
        {"A:B", "a_b", true},             {"A:B", "AB", true},            {"Bass", "Bass_01", true},
        {"Bass", "Bass 01", false},       {"Bass", "Bass_01_02", false},  {"Snare", "Kick", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(StemRequest::belongs(row.base, StemRequest::wantedForms({row.track})), row.belongs)
            << row.track << " / " << row.base;
}

TEST(StemRequest, SetsAsideTheFilesOfTracksNotKept)
{
    test::TempDir dir;
    const fs::path folder = dir / "Song 20240101-120000";
    for (const char* name : {"Kick.wav", "Kick_2.wav", "kick.wav", "Snare.wav", "notes.txt", "Bass 01.wav",
                             "Bass_01.wav", "Gtr.aif"})
        put(folder / name, name);

    const auto moved = StemRequest::setAsideOthers(folder, {"Kick", "Bass"}, spec(),
                                                   StemRequest::unchosenAsideFolder);
    EXPECT_EQ(moved, (Strings{"Bass 01.wav", "Snare.wav"}));
    const fs::path aside = folder / "_tracks not chosen (do not import)";
    EXPECT_EQ(namesIn(aside), (std::set<std::string>{"Bass 01.wav", "Snare.wav"}));
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"Kick.wav", "Kick_2.wav", "kick.wav", "notes.txt",
                                                      "Bass_01.wav", "Gtr.aif", aside.filename().string()}));
    EXPECT_EQ(contents(aside / "Snare.wav"), "Snare.wav");

    // No kept names: every file of the type goes; AIFF counts .aif too.
    const auto all = StemRequest::setAsideOthers(folder, {}, spec(DeliverySpec::FileType::aiff),
                                                 StemRequest::groupsAsideFolder);
    EXPECT_EQ(all, Strings{"Gtr.aif"});
    EXPECT_TRUE(fs::exists(folder / "_tracks inside the groups (do not import)" / "Gtr.aif"));
}

TEST(StemRequest, SetAsideNeverReplacesAFileAlreadyAside)
{
    test::TempDir dir;
    const fs::path folder = dir / "Stems";
    const fs::path aside = folder / std::string(StemRequest::groupsAsideFolder);
    put(folder / "Snare.wav", "new snare");
    put(folder / "Hat.wav", "hat");
    put(aside / "Snare.wav", "earlier snare");

    EXPECT_EQ(StemRequest::setAsideOthers(folder, {"Drums"}, spec(), StemRequest::groupsAsideFolder),
              Strings{"Hat.wav"});
    EXPECT_EQ(contents(folder / "Snare.wav"), "new snare");
    EXPECT_EQ(contents(aside / "Snare.wav"), "earlier snare");
    EXPECT_EQ(contents(aside / "Hat.wav"), "hat");

    // A folder that cannot be listed moves nothing.
    EXPECT_EQ(StemRequest::setAsideOthers(dir / "missing", {}, spec(), StemRequest::groupsAsideFolder), Strings{});
}

TEST(StemRequest, CollectsPrintedFilesNamedAfterTheirTracks)
{
    test::TempDir dir;
    const fs::path project = dir / "Song.logicx";
    put(project / "Media/Audio Files/Pad#01.wav", "pad one");
    put(project / "Media/Audio Files/Pad#02.wav", "pad two");
    put(project / "Media/Audio Files/Vox#01.AIF", "vox");
    put(project / "Media/Audio Files/Keys.mid", "midi");
    put(dir / "secret.wav", "outside");
    const fs::path out = dir / "bounces 20240101";

    const std::vector<BounceStep> steps{
        printed("Pad", {"Media/Audio Files/Pad#01.wav"}),
        printed("Keys", {"Media/Audio Files/Keys.mid"}),
        printed("Pad", {"Media/Audio Files/Keys.mid", "Media/Audio Files/Pad#02.wav"}),
        printed("Vox: Lead/Dbl", {"Media/Audio Files/Vox#01.AIF"}),
        printed("Synth", {"Media/Audio Files/Pad#01.wav"}, false),
        printed("Sneaky", {"../secret.wav"}),
        printed("Gone", {"Media/Audio Files/Gone.wav"}),
    };
    const auto copies = StemRequest::collectPrinted(steps, project, out);
    EXPECT_EQ(copies, (std::map<std::string, fs::path>{{"Pad", out / "Pad 2.wav"},
                                                       {"Vox: Lead/Dbl", out / "Vox- Lead-Dbl.AIF"}}));
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"Pad.wav", "Pad 2.wav", "Vox- Lead-Dbl.AIF"}));
    EXPECT_EQ(contents(out / "Pad.wav"), "pad one");
    EXPECT_EQ(contents(out / "Pad 2.wav"), "pad two");

    // The originals stay in the project.
    EXPECT_EQ(contents(project / "Media/Audio Files/Pad#01.wav"), "pad one");
}

TEST(StemRequest, CollectingNeverReplacesAFileOfTheSameName)
{
    test::TempDir dir;
    const fs::path project = dir / "Song.logicx";
    put(project / "Audio Files/Pad#01.wav", "printed");
    const fs::path out = dir / "bounces";
    put(out / "Pad.wav", "already there");
    put(out / "Pad 2.wav", "also there");

    EXPECT_EQ(StemRequest::collectPrinted({printed("Pad", {"Audio Files/Pad#01.wav"})}, project, out),
              (std::map<std::string, fs::path>{{"Pad", out / "Pad 3.wav"}}));
    EXPECT_EQ(contents(out / "Pad.wav"), "already there");
    EXPECT_EQ(contents(out / "Pad 2.wav"), "also there");
    EXPECT_EQ(contents(out / "Pad 3.wav"), "printed");
}

TEST(StemRequest, CollectingTakesTheNextNameWhenOneAppearsMeanwhile)
{
    test::TempDir dir;
    const fs::path project = dir / "Song.logicx";
    put(project / "Audio Files/Pad#01.wav", "printed");
    const fs::path out = dir / "bounces";
    fs::create_directories(out);

    // Someone else writes Pad.wav while our copy is on its way to disk.
    Files::setSyncHookForTests([&](const fs::path& path, bool folder) {
        if (!folder && path.filename().string().starts_with(".tavrel-copy-") && !fs::exists(out / "Pad.wav")) {
            std::FILE* file = std::fopen((out / "Pad.wav").c_str(), "w");
            std::fputs("theirs", file);
            std::fclose(file);
        }
        return 0;
    });
    const auto copies = StemRequest::collectPrinted({printed("Pad", {"Audio Files/Pad#01.wav"})}, project, out);
    Files::setSyncHookForTests({});

    EXPECT_EQ(copies, (std::map<std::string, fs::path>{{"Pad", out / "Pad 2.wav"}}));
    EXPECT_EQ(contents(out / "Pad.wav"), "theirs");
    EXPECT_EQ(contents(out / "Pad 2.wav"), "printed");
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"Pad.wav", "Pad 2.wav"}));
}

TEST(StemRequest, CopiesNamedAudioFilesWithoutReplacing)
{
    test::TempDir dir;
    const fs::path source = dir / "Bounces";
    for (const char* name : {"Kick.wav", "Snare.AIF", "Hat.WAV", "notes.txt", "Bass.caf"}) put(source / name, name);
    put(dir / "outside.wav", "outside");
    const fs::path out = dir / "Stems";
    put(out / "Bass.caf", "kept");

    const auto copies = StemRequest::copyAudioFiles(
        {"Kick.wav", "Snare.AIF", "Hat.WAV", "notes.txt", "Bass.caf", "Missing.wav", "../outside.wav", ".."}, source,
        out);
    EXPECT_EQ(copies, (std::vector<fs::path>{out / "Kick.wav", out / "Snare.AIF", out / "Hat.WAV"}));
    EXPECT_EQ(contents(out / "Bass.caf"), "kept");
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"Kick.wav", "Snare.AIF", "Hat.WAV", "Bass.caf"}));
}

}  // namespace
}  // namespace tavrel
