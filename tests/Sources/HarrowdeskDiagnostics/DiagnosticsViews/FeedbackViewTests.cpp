#include "Sources/HarrowdeskDiagnostics/Diagnostics/DiagnosticsViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackModel.h"
#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackView.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;

// A diagnostics model that reads nothing of this computer.
DiagnosticsViewModel::Environment quietEnvironment() {
    DiagnosticsViewModel::Environment env;
    env.snapshot = [] { return PermissionSnapshot{}; };
    env.liveStatus = [] { return DiagnosticsViewModel::LiveStatus{}; };
    env.proToolsStatus = [] { return DiagnosticsViewModel::ProToolsStatus{}; };
    env.background = [](std::function<void()>) {};
    return env;
}

FeedbackSystem fixedSystem() {
    PermissionSnapshot permissions;
    permissions.accessibility = PermissionState::granted;
    return {"1.3.0", std::nullopt, "Debian GNU/Linux 12 (bookworm)", permissions};
}

class FeedbackViewTest : public test::AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        model.setSystemSource(fixedSystem);
        FeedbackView::setSavePanel([this](const FeedbackView::SaveRequest& request) {
            requests.push_back(request.proposedName);
            return chosen;
        });
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        FeedbackView::setSavePanel(nullptr);
        FeedbackView::setPasteboard(nullptr);
        AppStateTest::TearDown();
    }
    template <class T>
    static T* find(QWidget& root, const char* name) {
        auto* found = root.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget& root, const char* name) {
        auto* button = find<QAbstractButton>(root, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    }
    static void type(QWidget& root, const QString& text) {
        auto* editor = find<QPlainTextEdit>(root, "editor");
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }

    FeedbackModel model;
    DiagnosticsViewModel diagnostics{quietEnvironment(), false};
    std::optional<fs::path> chosen;
    std::vector<std::string> requests;
    test::TempDir dir;
};

TEST_F(FeedbackViewTest, CopyPutsTheTrimmedWordsOnTheClipboard) {
    FeedbackView view(model, diagnostics);
    view.show();
    EXPECT_TRUE(find<KitLabel>(view, "placeholder")->isVisible());
    EXPECT_FALSE(find<QWidget>(view, "actions")->isEnabled());

    type(view, "  hello ");
    QTest::keyClick(find<QPlainTextEdit>(view, "editor"), Qt::Key_Return);
    EXPECT_EQ(model.text(), "  hello \n");
    EXPECT_FALSE(find<KitLabel>(view, "placeholder")->isVisible());
    EXPECT_TRUE(find<QWidget>(view, "actions")->isEnabled());
    EXPECT_FALSE(find<KitLabel>(view, "saved")->isVisible());

    click(view, "includeSystem");
    EXPECT_FALSE(model.includeSystem());
    click(view, "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
    EXPECT_EQ(find<KitLabel>(view, "saved")->text(), "Copied.");
    EXPECT_TRUE(find<KitLabel>(view, "saved")->isVisible());

    // Typing keeps the note; the system block follows the switch.
    type(view, "x");
    EXPECT_EQ(find<KitLabel>(view, "saved")->text(), "Copied.");
    click(view, "includeSystem");
    click(view, "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "hello \nx\n\n\u2014\nTavrel 1.3.0\nmacOS Debian GNU/Linux 12 (bookworm)\nLogic not running\n"
              "accessibility granted, input monitoring ?");
}

TEST_F(FeedbackViewTest, BlankWordsDisableTheRowAndHideThePlaceholder) {
    FeedbackView view(model, diagnostics);
    view.show();
    type(view, "  ");
    QTest::keyClick(find<QPlainTextEdit>(view, "editor"), Qt::Key_Return);
    EXPECT_FALSE(find<KitLabel>(view, "placeholder")->isVisible());
    EXPECT_FALSE(find<QWidget>(view, "actions")->isEnabled());
    click(view, "copy");
    EXPECT_EQ(model.saved(), std::nullopt);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(FeedbackViewTest, TheReportSwitchWaitsForAReport) {
    model.setText("hi");
    model.setIncludeSystem(false);
    FeedbackView view(model, diagnostics);
    view.show();
    auto* reportSwitch = find<SwitchToggle>(view, "includeReport");
    auto* hint = find<KitLabel>(view, "reportHint");
    EXPECT_FALSE(reportSwitch->isEnabled());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Run diagnostics in settings to add it.");
    click(view, "includeReport");
    EXPECT_FALSE(model.includeReport());

    diagnostics.setReportMarkdown("# Tavrel diagnostics");
    EXPECT_TRUE(reportSwitch->isEnabled());
    EXPECT_FALSE(hint->isVisible());
    click(view, "includeReport");
    EXPECT_TRUE(model.includeReport());
    click(view, "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hi\n\n\u2014\n# Tavrel diagnostics");

    // The switch keeps its value when the report goes; the message drops it.
    diagnostics.setReportMarkdown(std::nullopt);
    EXPECT_TRUE(model.includeReport());
    EXPECT_FALSE(reportSwitch->isEnabled());
    click(view, "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hi");
}

TEST_F(FeedbackViewTest, SaveWritesWhereTheUserChoseAndCancelChangesNothing) {
    model.setText("hi");
    model.setIncludeSystem(false);
    FeedbackView view(model, diagnostics);
    view.show();
    click(view, "copy");

    click(view, "save");
    EXPECT_EQ(requests, std::vector<std::string>{"tavrel-feedback.txt"});
    EXPECT_EQ(model.saved(), "Copied.") << "a cancelled panel keeps the note";

    chosen = dir / "feedback.txt";
    click(view, "save");
    EXPECT_EQ(Files::read(*chosen), "hi");
    EXPECT_EQ(find<KitLabel>(view, "saved")->text(), "Saved.");

    chosen = dir.path();  // a folder: the write fails
    click(view, "save");
    EXPECT_EQ(find<KitLabel>(view, "saved")->text(), "Could not save.");
}

TEST_F(FeedbackViewTest, TheWindowIsOneAndKeepsItsState) {
    FeedbackWindow window(model, diagnostics);
    window.bringForward();
    EXPECT_EQ(window.objectName(), "feedback");
    EXPECT_EQ(window.windowTitle(), "Send Feedback");
    EXPECT_EQ(window.width(), 520);
    type(window, "kept");
    window.close();
    window.bringForward();
    EXPECT_EQ(find<QPlainTextEdit>(window, "editor")->toPlainText(), "kept");
    // A second view over the same model shows the same words.
    {
        FeedbackView again(model, diagnostics);
        EXPECT_EQ(find<QPlainTextEdit>(again, "editor")->toPlainText(), "kept");
    }
    // The view that went no longer hears the models; the window still does.
    diagnostics.setReportMarkdown("# report");
    model.setText("");
    EXPECT_TRUE(find<KitLabel>(window, "placeholder")->isVisible());
    EXPECT_TRUE(find<SwitchToggle>(window, "includeReport")->isEnabled());
}

class ScreenshotTestFeedback : public FeedbackViewTest {};

TEST_F(ScreenshotTestFeedback, FeedbackViewDarkAndLight) {
    struct Case {
        AppAppearance appearance;
        const char* name;
        QColor ground, field;
        bool withReport;
    };
    const Case cases[] = {
        {AppAppearance::Case::dark, "feedback-dark", QColor(0x0B0B0B), QColor(0x060606), false},
        {AppAppearance::Case::light, "feedback-light", QColor(0xF7F6F3), QColor(0xEDECE8), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useAppearance(c.appearance);
        FeedbackModel shown;
        shown.setSystemSource(fixedSystem);
        if (c.withReport) {
            diagnostics.setReportMarkdown("# report");
            shown.setText("The export stopped at the second session.\nIt said the file was busy.");
            shown.setIncludeReport(true);
            shown.setSaved("Copied.");
        }
        FeedbackView view(shown, diagnostics);
        view.show();
        QApplication::processEvents();
        const QImage picture = test::grab(view);
        test::keepPicture(picture, c.name);
        EXPECT_EQ(picture.width(), 2 * 520);
        EXPECT_FALSE(test::isBlank(picture));
        EXPECT_TRUE(test::near(test::colourAt(picture, 4, 4), c.ground));
        const QWidget* field = find<QPlainTextEdit>(view, "editor")->parentWidget();
        const QPoint fieldAt = field->mapTo(&view, QPoint(0, 0));
        EXPECT_EQ(fieldAt.x(), 22);
        EXPECT_GE(field->height(), 160);
        EXPECT_TRUE(test::near(test::colourAt(picture, fieldAt.x() + 200, fieldAt.y() + 150), c.field));
        // The rounded corner shows the page behind it.
        EXPECT_TRUE(test::near(test::colourAt(picture, fieldAt.x() + 0.5, fieldAt.y() + 0.5), c.ground, 12));
    }
}

}  // namespace
}  // namespace tavrel::app
