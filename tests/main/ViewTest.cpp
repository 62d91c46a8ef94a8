#include "main/Look.h"
#include "main/UninstallView.h"

#include "Support.h"
#include "TestSupport/Pictures.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace tavrel::uninstaller::test {
namespace {

using Stage = Model::Stage;
using Failures = std::vector<Remover::Failure>;

// A model that does nothing real: no keyring, no Trash, nobody to quit.
Model::Setup inert() {
    return {Folders::forUser(), "/nonexistent", [](const std::vector<fs::path>&) { return true; },
            std::make_shared<MemoryKeyring>(), [](const fs::path&) { return false; }};
}

Failures failures(int count) {
    Failures made;
    for (int i = 0; i < count; ++i)
        made.emplace_back(fs::path(QDir::homePath().toStdString()) / ("item " + std::to_string(i)), "Permission denied");
    return made;
}

class TrashCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

struct Shown {
    QString title, message;
    bool checkbox;
    QStringList buttons;  // visible, left to right
};

struct ViewFixture : ::testing::Test {
    Model model{true, inert()};
    int closes = 0;
    UninstallView view{model, [this] { ++closes; }};

    template <typename T = QWidget>
    T* find(const char* name) {
        return view.findChild<T*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) { return find(name)->isVisibleTo(&view); }
    Shown state() {
        Shown s{view.title(), find<QLabel>("message")->text(), shown("everything"), {}};
        for (const char* name : {"openTrash", "cancel", "removing", "uninstall", "tryAgain", "done"})
            if (shown(name)) s.buttons << QString::fromLatin1(name);
        return s;
    }
    void set(Stage stage, int failed = 0) {
        model.setFailed(failures(failed));
        model.setStage(stage);
    }
};

TEST_F(ViewFixture, EachStageShowsItsTitleMessageAndButtons) {
    struct Case {
        Stage stage;
        int failed;
        Shown expected;
    };
    const Case cases[] = {
        {Stage::confirm, 0, {"Uninstall Tavrel", "Tavrel goes to the Trash. Your projects and exports stay.", true, {"cancel", "uninstall"}}},
        {Stage::working, 0, {"Uninstall Tavrel", "Tavrel goes to the Trash. Your projects and exports stay.", true, {"removing"}}},
        {Stage::stillOpen, 0, {"Uninstall Tavrel", "Tavrel is still open. Quit it, then try again.", false, {"cancel", "tryAgain"}}},
        {Stage::done, 0, {"Tavrel is uninstalled", "Everything is in the Trash if you change your mind.", false, {"openTrash", "done"}}},
        {Stage::done, 2, {"Almost done", "Some items couldn't be moved:", false, {"done"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.stage) * 10 + c.failed);
        set(c.stage, c.failed);
        const Shown s = state();
        EXPECT_EQ(s.title, c.expected.title);
        EXPECT_EQ(find<QLabel>("title")->text(), c.expected.title);
        EXPECT_EQ(s.message, c.expected.message);
        EXPECT_EQ(s.checkbox, c.expected.checkbox);
        EXPECT_EQ(s.buttons, c.expected.buttons);
    }
    EXPECT_EQ(find<QLabel>("removing")->text(), QStringLiteral("Removing\u2026"));
}

TEST(ViewTest, NotInstalledSaysSo) {
    Model model(false, inert());
    UninstallView view(model, [] {});
    EXPECT_EQ(view.findChild<QLabel*>("message")->text(),
              QStringLiteral("Tavrel isn't in Applications. Its leftovers go to the Trash."));
}

TEST_F(ViewFixture, SevenFailuresShowFourRowsAndNoCount) {
    set(Stage::done, 7);
    for (int i = 0; i < 4; ++i) {
        auto* row = find<MiddleElidedLabel>(QStringLiteral("row%1").arg(i).toLatin1().constData());
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->isHidden());
        EXPECT_EQ(row->text(), QStringLiteral("~/item %1").arg(i));
    }
    EXPECT_FALSE(find("row4"));
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->isHidden()) {
            EXPECT_FALSE(label->text().contains('7')) << label->text().toStdString();
        }
    }
    EXPECT_EQ(state().buttons, QStringList{"done"});
}

TEST_F(ViewFixture, KeysPressTheStagesButtons) {
    struct Case {
        Stage stage;
        int failed;
        Qt::Key key;
        int closes;
        Stage after;
    };
    // Uninstall and Try Again start the work: the stage turns to working.
    const Case cases[] = {
        {Stage::confirm, 0, Qt::Key_Escape, 1, Stage::confirm},
        {Stage::stillOpen, 0, Qt::Key_Escape, 1, Stage::stillOpen},
        {Stage::working, 0, Qt::Key_Escape, 0, Stage::working},
        {Stage::done, 0, Qt::Key_Escape, 0, Stage::done},
        {Stage::done, 3, Qt::Key_Escape, 0, Stage::done},
        {Stage::confirm, 0, Qt::Key_Return, 0, Stage::working},
        {Stage::stillOpen, 0, Qt::Key_Return, 0, Stage::working},
        {Stage::working, 0, Qt::Key_Return, 0, Stage::working},
        {Stage::done, 0, Qt::Key_Return, 1, Stage::done},
        {Stage::done, 3, Qt::Key_Enter, 1, Stage::done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.stage)) + " " + std::to_string(c.key));
        set(c.stage, c.failed);
        closes = 0;
        QTest::keyClick(&view, c.key);
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(model.stage(), c.after);
    }
}

TEST_F(ViewFixture, CheckboxFlipsTheModelExceptWhileWorking) {
    auto* box = find<EverythingBox>("everything");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(model.everything());
    EXPECT_TRUE(box->on());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, box->height() / 2));  // the text takes clicks too
    EXPECT_FALSE(model.everything());
    model.setStage(Stage::working);
    model.setEverything(true);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(model.everything());
    EXPECT_TRUE(box->on());
}

TEST_F(ViewFixture, OpenTrashAsksForTheTrash) {
    TrashCatcher catcher;
    QDesktopServices::setUrlHandler("trash", &catcher, "open");
    set(Stage::done);
    find<QAbstractButton>("openTrash")->click();
    QDesktopServices::unsetUrlHandler("trash");
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl("trash:///")});
}

TEST(DisplayPathTest, OnlyALeadingHomeFolderBecomesTilde) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/home/a/x", "/home/a", "~/x"},
        {"/home/a/Library/Caches/Tavrel", "/home/a/", "~/Library/Caches/Tavrel"},
        {"/home/ab/x", "/home/a", "/home/ab/x"},
        {"/srv/home/a/x", "/home/a", "/srv/home/a/x"},
        {"/home/a", "/home/a", "/home/a"},
        {"/opt/Tavrel", "/", "/opt/Tavrel"},
    };
    for (const auto& [path, home, shown] : cases)
        EXPECT_EQ(UninstallView::displayPath(path, home), QString::fromLatin1(shown)) << path << " in " << home;
}

// Pictures of every stage, judged by size and sampled colours.
struct ScreenshotTest : ::testing::Test {
    static void SetUpTestSuite() { Look::registerFonts(); }
    QImage picture(Model& model, const QString& name) {
        UninstallView view(model, [] {});
        const QImage image = tavrel::test::grab(view);
        tavrel::test::keepPicture(image, name);
        EXPECT_EQ(image.size(), QSize(920, 536));
        EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, 230, 1), Look::top()));
        EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, 230, 267), Look::bottom()));
        return image;
    }
    static QPointF centreOf(UninstallView& view, const char* name) {
        QWidget* child = view.findChild<QWidget*>(QString::fromLatin1(name));
        return child ? QRectF(child->mapTo(&view, QPoint()), QSizeF(child->size())).center() : QPointF(-1, -1);
    }
};

TEST_F(ScreenshotTest, Confirm) {
    Model model(true, inert());
    const QImage image = picture(model, "uninstaller-confirm");
    UninstallView view(model, [] {});
    tavrel::test::grab(view);
    // The primary pill is dark ink at its left end, the box white.
    const QPointF uninstall = centreOf(view, "uninstall");
    EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, uninstall.x() - 30, uninstall.y()), Look::ink()));
    EXPECT_TRUE(tavrel::test::contains(image, Look::ink()));
    EXPECT_FALSE(tavrel::test::contains(image, Look::accent()));
}

TEST_F(ScreenshotTest, ConfirmNotInstalled) {
    Model model(false, inert());
    picture(model, "uninstaller-confirm-not-installed");
}

TEST_F(ScreenshotTest, WorkingDrawsTheBoxOnAndNoPill) {
    Model model(true, inert());
    model.setStage(Stage::working);
    model.setEverything(true);
    const QImage image = picture(model, "uninstaller-working");
    UninstallView view(model, [] {});
    tavrel::test::grab(view);
    const QPointF box = view.findChild<QWidget*>("everything")->mapTo(&view, QPoint(2, 0)) +
                        QPointF(0, view.findChild<QWidget*>("everything")->height() / 2.0);
    EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, box.x(), box.y()), Look::accent()));
    // Where the Uninstall pill's left end stood, the background shows.
    EXPECT_GT(tavrel::test::colourAt(image, 350, 230).lightness(), 235);
}

TEST_F(ScreenshotTest, StillOpen) {
    Model model(true, inert());
    model.setStage(Stage::stillOpen);
    picture(model, "uninstaller-still-open");
}

TEST_F(ScreenshotTest, DoneClean) {
    Model model(true, inert());
    model.setStage(Stage::done);
    picture(model, "uninstaller-done");
}

TEST_F(ScreenshotTest, DoneWithFailures) {
    Model model(true, inert());
    Failures failed = failures(6);
    failed[1].first = "/opt/Tavrel/a/very/long/path/that/cannot/fit/on/one/line/of/the/uninstaller/window/at/all/end";
    model.setFailed(failed);
    model.setStage(Stage::done);
    const QImage image = picture(model, "uninstaller-done-failures");
    // The buttons stay inside the window, above its foot.
    UninstallView view(model, [] {});
    tavrel::test::grab(view);
    const QPointF done = centreOf(view, "done");
    EXPECT_LT(done.y() + 16, 268);
    EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(image, done.x() - 20, done.y()), Look::ink()));
}

}  // namespace
}  // namespace tavrel::uninstaller::test

#include "ViewTest.moc"
