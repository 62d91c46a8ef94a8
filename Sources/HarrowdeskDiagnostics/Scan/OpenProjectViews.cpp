#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectViews.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <system_error>

#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

namespace tavrel::app {

// --- Picture -------------------------------------------------------------------

SessionPicture::SessionPicture(std::optional<QImage> image, double radius, std::optional<QString> placeholder,
                               std::optional<QString> fileType, QWidget* parent)
    : QWidget(parent),
      image_(std::move(image)),
      radius_(radius),
      placeholder_(std::move(placeholder)),
      fileType_(std::move(fileType)) {
    setFixedSize(124, 70);
}

void SessionPicture::set(std::optional<QImage> image, std::optional<QString> placeholder,
                         std::optional<QString> fileType) {
    image_ = std::move(image);
    placeholder_ = std::move(placeholder);
    fileType_ = std::move(fileType);
    update();
}

void SessionPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QPainterPath shape = Paint::rounded(box, radius_);
    if (image_ && !image_->isNull()) {
        p.setClipPath(shape);
        const QSizeF size = QSizeF(image_->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(size.width(), size.height()) / 2, size), *image_);
        return;
    }
    Paint::fill(p, shape, Theme::wash);
    Paint::strokeInside(p, box, radius_, 1, Theme::line);
    const QString word = placeholder_.value_or(QString());
    const QSizeF wordSize = Paint::textSize(word, Theme::label);
    const QSizeF typeSize = fileType_ ? Paint::textSize(*fileType_, Theme::mono) : QSizeF();
    const double total = wordSize.height() + (fileType_ ? typeSize.height() + 2 : 0);
    double y = (box.height() - total) / 2;
    Paint::text(p, {(box.width() - wordSize.width()) / 2, y}, word, Theme::label, Theme::grey);
    if (fileType_)
        Paint::text(p, {(box.width() - typeSize.width()) / 2, y + wordSize.height() + 2}, *fileType_, Theme::mono,
                    Theme::faint);
}

// --- Title menu ------------------------------------------------------------------

std::optional<bool> isScannedProject(const ScanViewModel& model, const std::optional<std::filesystem::path>& project) {
    if (!project || !model->scan || !model->scan->projectURL) return std::nullopt;
    auto standard = [](const std::filesystem::path& path) {
        std::error_code error;
        auto resolved = std::filesystem::weakly_canonical(path, error);
        return error ? path.lexically_normal() : resolved;
    };
    return standard(*project).string() == standard(*model->scan->projectURL).string();
}

ProjectTitleMenu::ProjectTitleMenu(QString title, ScanViewModel& model, OpenProjectsWatcher& watcher, QWidget* parent)
    : QAbstractButton(parent), model_(model), watcher_(watcher) {
    setText(std::move(title));
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { popUpChoiceMenu(entries()); });
}

void ProjectTitleMenu::setTitle(QString title) {
    setText(std::move(title));
    updateGeometry();
    update();
}

MenuEntries ProjectTitleMenu::entries() const {
    MenuEntries entries;
    for (const auto& project : watcher_.projects()) {
        const auto title = project.name + "  ·  " + OpenProjectsWatcher::displayName(project.daw);
        auto* model = &model_;
        auto* watcher = &watcher_;
        entries.emplace_back(MenuChoice{QString::fromStdString(title),
                                        isScannedProject(model_, project.url).value_or(false), true, std::nullopt,
                                        [watcher, model, project] { watcher->open(project, *model); }});
    }
    if (!watcher_.projects().empty()) entries.emplace_back(std::nullopt);
    if (Edition::current().shows(AppScreen::library)) {
        auto* model = &model_;
        entries.emplace_back(MenuChoice{"Choose from Library…", false, true, std::nullopt,
                                        [model] { model->setScreen(AppScreen::library); }});
    }
    if (model_->scan) {
        auto* model = &model_;
        entries.emplace_back(std::nullopt);
        entries.emplace_back(
            MenuChoice{"Close This Session", false, model_.isIdle(), std::nullopt, [model] { model->clearSession(); }});
    }
    return entries;
}

QSize ProjectTitleMenu::sizeHint() const {
    const QSizeF size = Paint::textSize(text(), Theme::title);
    return {int(std::ceil(size.width())) + 8 + 12, int(std::ceil(size.height()))};
}

QSize ProjectTitleMenu::minimumSizeHint() const { return {60, sizeHint().height()}; }

void ProjectTitleMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = Paint::textSize(text(), Theme::title);
    const int room = std::max(0, width() - 20);
    QString shown = text();
    if (size.width() > room) shown = QFontMetrics(Theme::title.font()).elidedText(text(), Qt::ElideRight, room);
    Paint::text(p, {0, (height() - size.height()) / 2}, shown, Theme::title, Theme::ink);
    const double x = std::min(size.width(), double(room)) + 8;
    Symbols::paint(p, "chevron.down", QRectF(x, height() / 2.0 - 5, 11, 11),
                   (underMouse() ? Theme::ink : Theme::grey).color());
}

// --- Open projects ----------------------------------------------------------------

namespace {
// One open project on a soft card.
class ProjectRow final : public QWidget {
public:
    explicit ProjectRow(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::fill(p, Paint::rounded(QRectF(rect()), 10), Theme::wash);
    }
};
}  // namespace

OpenProjectsList::OpenProjectsList(OpenProjectsWatcher& watcher, ScanViewModel& model,
                                   std::function<void()> allowAccessibility, QWidget* parent)
    : QWidget(parent),
      watcher_(watcher),
      model_(model),
      allowAccessibility_(std::move(allowAccessibility)),
      column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    connect(&watcher_, &OpenProjectsWatcher::changed, this, &OpenProjectsList::refresh);
    refresh();
}

void OpenProjectsList::refresh() {
    if (built_ && shown_ == watcher_.projects()) return;
    built_ = true;
    shown_ = watcher_.projects();
    while (auto* item = column_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& project : shown_) {
        auto* row = new ProjectRow(this);
        row->setObjectName("openProject");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 8, 10, 8);
        line->setSpacing(10);
        auto* name = new KitLabel(QString::fromStdString(project.name), Theme::label, Theme::ink, row);
        auto* daw = new KitLabel(QString::fromStdString(OpenProjectsWatcher::displayName(project.daw)), Theme::small,
                                 Theme::grey, row);
        auto* read = new StyledButton("scan", OutlineButtonStyle{true, false}, row);
        read->setObjectName("read");
        auto* model = &model_;
        auto* watcher = &watcher_;
        connect(read, &QAbstractButton::clicked, this, [watcher, model, project] { watcher->open(project, *model); });
        line->addWidget(name);
        line->addWidget(daw);
        line->addStretch(1);
        line->addWidget(read);
        column_->addWidget(row);
        row->show();
    }
    if (watcher_.note()) {
        auto* note = new KitLabel(QString::fromStdString(*watcher_.note()), Theme::small, Theme::ink, this);
        note->setMaxLines(0);
        column_->addWidget(note);
        note->show();
    }
}

QStringList OpenProjectsList::lines() const {
    QStringList lines;
    for (const auto& project : shown_)
        lines << QString::fromStdString(project.name + " · " + OpenProjectsWatcher::displayName(project.daw));
    return lines;
}

QList<QAbstractButton*> OpenProjectsList::readButtons() const { return findChildren<QAbstractButton*>("read"); }

}  // namespace tavrel::app
