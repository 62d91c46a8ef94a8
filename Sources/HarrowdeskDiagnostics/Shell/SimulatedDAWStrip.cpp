#include "Sources/HarrowdeskDiagnostics/Shell/SimulatedDAWStrip.h"

#include "Platform/SimulatedStudio/SimulatedStudio.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/Support/Places.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarMenu.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tavrel::app {

namespace SimulatedDAWs {

namespace {
// Never torn down: a read may still be under way when the program ends.
platform::SimulatedStudio*& owned() {
    static platform::SimulatedStudio* studio = nullptr;
    return studio;
}
platform::SimulatedStudio* gShown = nullptr;
}  // namespace

platform::StudioLive live(const std::filesystem::path& home) {
    const std::filesystem::path source(TAVREL_SOURCE_ROOT);
    platform::StudioLive live{.set = DemoSession::liveForSimulator(),
                              .home = home,
                              .stub = source / "Platform/SimulatedLive/stub_live"};
    live.installScript = []() -> std::optional<std::filesystem::path> {
        auto bundled = RemoteScriptInstaller::bundledFolder();
        std::error_code error;
        if (!bundled || !std::filesystem::is_directory(*bundled, error))
            bundled = std::filesystem::path(TAVREL_SOURCE_ROOT) / "Resources/AbletonRemoteScript" /
                      RemoteScriptInstaller::scriptFolderName;
        if (!RemoteScriptInstaller::install(bundled).succeeded()) return std::nullopt;
        return RemoteScriptInstaller::remoteScriptsFolder();
    };
    return live;
}

void start() {
    if (owned()) return;
    platform::setClock(std::make_shared<platform::RunningClock>());
    const auto folder = Places::productSupport() / "Simulated DAWs";
    // The simulated DAWs' preferences, logs and libraries never reach the real
    // home. Kept short: our script's socket lives in it, and a socket's path
    // holds at most 107 bytes.
    const auto home = Places::productSupport() / "DAW Home";
    Places::setDAWHome(home);
    owned() = new platform::SimulatedStudio(
        folder, platform::SimulatedStudio::Sessions{.logic = DemoSession::forSimulator(),
                                                    .proTools = DemoSession::midnightDriveForSimulator(),
                                                    .proToolsPort = ScanViewModel::proToolsPort(),
                                                    .live = live(home)});
    owned()->install();
    gShown = owned();
}

platform::SimulatedStudio* studio() { return gShown; }

void setStudio(platform::SimulatedStudio* studio) { gShown = studio; }

}  // namespace SimulatedDAWs

SimulatedDAWStrip::SimulatedDAWStrip(platform::SimulatedStudio& studio, ScanViewModel& scanner, QWidget* parent)
    : QWidget(parent), studio_(studio), scanner_(scanner) {
    setObjectName("simulatedDAWs");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(new KitLabel(notice, Theme::small.withWeight(QFont::Medium), Theme::amber, this));
    logic_ = new KitLabel(QString(), Theme::small, Theme::grey, this);
    row->addWidget(logic_);
    logicButton_ = new StyledButton(QString(), OutlineButtonStyle{.small = true, .compact = true}, this);
    row->addWidget(logicButton_);
    proTools_ = new KitLabel(QString(), Theme::small, Theme::grey, this);
    row->addWidget(proTools_);
    proToolsButton_ = new StyledButton(QString(), OutlineButtonStyle{.small = true, .compact = true}, this);
    row->addWidget(proToolsButton_);
    live_ = new KitLabel(QString(), Theme::small, Theme::grey, this);
    row->addWidget(live_);
    liveButton_ = new StyledButton(QString(), OutlineButtonStyle{.small = true, .compact = true}, this);
    row->addWidget(liveButton_);
    row->addStretch(1);
    session_ = new KitLabel(QString(), Theme::small, Theme::ink, this);
    row->addWidget(session_);

    connect(logicButton_, &QAbstractButton::clicked, this, [this] {
        if (studio_.logicRunning())
            studio_.quitLogic();
        else
            studio_.startLogic();
        // The workspace has no notifications: the watcher looks now.
        OpenProjectsWatcher::shared().noticeWorkspace();
        refresh();
    });
    connect(proToolsButton_, &QAbstractButton::clicked, this, [this] {
        if (studio_.proToolsRunning()) {
            studio_.quitProTools();
        } else {
            try {
                studio_.startProTools();
            } catch (const std::exception&) {
                // Another program holds the port; the line says it did not start.
            }
        }
        OpenProjectsWatcher::shared().noticeWorkspace();
        refresh();
    });
    connect(liveButton_, &QAbstractButton::clicked, this, [this] {
        liveProblem_.clear();
        if (studio_.liveRunning()) {
            studio_.quitLive();
        } else {
            try {
                studio_.startLive();
            } catch (const std::exception& failure) {
                liveProblem_ = std::string("Ableton Live did not start: ") + failure.what() + ".";
            }
        }
        OpenProjectsWatcher::shared().noticeWorkspace();
        refresh();
    });
    connect(&scanner_, &ScanViewModel::changed, this, &SimulatedDAWStrip::refresh);
    connect(&OpenProjectsWatcher::shared(), &OpenProjectsWatcher::changed, this, &SimulatedDAWStrip::refresh);
    refresh();
}

std::string SimulatedDAWStrip::logicLine(const platform::SimulatedStudio& studio) {
    if (!studio.logicRunning()) return "Logic Pro is not running.";
    return "Logic Pro runs " + studio.logicProjectFile().stem().string() + ".";
}

std::string SimulatedDAWStrip::proToolsLine(const platform::SimulatedStudio& studio) {
    const auto file = studio.proToolsSessionFile();
    if (!file) return {};
    if (!studio.proToolsRunning()) return "Pro Tools is not running.";
    return "Pro Tools runs " + file->stem().string() + ".";
}

std::string SimulatedDAWStrip::liveLine() const {
    const auto file = studio_.liveSetFile();
    if (!file) return {};
    if (!liveProblem_.empty()) return liveProblem_;
    if (!studio_.liveRunning()) return "Ableton Live is not running.";
    return "Ableton Live runs " + file->stem().string() + ".";
}

QString SimulatedDAWStrip::sessionText() const {
    std::string text = MenuBarMenu::statusLine(scanner_);
    if (scanner_->isScanning) text = "Reading the session…";
    if (const auto& note = OpenProjectsWatcher::shared().note()) text += "  ·  " + *note;
    return QString::fromStdString(text);
}

void SimulatedDAWStrip::refresh() {
    logic_->setText(QString::fromStdString(logicLine(studio_)));
    logicButton_->setText(studio_.logicRunning() ? "Quit Logic" : "Start Logic");
    const bool hasProTools = studio_.proToolsSessionFile().has_value();
    proTools_->setVisible(hasProTools);
    proToolsButton_->setVisible(hasProTools);
    proTools_->setText(QString::fromStdString(proToolsLine(studio_)));
    proToolsButton_->setText(studio_.proToolsRunning() ? "Quit Pro Tools" : "Start Pro Tools");
    const bool hasLive = studio_.liveSetFile().has_value();
    live_->setVisible(hasLive);
    liveButton_->setVisible(hasLive);
    live_->setText(QString::fromStdString(liveLine()));
    liveButton_->setText(studio_.liveRunning() ? "Quit Live" : "Start Live");
    session_->setText(sessionText());
    updateGeometry();
}

QSize SimulatedDAWStrip::sizeHint() const { return {QWidget::sizeHint().width(), height}; }

void SimulatedDAWStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::sideGround.color());
    p.fillRect(QRect(0, height - 1, width(), 1), Theme::line.color());
}

}  // namespace tavrel::app
