#include "main/Look.h"
#include "main/UninstallView.h"
#include "main/Window.h"

#include "Fixture.h"
#include "Support.h"
#include "TestSupport/Pictures.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <functional>

namespace tavrel::uninstaller::test {
namespace {

struct WindowTest : HomeFixture {
    Model::Setup inert() {
        return {folders, root / "opt", [](const std::vector<fs::path>&) { return true; },
                std::make_shared<MemoryKeyring>(), [](const fs::path&) { return false; }};
    }
};

TEST_F(WindowTest, LeftoversAloneAreNoInstalledCopy) {
    write(folders.cacheHome / "Tavrel/pictures/a.png");
    write(folders.dataHome / "Tavrel/hub/state.json");
    EXPECT_FALSE(copyInstalled(folders, root / "opt"));
    UninstallWindow window(copyInstalled(folders, root / "opt"), inert());
    EXPECT_FALSE(window.model().installed());
    EXPECT_EQ(window.view().findChild<QLabel*>("message")->text(),
              QStringLiteral("Tavrel isn't in Applications. Its leftovers go to the Trash."));
    install(root / "opt/Tavrel");
    EXPECT_TRUE(copyInstalled(folders, root / "opt"));
}

TEST_F(WindowTest, FixedSizeAndOnlyACloseButton) {
    UninstallWindow window(true, inert());
    EXPECT_EQ(window.size(), QSize(460, 268));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.windowTitle().isEmpty());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(WindowTest, DarkDesktopPaletteStillDrawsLight) {
    const QPalette before = QApplication::palette();
    QPalette dark;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) dark.setColor(role, QColor(30, 30, 30));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) dark.setColor(role, Qt::white);
    QApplication::setPalette(dark);
    UninstallWindow window(true, inert());
    const QImage image = tavrel::test::grab(window);
    QApplication::setPalette(before);
    tavrel::test::keepPicture(image, "uninstaller-window-dark-desktop");
    EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, 230, 1), Look::top()));
    EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, 230, 267), Look::bottom()));
    EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, 2, 134), QColor(0xF9, 0xF9, 0xF8), 4));
    EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, 459, 267), Look::bottom()));
    EXPECT_TRUE(tavrel::test::near(window.view().findChild<QLabel*>("message")->palette().color(QPalette::WindowText),
                                   Look::grey()));
}

TEST_F(WindowTest, ClosingAtAnyStageEndsTheProgram) {
    for (auto stage : {Model::Stage::confirm, Model::Stage::working, Model::Stage::stillOpen, Model::Stage::done}) {
        SCOPED_TRACE(int(stage));
        UninstallWindow window(true, inert());
        window.model().setStage(stage);
        window.present();
        // The event loop ends with the window; one still running after twenty
        // more turns ends with 7 instead.
        int turns = 0;
        std::function<void()> turn = [&] {
            if (++turns == 20) QCoreApplication::exit(7);
            else QTimer::singleShot(0, qApp, turn);
        };
        QTimer::singleShot(0, &window, [&] {
            window.close();
            QTimer::singleShot(0, qApp, turn);
        });
        EXPECT_EQ(QApplication::exec(), 0);
    }
}

}  // namespace
}  // namespace tavrel::uninstaller::test
