#include "QVXCore/Organise/PrintRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace PrintRun;
using ExportRun::Status;

class RecordingExportEnvironment final : public ExportRun::Environment {
public:
    std::optional<std::filesystem::path> url = "/Music/Song.logicx";
    bool saves = true;
    std::optional<std::vector<std::string>> audio = std::vector<std::string>{};
    std::optional<std::vector<std::string>> instrument = std::vector<std::string>{};
    std::vector<ExportRun::Report> trackReports;  // answered in turn, ok and empty when none left
    ExportRun::Report regionReport{true, "Bounced the selected regions in place: 3 new audio file(s), each with sound in it.",
                                   {"Bounces/A.wav", "Bounces/B.wav", "Media/Bounces/C.aif"}};

    std::vector<std::string> calls;
    std::vector<std::pair<std::vector<std::string>, BounceSpec>> printedTracks;
    std::vector<std::pair<BounceSpec, bool>> printedRegions;

    ExportRun::Front front() override {
        calls.emplace_back("front");
        return {url, std::nullopt, std::nullopt, false};
    }
    bool save() override { return calls.emplace_back("save"), saves; }
    std::optional<std::vector<std::string>> audioTrackNames() override { return calls.emplace_back("audio"), audio; }
    std::optional<std::vector<std::string>> instrumentTrackNames() override {
        return calls.emplace_back("instrument"), instrument;
    }
    ExportRun::Report printTracksInPlace(const std::vector<std::string>& tracks, const BounceSpec& spec) override {
        calls.emplace_back("printTracks");
        printedTracks.emplace_back(tracks, spec);
        if (trackReports.empty()) return {true, "Printed.", {}};
        auto report = trackReports.front();
        trackReports.erase(trackReports.begin());
        return report;
    }
    ExportRun::Report printRegionsInPlace(const BounceSpec& spec, bool replace) override {
        calls.emplace_back("printRegions");
        printedRegions.emplace_back(spec, replace);
        return regionReport;
    }
};

struct Row {
    std::string name;
    Plan plan;
    std::function<void(RecordingExportEnvironment&)> setUp;
    std::map<Step, Status> statuses;
    std::string summary;
};

Plan tracksPlan(bool midi, bool effects) {
    Plan plan;
    plan.printMIDI = midi;
    plan.printEffects = effects;
    return plan;
}

Plan regionsPlan() {
    Plan plan;
    plan.scope = BounceScope::selectedRegions;
    return plan;
}

const std::string saved = "Saved. This is the version to go back to.";
const std::string notRun = "Not run \u2014 an earlier step stopped.";

TEST(PrintRunTest, StepsSentencesAndSummaries) {
    const std::vector<Row> rows{
        {"nothing chosen", tracksPlan(false, false), {},
         {{Step::save, Status::stopped("Nothing was chosen to print.")}, {Step::printMIDI, Status::skipped(notRun)},
          {Step::printEffects, Status::skipped(notRun)}, {Step::printRegions, Status::skipped(notRun)}},
         "Stopped at save: Nothing was chosen to print."},
        {"no project", tracksPlan(true, false), [](auto& env) { env.url.reset(); },
         {{Step::save, Status::stopped("Logic has no project open.")}, {Step::printMIDI, Status::skipped(notRun)},
          {Step::printEffects, Status::skipped(notRun)}, {Step::printRegions, Status::skipped(notRun)}},
         "Stopped at save: Logic has no project open."},
        {"save refused", tracksPlan(true, false), [](auto& env) { env.saves = false; },
         {{Step::save, Status::stopped("Logic did not confirm the save, so nothing was printed.")},
          {Step::printMIDI, Status::skipped(notRun)}, {Step::printEffects, Status::skipped(notRun)},
          {Step::printRegions, Status::skipped(notRun)}},
         "Stopped at save: Logic did not confirm the save, so nothing was printed."},
        {"no audio track, MIDI still printed", tracksPlan(true, true),
         [](auto& env) { env.instrument = std::vector<std::string>{"Keys"}; },
         {{Step::save, Status::done(saved)}, {Step::printMIDI, Status::done("1 printed: Keys")},
          {Step::printEffects, Status::skipped("No audio track with regions.")},
          {Step::printRegions, Status::skipped("Not chosen.")}},
         "Printed 1 track in Logic. Each was checked."},
        {"effects print fails", tracksPlan(true, true),
         [](auto& env) {
             env.audio = std::vector<std::string>{"Vox"};
             env.instrument = std::vector<std::string>{"Keys"};
             env.trackReports = {{false, "\"Vox\" would not select.", {"Bounces/Vox.wav"}}};
         },
         {{Step::save, Status::done(saved)}, {Step::printMIDI, Status::skipped(notRun)},
          {Step::printEffects, Status::stopped("\"Vox\" would not select.")},
          {Step::printRegions, Status::skipped("Not chosen.")}},
         "Stopped at effects \u2192 audio: \"Vox\" would not select."},
        {"five tracks", tracksPlan(true, true),
         [](auto& env) {
             env.audio = std::vector<std::string>{"Vox", "Gtr"};
             env.instrument = std::vector<std::string>{"Keys", "Pad", "Bass"};
         },
         {{Step::save, Status::done(saved)}, {Step::printMIDI, Status::done("3 printed: Keys, Pad, Bass")},
          {Step::printEffects, Status::done("2 printed: Vox, Gtr")}, {Step::printRegions, Status::skipped("Not chosen.")}},
         "Printed 5 tracks in Logic. Each was checked."},
        {"Logic cannot be asked", tracksPlan(true, false), [](auto& env) { env.instrument.reset(); },
         {{Step::save, Status::done(saved)},
          {Step::printMIDI, Status::stopped("Logic could not be asked which tracks are software-instrument tracks.")},
          {Step::printEffects, Status::skipped("Not chosen.")}, {Step::printRegions, Status::skipped("Not chosen.")}},
         "Stopped at midi \u2192 audio: Logic could not be asked which tracks are software-instrument tracks."},
        {"nothing needed", tracksPlan(true, true), {},
         {{Step::save, Status::done(saved)}, {Step::printMIDI, Status::skipped("No software-instrument track with regions.")},
          {Step::printEffects, Status::skipped("No audio track with regions.")},
          {Step::printRegions, Status::skipped("Not chosen.")}},
         "Nothing needed printing."},
        {"three region files", regionsPlan(), {},
         {{Step::save, Status::done(saved)},
          {Step::printMIDI, Status::skipped("By regions: the regions selected in Logic.")},
          {Step::printEffects, Status::skipped("By regions: the regions selected in Logic.")},
          {Step::printRegions,
           Status::done("Bounced the selected regions in place: 3 new audio file(s), each with sound in it.")}},
         "Bounced the selected regions in place: 3 new audio file(s). Checked."},
        {"no regions selected", regionsPlan(),
         [](auto& env) {
             env.regionReport = {false, "No regions are selected in Logic. Select the regions to bounce, then print again.", {}};
         },
         {{Step::save, Status::done(saved)},
          {Step::printMIDI, Status::skipped("By regions: the regions selected in Logic.")},
          {Step::printEffects, Status::skipped("By regions: the regions selected in Logic.")},
          {Step::printRegions,
           Status::stopped("No regions are selected in Logic. Select the regions to bounce, then print again.")}},
         "Stopped at selected regions: No regions are selected in Logic. Select the regions to bounce, then print "
         "again."},
    };
    for (const auto& row : rows) {
        RecordingExportEnvironment env;
        if (row.setUp) row.setUp(env);
        std::vector<std::pair<Step, Status>> heard;
        const auto outcome = run(row.plan, env, [&](Step step, const Status& status) { heard.emplace_back(step, status); });
        EXPECT_EQ(outcome.statuses, row.statuses) << row.name;
        EXPECT_EQ(outcome.summary(), row.summary) << row.name;
        // Every final status was announced last for its step; nothing waiting.
        for (const auto& [step, status] : outcome.statuses) {
            const auto last = std::find_if(heard.rbegin(), heard.rend(), [&](const auto& h) { return h.first == step; });
            ASSERT_NE(last, heard.rend()) << row.name;
            EXPECT_EQ(last->second, status) << row.name;
        }
        for (const auto& [step, status] : heard) EXPECT_NE(status, Status::waiting()) << row.name;
    }
}

TEST(PrintRunTest, EffectsFirstWithTheirOwnSettingsAndFilesKeptFromAFailedPrint) {
    RecordingExportEnvironment env;
    env.audio = std::vector<std::string>{"Vox"};
    env.instrument = std::vector<std::string>{"Keys"};
    env.trackReports = {{true, "ok", {"Bounces/Vox.wav"}}, {false, "Keys failed.", {"Bounces/Keys.wav"}}};
    Plan plan = tracksPlan(true, true);
    plan.midi = BounceSpec(false, true, DeliverySpec::Normalize::on, false, BounceLength::regionsOnly);
    plan.midi.regions = BounceOptions{};
    plan.effectsAutomation = false;
    const auto outcome = run(plan, env, {});
    ASSERT_EQ(env.printedTracks.size(), 2u);
    EXPECT_EQ(env.printedTracks[0].first, (std::vector<std::string>{"Vox"}));
    BounceSpec effects(true, false, DeliverySpec::Normalize::off, true, BounceLength::regionsOnly);
    effects.regions = BounceOptions{};
    EXPECT_EQ(env.printedTracks[0].second, effects);
    auto midi = plan.midi;
    midi.leaveLogicsName = true;
    EXPECT_EQ(env.printedTracks[1].second, midi);
    EXPECT_EQ(outcome.filesWritten, (std::vector<std::string>{"Bounces/Vox.wav", "Bounces/Keys.wav"}));
    EXPECT_EQ(outcome.printed, (std::map<Step, std::vector<std::string>>{{Step::printEffects, {"Vox"}}}));
    EXPECT_EQ(outcome.stoppedAt, Step::printMIDI);
}

TEST(PrintRunTest, RegionsPrintWithTheMIDISettingsAndListFileNames) {
    RecordingExportEnvironment env;
    Plan plan = regionsPlan();
    plan.replaceRegions = true;
    plan.midi = BounceSpec(false, false, DeliverySpec::Normalize::on);
    const auto outcome = run(plan, env, {});
    ASSERT_EQ(env.printedRegions.size(), 1u);
    EXPECT_EQ(env.printedRegions[0], std::pair(plan.midi, true));
    EXPECT_EQ(outcome.printed.at(Step::printRegions), (std::vector<std::string>{"A.wav", "B.wav", "C.aif"}));
    EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "audio"), 0);
}

TEST(PrintRunTest, StepNamesAndScopes) {
    for (const auto step : allSteps) EXPECT_EQ(stepFromRawValue(rawValue(step)), step);
    EXPECT_EQ(stepFromRawValue("printmidi"), std::nullopt);
    EXPECT_EQ(bounceScopeFromRawValue("selectedRegions"), BounceScope::selectedRegions);
    EXPECT_EQ(bounceScopeFromRawValue("regions"), std::nullopt);
    EXPECT_FALSE(regionsPlan().choosesNothing());
}

}  // namespace
}  // namespace tavrel
