// Learning from typed names and keeping, sharing and choosing naming styles.

#include "StudioTest.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>

namespace tavrel::app {
namespace {

class ScanProfilesTest : public test::StudioTest {
protected:
    // Kick tracks, then a bass and a folder.
    static SessionScan kicks() {
        std::vector<LiveTrack> tracks;
        int n = 0;
        for (const char* name : {"OS_ICE_kick_loaded", "MO_TENNY_kick_tight", "DS_S2OT_kick_perfect_bip", "LX_kick_dirty", "bass_long", "Group"})
            tracks.emplace_back(++n, name, std::string(name) == "Group", false, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt);
        return SessionScan(tracks, n, "Song", std::nullopt, {}, std::nullopt, true, 0, {}, std::nullopt);
    }
    void load(SessionScan read) {
        model.storeLogicScan(std::move(read), {}, false);
        settle();
    }
    const ReviewRow& row(int n) { return model->rows[std::size_t(n - 1)]; }

    ScanViewModel model;
};

TEST_F(ScanProfilesTest, TypedNamesAreTrimmedAndTheSuggestionDropsThem) {
    load(kicks());
    model.update([](auto& s) { s.included.clear(); });
    model.learnLikeThis(4, "  Kick 2 ", false);
    EXPECT_EQ(model->edits.at(4), "Kick 2");
    EXPECT_TRUE(model->included.contains(4));

    model.learnLikeThis(4, row(4).suggestion.suggestedName, true);
    EXPECT_FALSE(model->edits.contains(4));

    model.learnLikeThis(5, " \n ", true);
    EXPECT_FALSE(model->edits.contains(5));

    model.learnLikeThis(1, "OS_ICE_kick_loaded", true);
    EXPECT_EQ(model->edits.at(1), "OS_ICE_kick_loaded");
    EXPECT_FALSE(model->included.contains(1)) << "the present name is not ticked";
    EXPECT_EQ(model->profile, NamingTemplate(NamingTemplate::producer).profile());
}

TEST_F(ScanProfilesTest, ARuleTouchingOtherTracksWaitsForConfirming) {
    load(kicks());
    const auto before = model->profile;
    model.learnLikeThis(1, "Kick In", true);
    ASSERT_TRUE(model->pendingLike);
    const auto rule = *model->pendingLike;
    EXPECT_EQ(rule.typed, "Kick In");
    ASSERT_EQ(rule.changes.size(), 3u);
    for (const auto& change : rule.changes) EXPECT_NE(change.from, change.to);
    EXPECT_EQ(rule.changes.front().track, 2);
    EXPECT_EQ(rule.changes.back().track, 4);
    EXPECT_EQ(model->profile, before);

    model.confirmLikeThis();
    EXPECT_FALSE(model->pendingLike);
    EXPECT_EQ(model->lastLearned, "Named 3 more the same way. New tracks like these will be too.");
    for (const auto& change : rule.changes) {
        EXPECT_TRUE(model->included.contains(change.track)) << change.track;
        EXPECT_EQ(model->edits.at(change.track), change.to);
    }
    EXPECT_EQ(model->edits.at(1), "Kick In");
    EXPECT_EQ(settingText("namingProfileName"), model->profile.name);
    EXPECT_FALSE(model.profileStore().savedProfiles().empty());
}

TEST_F(ScanProfilesTest, StagedDataStoresNothing) {
    load(kicks());
    model.update([](auto& s) { s.isSample = true; });
    const auto stored = model.profileStore().savedProfiles().size();
    model.learnLikeThis(1, "Kick In", true);
    ASSERT_TRUE(model->pendingLike);
    model.confirmLikeThis();
    EXPECT_EQ(model.profileStore().savedProfiles().size(), stored);
    EXPECT_NE(model->profile, NamingTemplate(NamingTemplate::producer).profile()) << "used, not stored";
}

TEST_F(ScanProfilesTest, DuplicatingImportingAndExporting) {
    NamingProfile beats = NamingTemplate(NamingTemplate::producer).profile();
    beats.id = NamingProfile::ID::random();
    beats.name = "Beats";
    model.setProfile(beats);
    model.saveProfile();
    model.duplicateProfile();
    EXPECT_EQ(model->profile.name, "Beats copy");

    model.setProfile(beats);
    EXPECT_EQ(model.exportFileName(), "Beats.qvxprofile");
    const test::TempDir folder;
    const auto file = folder / "Beats.qvxprofile";
    model.exportProfile(file);
    const auto exported = Files::read(file);
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->find(beats.id.string()), std::string::npos) << "a fresh id";

    model.importProfile(file);
    EXPECT_EQ(model->profile.name, "Beats (imported)");
    EXPECT_EQ(model->lastLearned, "Imported \"Beats (imported)\".");
    model.importProfile(file);
    EXPECT_EQ(model->profile.name, "Beats (imported 2)");
}

TEST_F(ScanProfilesTest, LargeFilesAreRefusedUnread) {
    // A real profile padded past 1 MiB: reading it all would accept it.
    const test::TempDir folder;
    const auto file = folder / "big.qvxprofile";
    auto data = model.profileStore().exportData(model->profile);
    ASSERT_TRUE(data);
    ASSERT_TRUE(Files::writeAtomically(file, *data + std::string((1 << 20) + 1, ' ')));
    const auto before = model->profile;
    const auto stored = model.profileStore().savedProfiles().size();
    model.importProfile(file);
    EXPECT_EQ(model->lastLearned, "That file is not a naming profile.");
    EXPECT_EQ(model->profile, before);
    EXPECT_EQ(model.profileStore().savedProfiles().size(), stored);
}

}  // namespace
}  // namespace tavrel::app
