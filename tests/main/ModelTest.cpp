#include "main/Model.h"

#include "Fixture.h"
#include "Support.h"

#include <QCoreApplication>

namespace tavrel::uninstaller::test {
namespace {

using Paths = std::vector<fs::path>;

struct ModelTest : HomeFixture {
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    bool quits = true;
    int quitAsked = 0;

    Model::Setup setup() {
        keyring->items.emplace("com.oskiva.tavrel.account", "token");
        return {folders, root / "opt",
                [this](const Paths&) { return ++quitAsked, quits; }, keyring,
                [](const fs::path&) { return false; }};
    }
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(ModelTest, WithNoCopyLeftoversStillGoAndSignInIsForgotten) {
    write(folders.cacheHome / "Tavrel/x");
    write(folders.configHome / "Tavrel/settings.json", "{}");
    Model model(false, setup());
    model.setEverything(true);
    model.uninstall();
    EXPECT_EQ(model.stage(), Model::Stage::working);
    settle();
    EXPECT_EQ(model.stage(), Model::Stage::done);
    EXPECT_EQ(model.removedCount(), 2);
    EXPECT_TRUE(model.failed().empty());
    EXPECT_TRUE(keyring->items.empty());
    EXPECT_FALSE(fs::exists(folders.configHome / "Tavrel"));
}

TEST_F(ModelTest, ToggleBeforeTheBlockStartsCounts) {
    write(folders.configHome / "Tavrel/settings.json", "{}");
    Model model(true, setup());
    model.uninstall();
    model.setEverything(true);
    settle();
    EXPECT_EQ(model.removedCount(), 1);
    EXPECT_TRUE(keyring->items.empty());
}

TEST_F(ModelTest, AllFailingGivesNothingRemoved) {
    write(folders.cacheHome / "Tavrel/x");
    write(folders.cacheHome / "Harrowdesk/x");
    write(folders.dataHome / "Trash");  // our Trash cannot be made; the fallback declines
    Model model(true, setup());
    model.uninstall();
    settle();
    EXPECT_EQ(model.stage(), Model::Stage::done);
    EXPECT_EQ(model.removedCount(), 0);
    EXPECT_EQ(model.failed().size(), 2u);
    EXPECT_FALSE(keyring->items.empty());  // everything was off
}

TEST_F(ModelTest, StillOpenThenUninstallAgainReachesDone) {
    write(folders.cacheHome / "Tavrel/x");
    quits = false;
    Model model(true, setup());
    model.uninstall();
    settle();
    EXPECT_EQ(model.stage(), Model::Stage::stillOpen);
    EXPECT_TRUE(fs::exists(folders.cacheHome / "Tavrel"));
    quits = true;
    model.uninstall();
    settle();
    EXPECT_EQ(model.stage(), Model::Stage::done);
    EXPECT_EQ(model.removedCount(), 1);
    EXPECT_EQ(quitAsked, 2);
}

TEST_F(ModelTest, MakersFolderGoesOnlyWhenItHeldOurCopyAndIsThenEmpty) {
    struct Case {
        const char* name;
        bool ourCopy;
        const char* other;  // another entry left in the maker's folder
        bool removed;
    };
    for (const Case& c : {Case{"our copy alone", true, nullptr, true},
                          Case{"hidden entry stays with it", true, ".settings", false},
                          Case{"another program", true, "Other", false},
                          Case{"no copy of ours, only hidden", false, ".settings", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        SetUp();
        const fs::path maker = folders.homeApplications() / "Oskiva";
        fs::create_directories(maker);
        if (c.ourCopy) install(maker / "Tavrel");
        if (c.other) write(maker / c.other / "keep");
        Model model(true, setup());
        model.uninstall();
        settle();
        EXPECT_EQ(fs::exists(maker), !c.removed);
        if (c.other) {
            EXPECT_TRUE(fs::exists(maker / c.other / "keep"));
        }
        EXPECT_FALSE(fs::exists(folders.dataHome / "Trash/files/Oskiva"));
    }
}

}  // namespace
}  // namespace tavrel::uninstaller::test
