// The naming page's rules and the delayed write of an edited style.

#include "StudioTest.h"

#include "QVXCore/Naming/NamingTemplate.h"
#include "Sources/HarrowdeskDiagnostics/Scan/NamingStyle.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using namespace NamingStyle;

TEST(NamingStyleRulesTest, PatternAndDuplicateWarnings) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"{name} {nn}", std::nullopt},
        {"{FAMILY} {name}", std::nullopt},
        {"{Family} {name} {x}", "{Family}, {x} is not a token; it will be dropped."},
    };
    for (const auto& [format, line] : cases) EXPECT_EQ(unknownTokenLine(format), line) << format;
    EXPECT_EQ(duplicatesWarning(NamingProfile::Numbering::none), "Same-named stems overwrite each other.");
    EXPECT_EQ(duplicatesWarning(NamingProfile::Numbering::suffix), std::nullopt);
    EXPECT_EQ(label(NamingProfile::Numbering::none), "allow");
    EXPECT_EQ(label(NamingProfile::Casing::asIs), "as typed");
}

TEST(NamingStyleRulesTest, RoleWordsForgettingPreviewAndDeleting) {
    NamingProfile style = NamingTemplate(NamingTemplate::producer).profile();
    style = withRoleName(style, TrackRole::bass808, " \t808s\t ");
    EXPECT_EQ(style.roleNames.at("bass_808"), "808s");
    style = withRoleName(style, TrackRole::bass808, "   ");
    EXPECT_FALSE(style.roleNames.contains("bass_808"));

    style.dictionary["loaded"] = "Kick In";
    EXPECT_FALSE(forgetting(style, "loaded").dictionary.contains("loaded"));

    const auto shown = preview(style);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.front().first, "OS_ICE_kick_loaded");
    for (const auto& [from, to] : shown) EXPECT_FALSE(to.empty()) << from;

    EXPECT_FALSE(canDelete(style, {}));
    EXPECT_TRUE(canDelete(style, {style}));
    style.name = "Beats";
    EXPECT_TRUE(canDelete(style, {}));
}

class NamingStyleSaverTest : public test::StudioTest {
protected:
    platform::ScopedManualClock clock;
    ScanViewModel model;

    void wait(double seconds) {
        clock->advance(platform::Seconds(seconds));
        MainScheduler::runDue();
    }
    std::optional<NamingProfile> stored(const NamingProfile::ID& id) {
        for (const auto& p : model.profileStore().savedProfiles())
            if (p.id == id) return p;
        return std::nullopt;
    }
    NamingProfile beats() {
        NamingProfile style = NamingTemplate(NamingTemplate::producer).profile();
        style.id = NamingProfile::ID::random();
        style.name = "Beats";
        return style;
    }
};

TEST_F(NamingStyleSaverTest, QuickKeystrokesWriteOnceAfterTheLast) {
    const auto style = beats();
    model.setProfile(style);
    NamingStyleSaver saver(model);
    for (const char* typed : {"B", "Be", "Bea", "Beat", "Beatz"}) {
        auto edited = model->profile;
        edited.name = typed;
        model.setProfile(edited);
        EXPECT_EQ(model->profile.name, typed) << "each keystroke is published";
        wait(0.1);
    }
    EXPECT_EQ(MainScheduler::pendingJobs(), 1u);
    EXPECT_FALSE(stored(style.id));
    wait(0.29);
    EXPECT_FALSE(stored(style.id));
    wait(0.01);
    ASSERT_TRUE(stored(style.id));
    EXPECT_EQ(stored(style.id)->name, "Beatz");
    EXPECT_FALSE(saver.isPending());
}

TEST_F(NamingStyleSaverTest, ChoosingAnotherStyleSoonAfterAnEditKeepsTheEdit) {
    const auto style = beats();
    model.setProfile(style);
    NamingStyleSaver saver(model);
    auto edited = style;
    edited.format = "{FAMILY} {name}";
    model.setProfile(edited);
    wait(0.2);
    const auto other = NamingTemplate(NamingTemplate::engineer).profile();
    model.setProfile(other);
    wait(1);
    ASSERT_TRUE(stored(style.id));
    EXPECT_EQ(stored(style.id)->format, "{FAMILY} {name}");
    EXPECT_FALSE(stored(other.id)) << "the chosen style was not edited";
    EXPECT_EQ(model->profile, other);
}

}  // namespace
}  // namespace tavrel::app
