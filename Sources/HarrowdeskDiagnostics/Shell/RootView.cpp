#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"

#include "Sources/HarrowdeskDiagnostics/Shell/DriveOverlay.h"

#include "Sources/HarrowdeskDiagnostics/Shell/ApplyConfirmationView.h"

#include "Sources/HarrowdeskDiagnostics/Scan/NamingPage.h"
#include "Sources/HarrowdeskDiagnostics/Session/SessionPage.h"
#include "Sources/HarrowdeskDiagnostics/Session/EmptyTracksSheet.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"
#include "Sources/HarrowdeskDiagnostics/Shell/WindowOpener.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/PageToolbar.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tavrel::app {

namespace {
constexpr int entryHeight = 32;
constexpr int entriesTop = 64;
}  // namespace

// ---- Sidebar

Sidebar::Sidebar(ScanViewModel& scanner, QWidget* parent) : QWidget(parent), scanner_(scanner) {
    setFixedWidth(width);
    connect(&scanner_, &ScanViewModel::changed, this, qOverload<>(&QWidget::update));
}

std::string Sidebar::name(PageGroup group) {
    switch (group) {
    case PageGroup::prep: return "Prep";
    case PageGroup::session: return "Session";
    case PageGroup::export_: return "Export";
    case PageGroup::listen: return "Listen";
    case PageGroup::backup: return "Backup";
    case PageGroup::projects: return "Projects";
    case PageGroup::deliveries: return "Deliveries";
    case PageGroup::library: return "Library";
    case PageGroup::settings: return "Settings";
    }
    return {};
}

std::vector<PageGroup> Sidebar::groups() const {
    std::vector<PageGroup> offered;
    for (auto group : allPageGroups)
        if (!PageSwitch::partsFor(group).empty()) offered.push_back(group);
    return offered;
}

QRect Sidebar::entryRect(std::size_t index) const {
    return QRect(10, entriesTop + static_cast<int>(index) * entryHeight, width - 20, entryHeight - 4);
}

QSize Sidebar::sizeHint() const { return {width, 700}; }

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Theme::sideGround.color());
    Paint::text(p, {20, 24}, QString::fromStdString(Edition::currentProductName()), Theme::label, Theme::ink);
    const auto shownGroup = PageSwitch::groupForScreen(scanner_->screen);
    const auto offered = groups();
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const QRectF row = entryRect(i);
        const bool chosen = offered[i] == shownGroup;
        if (chosen) Paint::fill(p, Paint::rounded(row, 7), Theme::hover);
        if (chosen) Paint::fill(p, Paint::capsule(QRectF(row.left(), row.top() + 8, 3, row.height() - 16)),
                                AccentTheme::color());
        const auto size = Paint::textSize("Ag", Theme::body);
        Paint::text(p, {row.left() + 12, row.center().y() - size.height() / 2},
                    QString::fromStdString(name(offered[i])), Theme::body, chosen ? Theme::ink : Theme::grey);
    }
    // On this build the DAWs are stood in for; say so where it is always seen.
    const QString note = "DAWs are simulated on this build";
    const auto noteSize = Paint::textSize(note, Theme::small);
    Paint::text(p, {20, height() - 20 - noteSize.height()}, note, Theme::small, Theme::quiet);
}

void Sidebar::mouseReleaseEvent(QMouseEvent* event) {
    const auto offered = groups();
    for (std::size_t i = 0; i < offered.size(); ++i)
        if (entryRect(i).contains(event->position().toPoint())) {
            if (auto screen = PageSwitch::screenForGroup(offered[i])) scanner_.setScreen(*screen);
            return;
        }
}

// ---- Page switch

PageSwitchView::PageSwitchView(ScanViewModel& scanner, std::vector<AppScreen> parts, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)) {
    std::vector<std::pair<AppScreen, QString>> options;
    for (auto screen : parts_) options.emplace_back(screen, QString::fromStdString(PageSwitch::title(screen)));
    Binding<AppScreen> current([&scanner] { return scanner->screen; },
                               [&scanner](AppScreen screen) { scanner.setScreen(screen); });
    auto* control = new Segmented(Choices::over(std::move(options), current), true, this);
    control->setAccessibleName("page");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
}

std::optional<std::vector<AppScreen>> PageSwitchView::partsForShownPage(AppScreen screen) {
    auto parts = PageSwitch::partsFor(PageSwitch::groupForScreen(screen));
    if (parts.size() < 2 || std::find(parts.begin(), parts.end(), screen) == parts.end()) return std::nullopt;
    return parts;
}

// ---- Root view

RootView::RootView(ScanViewModel& scanner, QWidget* parent, RootModels models)
    : QWidget(parent), scanner_(scanner), shown_(scanner->screen), models_(models) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new Sidebar(scanner_, this);
    row->addWidget(sidebar_);
    row->addWidget(new Rule(false, true, this));
    pageArea_ = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageArea_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pageArea_, 1);
    connect(&scanner_, &ScanViewModel::changed, this, [this] {
        if (scanner_->screen != shown_ || !page_) showScreen();
        showDriving();
    });
    connect(this, &QObject::destroyed, &DriveOverlay::shared(),
            [] { DriveOverlay::shared().setDriving(false, "", "app"); });
    connect(&AccentTheme::shared(), &AccentTheme::changed, this, [this] { showScreen(); });
    showScreen();
    confirmation_ = new ApplyConfirmationHost(scanner_, this);
    emptyTracks_ = new EmptyTracksSheetHost(scanner_, this);
    addUpdateLayers();
    followSessionForHub();
}

std::string RootView::pageName(AppScreen screen) {
    switch (screen) {
    case AppScreen::prep: return "Prep";
    case AppScreen::listen: return "Listen";
    case AppScreen::session: return "Session";
    case AppScreen::library: return "Projects";
    case AppScreen::export_: return "Export";
    case AppScreen::deliveries: return "Deliveries";
    case AppScreen::backup: return "Backup";
    case AppScreen::cleanup: return Edition::current() == Edition::Case::proTools ? "Name Files" : "Clean Up";
    case AppScreen::sounds: return "Sounds";
    case AppScreen::presets: return "Presets";
    case AppScreen::plugins: return "Plug-ins";
    case AppScreen::products: return "Products";
    case AppScreen::naming: return "Naming";
    case AppScreen::settings: return "Settings";
    }
    return {};
}

std::optional<DriveStatus> RootView::driveStatus(const ScanViewModel& scanner) {
    if (scanner.isBusy())
        return DriveStatus{Edition::current().assistantName() + " is working in " +
                               std::string(displayWord(scanner->sessionDAW)),
                           true};
    return std::nullopt;
}

void RootView::showDriving() {
    auto status = driveStatus(scanner_);
    if (status == driving_) return;
    driving_ = status;
    auto& overlay = DriveOverlay::shared();
    if (status) overlay.setDriving(true, status->label, "app", status->showsPointer);
    else overlay.setDriving(false, "", "app");
}

QWidget* RootView::makePage(AppScreen screen) {
    // Every page arrives with its own feature; until then it names itself.
    auto* page = new QWidget(pageArea_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pageSwitch_ = nullptr;
    if (auto parts = PageSwitchView::partsForShownPage(screen)) pageSwitch_ = new PageSwitchView(scanner_, *parts);
    if (screen == AppScreen::naming) {
        // The naming page carries its own tools in its toolbar.
        column->addWidget(new NamingPage(scanner_, pageSwitch_, page), 1);
        return page;
    }
    if (screen == AppScreen::session) {
        // The session page carries its status and tools in its own top row.
        column->addWidget(new SessionPage(scanner_, pageSwitch_, page), 1);
        return page;
    }
    column->addWidget(new PageToolbar(nullptr, nullptr, pageSwitch_, page));
    column->addWidget(new Rule(false, false, page));
    if (screen == AppScreen::settings) {
        column->addWidget(makeSettingsPage(page), 1);
        return page;
    }

    auto* body = new QVBoxLayout;
    body->setContentsMargins(32, 28, 32, 32);
    body->setSpacing(10);
    body->addWidget(KitLabel::title(QString::fromStdString(pageName(screen)), page));
    body->addWidget(new KitLabel("This page is not built yet.", Theme::body, Theme::grey, page));
    body->addStretch(1);
    column->addLayout(body, 1);
    return page;
}

void RootView::showScreen() {
    // A change made while a page is built must not build a second page
    // beside it; a screen changed meanwhile is shown once the first is done.
    if (buildingPage_) return;
    buildingPage_ = true;
    auto* layout = pageArea_->layout();
    do {
        shown_ = scanner_->screen;
        if (page_) {
            layout->removeWidget(page_);
            page_->deleteLater();
            page_->hide();
        }
        page_ = makePage(shown_);
        layout->addWidget(page_);
    } while (scanner_->screen != shown_);
    buildingPage_ = false;
    sidebar_->update();
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

void RootView::showEvent(QShowEvent*) {
    if (appeared_) return;
    appeared_ = true;
    if (auto path = RunConditions::valueAfter("--snapshot-window")) {
        QPointer<RootView> self(this);
        // The picture waits for a read under way (at most 20 s more), then a
        // few seconds more for what the read starts (the names coming in, the summary).
        auto take = std::make_shared<std::function<void(int, int)>>();
        *take = [self, path = WindowSnapshot::expandTilde(*path), weak = std::weak_ptr(take)](int waits, int calm) {
            if (!self) return;
            calm = self->scanner_->isScanning ? 0 : calm + 1;
            if (calm < 6 && waits < 40) {
                if (auto again = weak.lock())
                    MainScheduler::after(platform::Seconds(0.5), [again, waits, calm] { (*again)(waits + 1, calm); });
                return;
            }
            WindowSnapshot::write(*self->window(), path);
            QCoreApplication::quit();
        };
        MainScheduler::after(platform::Seconds(2.5), [take] { (*take)(0, 0); });
    }
    QPointer<QWidget> window(this->window());
    WindowOpener::fillIfEmpty([window] {
        if (!window) return;
        window->show();
        window->raise();
        window->activateWindow();
    });
}

// ---- Window snapshot

namespace WindowSnapshot {

std::string expandTilde(const std::string& path) {
    if (path == "~") return Places::home().string();
    if (path.starts_with("~/")) return (Places::home() / path.substr(2)).string();
    return path;
}

bool write(QWidget& window, const std::string& pngPath) {
    const QPixmap picture = window.grab();
    if (picture.isNull()) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const bool written = Files::writeAtomically(pngPath, bytes.toStdString()).has_value();

    QWidget* content = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(&window)) content = main->centralWidget();
    std::vector<std::string> lines;
    for (auto [x, y] : {std::pair{120, 110}, std::pair{700, 14}, std::pair{window.width() - 40, 19}}) {
        QWidget* hit = window.childAt(x, y);
        const bool inContent = hit && content && (hit == content || content->isAncestorOf(hit));
        lines.push_back(fmt::format("x={} y={} hit={} content={}", x, y, hit ? hit->metaObject()->className() : "nil",
                                    inContent));
    }
    auto txt = std::filesystem::path(pngPath).replace_extension("txt");
    (void)Files::writeAtomically(txt, fmt::format("{}", fmt::join(lines, "\n")));
    return written;
}

}  // namespace WindowSnapshot

}  // namespace tavrel::app
