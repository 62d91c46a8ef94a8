#include "ShellTestSupport.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ActionCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

// The menus as text: "Title (⌘R)", "—" for a separator, "!" before a disabled item.
class ActionCommandsTest : public ShellTest {
protected:
    struct Menus {
        QMenuBar bar;
        QMenu* application = bar.addMenu("Tavrel");
        QMenu* file = bar.addMenu("File");
        QMenu* view;
        std::unique_ptr<ActionCommands> commands;
        Menus(ScanViewModel& scanner) {
            view = new QMenu("View", &bar);
            view->addAction("Enter Full Screen");
            commands = std::make_unique<ActionCommands>(scanner, bar, *application, *file, *view);
            bar.addMenu(view);
        }
        QMenu* menu(const QString& title) const {
            for (auto* action : bar.actions())
                if (action->menu() && action->text() == title) return action->menu();
            return nullptr;
        }
    };
    static std::vector<std::string> lines(const QMenu& menu) {
        std::vector<std::string> out;
        for (const auto* item : menu.actions()) {
            if (item->isSeparator()) {
                out.push_back("—");
                continue;
            }
            std::string line = item->isEnabled() ? "" : "!";
            line += item->text().toStdString();
            const auto id = ActionCommands::idOf(item).toStdString();
            if (const auto* action = AppAction::find(id); action && action->key)
                line += " (" + *AppAction::shortcutText(*action) + ")";
            else if (!item->shortcut().isEmpty())
                line += " [" + item->shortcut().toString().toStdString() + "]";
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(ActionCommandsTest, TheFullEditionsMenusReadAsTheTable) {
    ScanViewModel scanner;
    Menus menus(scanner);
    using L = std::vector<std::string>;
    EXPECT_EQ(lines(*menus.file), (L{"Open Project… (⌘O)", "Open Project From Elsewhere… (⇧⌘O)"}));
    EXPECT_EQ(lines(*menus.application), (L{"Settings… [Ctrl+,]"}));
    EXPECT_EQ(lines(*menus.menu("Session")),
              (L{"Command Bar… [Ctrl+J]", "—", "Scan (⌘R)", "!Tick Every Track (⌥⌘A)", "!Tick Sure Tracks (⌥⌘S)",
                 "!Untick Every Track (⌥⌘N)", "!Name Unsure Tracks with ORVI (⌥⌘L)", "!Tidy… (⌘↩)",
                 "!Copy New Names (⇧⌘C)", "—", "!Put Colours Back (⌥⇧⌘L)", "!Delete Empty Tracks… (⇧⌘⌫)",
                 "!Remove Missing Plug-ins… (⇧⌘M)", "!Bounce in Place… (⇧⌘B)"}));
    EXPECT_EQ(lines(*menus.menu("Export")),
              (L{"Export… (⇧⌘E)", "!Export Now (⌃⌘E)", "!Export Several Projects… (⌥⇧⌘E)", "!Print Now (⌃⌘P)",
                 "Preview Stems… (⌥⌘E)"}));
    EXPECT_EQ(lines(*menus.menu("Clean Up")),
              (L{"Clean Up… (⇧⌘K)", "!Listen for Clean Up (⌥⌘K)", "!Clean… (⌃⌘K)"}));
    EXPECT_EQ(lines(*menus.menu("Sounds")),
              (L{"!Re-read the Sound Library (⌥⌘R)", "!Send Sound to Dovetone (⇧⌘D)"}));
    EXPECT_EQ(lines(*menus.view),
              (L{"Show Inspector (⌥⌘I)", "Go to Session (⌘1)", "Go to Export (⌘2)", "Go to Deliveries (⌘3)",
                 "Go to Projects (⌘4)", "Go to Library (⌘5)", "—", "Enter Full Screen"}));
}

TEST_F(ActionCommandsTest, OtherEditionsLeaveOutWhatTheyDoNotOffer) {
    using L = std::vector<std::string>;
    useEdition(Edition::Case::proTools);
    {
        ScanViewModel scanner;
        Menus menus(scanner);
        auto session = lines(*menus.menu("Session"));
        EXPECT_EQ(std::count(session.begin(), session.end(), "!Name Unsure Tracks with ORVI (⌥⌘L)"), 0);
        EXPECT_EQ(L(session.end() - 2, session.end()), (L{"—", "!Put Colours Back (⌥⇧⌘L)"}));
        EXPECT_EQ(lines(*menus.menu("Export")),
                  (L{"Export… (⇧⌘E)", "!Export Now (⌃⌘E)", "!Export Several Projects… (⌥⇧⌘E)",
                     "Preview Stems… (⌥⌘E)"}));
        EXPECT_TRUE(lines(*menus.menu("Sounds")).empty());
        EXPECT_EQ(lines(*menus.view)[1], "Go to Prep (⌘1)");
    }
    useEdition(Edition::Case::stemExporter);
    {
        ScanViewModel scanner;
        Menus menus(scanner);
        EXPECT_TRUE(lines(*menus.menu("Sounds")).empty());
        auto view = lines(*menus.view);
        EXPECT_EQ(std::count(view.begin(), view.end(), "Go to Library (⌘5)"), 0);
        auto exportMenu = lines(*menus.menu("Export"));
        EXPECT_EQ(std::count(exportMenu.begin(), exportMenu.end(), "!Print Now (⌃⌘P)"), 0);
    }
}

TEST_F(ActionCommandsTest, TheInspectorItemFollowsTheModelAtOnce) {
    ScanViewModel scanner;
    Menus menus(scanner);
    QAction* inspector = menus.view->actions().first();
    inspector->trigger();
    EXPECT_TRUE(scanner->showInspector);
    EXPECT_EQ(inspector->text(), "Hide Inspector");
    scanner.setShowInspector(false);
    EXPECT_EQ(inspector->text(), "Show Inspector");
}

TEST_F(ActionCommandsTest, KeyCommandsMapCommandToCtrlAndControlToMeta) {
    EXPECT_EQ(ActionCommands::keySequence(*AppAction::find("export_now")), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_E));
    EXPECT_EQ(ActionCommands::keySequence(*AppAction::find("tidy")), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(ActionCommands::keySequence(*AppAction::find("delete_empty_tracks")),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace));
    EXPECT_EQ(ActionCommands::keySequence(*AppAction::find("put_colours_back")),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_L));
}

TEST_F(ActionCommandsTest, SettingsAndTickItemsReachTheModel) {
    ScanViewModel scanner;
    Menus menus(scanner);
    menus.application->actions().first()->trigger();
    EXPECT_EQ(scanner->screen, AppScreen::settings);
    QAction* tickAll = menus.menu("Session")->actions()[3];
    EXPECT_FALSE(tickAll->isEnabled());
    scanner.update([](auto& s) {
        s.scan = SessionScan({}, 0, "Song", std::nullopt, {}, std::nullopt, true, 0, {}, std::nullopt);
    });
    EXPECT_TRUE(tickAll->isEnabled()) << "enabled states follow the model";
}

}  // namespace
}  // namespace tavrel::app
