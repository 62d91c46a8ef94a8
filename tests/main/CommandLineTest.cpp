#include "main/CommandLine.h"
#include "main/Look.h"
#include "main/UninstallView.h"

#include "Fixture.h"
#include "Support.h"
#include "TestSupport/Pictures.h"

#include <QProcess>

namespace tavrel::uninstaller::test {
namespace {

using CommandLine::Arguments;
using Mode = CommandLine::Mode;

TEST(CommandLineTest, ModeIsChosenFromTheArguments) {
    const std::pair<Arguments, Mode> cases[] = {
        {{"u"}, Mode::window},
        {{"u", "--plan", "--home", "h", "--apps", "a"}, Mode::plan},
        {{"u", "--run", "--home", "h", "--apps", "a"}, Mode::plan},
        {{"u", "--plan", "--home", "h", "--apps", "a", "--render", "p.png"}, Mode::plan},
        {{"u", "--plan", "--home", "h"}, Mode::window},
        {{"u", "--plan", "--home", "h", "--render", "p.png"}, Mode::render},
        {{"u", "--plan", "--home", "h", "--apps"}, Mode::window},
        {{"u", "--home", "h", "--apps", "a"}, Mode::window},
        {{"u", "--render", "p.png"}, Mode::render},
        {{"u", "--state", "done", "--render"}, Mode::window},
        {{"u", "--Plan", "--home", "h", "--apps", "a"}, Mode::window},
    };
    for (const auto& [arguments, mode] : cases) {
        std::string joined;
        for (const auto& a : arguments) joined += a + " ";
        EXPECT_EQ(CommandLine::choose(arguments), mode) << joined;
    }
}

TEST(CommandLineTest, AFlagsValueFollowsItsFirstOccurrence) {
    const Arguments arguments{"u", "--home", "--apps", "x", "--apps", "y", "--home", "z", "--into"};
    EXPECT_EQ(CommandLine::argument(arguments, "--home"), "--apps");
    EXPECT_EQ(CommandLine::argument(arguments, "--apps"), "x");
    EXPECT_EQ(CommandLine::argument(arguments, "--into"), std::nullopt);
    EXPECT_EQ(CommandLine::argument(arguments, "--render"), std::nullopt);
}

TEST(CommandLineTest, StateWordsSetTheModel) {
    struct Case {
        const char* word;
        Model::Stage stage;
        bool everything;
    };
    const Case cases[] = {{"confirm", Model::Stage::confirm, false}, {"working", Model::Stage::working, true},
                          {"done", Model::Stage::done, false},       {"open", Model::Stage::stillOpen, false},
                          {"stillOpen", Model::Stage::confirm, false}, {"", Model::Stage::confirm, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Model model(true, {Folders::forUser(), "/nonexistent", [](const std::vector<fs::path>&) { return true; },
                           std::make_shared<MemoryKeyring>(), {}});
        CommandLine::applyState(model, c.word);
        EXPECT_EQ(model.stage(), c.stage);
        EXPECT_EQ(model.everything(), c.everything);
    }
}

// Whole-program runs on temporary folders.
struct ProgramTest : HomeFixture {
    struct Run {
        int status;
        std::string out, err;
    };
    Run run(const QStringList& arguments, const fs::path& program = UNINSTALL_TAVREL) {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(root.string()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(folders.home.string()));
        environment.remove("DISPLAY");
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program.string()), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }
    QString path(const fs::path& p) const { return QString::fromStdString(p.string()); }
    fs::path apps() const { return root / "apps"; }
    QStringList planFor(QStringList more = {}) {
        return QStringList{"--home", path(folders.home), "--apps", path(apps())} + more;
    }
    // An install, a leftover and a setting.
    void leave() {
        install(apps() / "Tavrel");
        write(folders.cacheHome / "Tavrel/a");
        write(folders.configHome / "Tavrel/settings.json", "{}");
    }
    std::string listing(bool everything) const {
        return "app  " + (apps() / "Tavrel").string() + "\nleft " + (folders.cacheHome / "Tavrel").string() + "\n" +
               (everything ? "set  " + (folders.configHome / "Tavrel").string() + "\n" : "");
    }
};

TEST_F(ProgramTest, PlanListsInPlanOrder) {
    leave();
    for (bool everything : {false, true}) {
        SCOPED_TRACE(everything);
        const Run r = run(QStringList{"--plan"} + planFor(everything ? QStringList{"--everything"} : QStringList{}));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, listing(everything));
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(fs::exists(apps() / "Tavrel"));
}

TEST_F(ProgramTest, RunWithoutIntoListsAndMovesNothing) {
    leave();
    for (const QStringList& tail : {QStringList{}, QStringList{"--into"}}) {
        const Run r = run(QStringList{"--run"} + planFor(tail));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, listing(false) + "--run needs --into\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(fs::exists(apps() / "Tavrel"));
    EXPECT_TRUE(fs::exists(folders.cacheHome / "Tavrel"));
}

TEST_F(ProgramTest, RunMovesIntoTheFolderOrReportsEachFailure) {
    leave();
    write(root / "plain-file");
    Run r = run(QStringList{"--run"} + planFor({"--into", path(root / "plain-file/into")}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, listing(false) + "FAILED " + (apps() / "Tavrel").string() + ": Not a directory\nFAILED " +
                         (folders.cacheHome / "Tavrel").string() + ": Not a directory\n");
    EXPECT_EQ(r.err, "");

    r = run(QStringList{"--run"} + planFor({"--into", path(root / "into")}));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(root / "into/Tavrel/install.json"));
    EXPECT_FALSE(fs::exists(apps() / "Tavrel"));
    // Now nothing is left to plan: an empty plan runs clean.
    r = run(QStringList{"--run"} + planFor({"--into", path(root / "into")}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(ProgramTest, HomeTakesTheWordAfterItAndTheFirstOccurrenceCounts) {
    // Relative to the current folder: a home named "--apps".
    write(root / "--apps/.cache/Tavrel/a");
    install(apps() / "Tavrel");
    const Run r = run({"--plan", "--home", "--apps", path(apps()), "--apps", path(root / "elsewhere")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "app  " + (apps() / "Tavrel").string() + "\nleft " + (root / "--apps/.cache/Tavrel").string() + "\n");
}

TEST_F(ProgramTest, PlanWithRenderWritesNoPicture) {
    leave();
    const Run r = run(QStringList{"--plan"} + planFor({"--render", path(root / "p.png")}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, listing(false));
    EXPECT_FALSE(fs::exists(root / "p.png"));
}

TEST_F(ProgramTest, RenderWritesTheConfirmStageByDefault) {
    const Run r = run({"--render", "p.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rendered p.png\n");
    EXPECT_EQ(r.err, "");
    const QImage image(path(root / "p.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(920, 536));
    EXPECT_TRUE(tavrel::test::near(image.pixelColor(460, 1), Look::top()));
    EXPECT_TRUE(tavrel::test::near(image.pixelColor(460, 534), Look::bottom()));
    // Confirm: a dark Uninstall pill, no accent-filled box.
    EXPECT_TRUE(tavrel::test::near(image.pixelColor(700, 460), Look::ink()));
    EXPECT_FALSE(tavrel::test::contains(image, Look::accent()));
}

TEST_F(ProgramTest, APrivateCopyTakesItsFolderAwayWhenItEnds) {
    for (const char* name : {"tavrel-uninstall-Qw3rT9", "kept"}) {
        for (const QStringList& arguments :
             {QStringList{"--render", path(root / "p.png")}, QStringList{"--plan"} + planFor()}) {
            SCOPED_TRACE(std::string(name) + " " + arguments.front().toStdString());
            // As the application starts it: alone in a 0700 folder named by mkdtemp.
            const fs::path folder = root / name;
            fs::remove_all(folder);
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
            fs::copy_file(UNINSTALL_TAVREL, folder / "uninstall-tavrel");
            EXPECT_EQ(run(arguments, folder / "uninstall-tavrel").status, 0);
            EXPECT_EQ(fs::exists(folder / "uninstall-tavrel"), std::string_view(name) == "kept");
            EXPECT_EQ(fs::exists(folder), std::string_view(name) == "kept");
        }
    }
    EXPECT_TRUE(fs::exists(UNINSTALL_TAVREL));
}

TEST_F(ProgramTest, PictureThatCannotBeWrittenIsAFailedRender) {
    write(root / "plain-file");
    const Run r = run({"--render", path(root / "plain-file/p.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "render failed\n");
    EXPECT_EQ(r.err, "");
}

TEST(RenderTest, WorkingDrawsTheBoxOnAndRemoving) {
    Look::registerFonts();
    Model model(true, {Folders::forUser(), "/nonexistent", [](const std::vector<fs::path>&) { return true; },
                       std::make_shared<MemoryKeyring>(), {}});
    CommandLine::applyState(model, "working");
    const QImage image = CommandLine::picture(model);
    tavrel::test::keepPicture(image, "uninstaller-render-working");
    EXPECT_EQ(image.size(), QSize(920, 536));
    EXPECT_TRUE(tavrel::test::contains(image, Look::accent(), 0));
    // No primary pill where Uninstall's left end stands in confirm.
    EXPECT_GT(tavrel::test::colourAt(image, 350, 230).lightness(), 235);
    // "open" draws the still-open stage: Try Again's pill.
    Model open(true, {Folders::forUser(), "/nonexistent", [](const std::vector<fs::path>&) { return true; },
                      std::make_shared<MemoryKeyring>(), {}});
    CommandLine::applyState(open, "open");
    EXPECT_FALSE(tavrel::test::contains(CommandLine::picture(open), Look::accent()));
    UninstallView view(open, [] {});
    EXPECT_FALSE(view.findChild<QWidget*>("tryAgain")->isHidden());
}

}  // namespace
}  // namespace tavrel::uninstaller::test
