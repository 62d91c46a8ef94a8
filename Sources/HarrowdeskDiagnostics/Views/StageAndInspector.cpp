#include "Sources/HarrowdeskDiagnostics/Views/StageAndInspector.h"

#include "Sources/HarrowdeskDiagnostics/Theme/WindowDragArea.h"
#include "Sources/HarrowdeskDiagnostics/Views/PageMetrics.h"
#include "Sources/HarrowdeskDiagnostics/Views/SectionHeader.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrel::app {

namespace {

// A hairline rectangle, 1 point across.
class Hairline final : public QWidget {
public:
    explicit Hairline(bool vertical) {
        if (vertical) setFixedWidth(1);
        else setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::line.color());
    }
};

// The column's own ground rising over the last points of the visible area.
class FadeBand final : public QWidget {
public:
    FadeBand(ThemeColour background, QWidget* parent) : QWidget(parent), background_(background) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor clear = background_.color();
        clear.setAlphaF(0);
        QLinearGradient ramp(0, 0, 0, height());
        ramp.setColorAt(0, clear);
        ramp.setColorAt(1, background_.color());
        p.fillRect(rect(), ramp);
    }

private:
    ThemeColour background_;
};

// A column painted in one theme colour.
class Ground final : public QWidget {
public:
    explicit Ground(ThemeColour colour) : colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour_.color());
    }

private:
    ThemeColour colour_;
};

}  // namespace

FadingScrollArea::FadingScrollArea(QWidget* content, ThemeColour background, platform::Clock& clock,
                                   QWidget* parent)
    : QScrollArea(parent), clock_(clock) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(content);
    // The column's ground shows through (setWidget turned filling on).
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    fade_ = new FadeBand(background, this);
    fade_->raise();
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, &FadingScrollArea::advanceGlide);
}

double FadingScrollArea::fadeAlpha(double fromBottom) {
    if (fromBottom >= fadeHeight) return 0;
    return 1 - std::max(0.0, fromBottom) / fadeHeight;
}

void FadingScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const QRect port = viewport()->geometry();
    fade_->setGeometry(port.left(), port.bottom() + 1 - fadeHeight, port.width(), fadeHeight);
    fade_->raise();
}

bool FadingScrollArea::glideTo(const QString& identifier) {
    QWidget* content = widget();
    if (!content || identifier.isEmpty()) return false;
    QWidget* view = content->objectName() == identifier ? content : content->findChild<QWidget*>(identifier);
    if (!view) return false;
    QScrollBar* bar = verticalScrollBar();
    const int from = bar->value();
    // Margins of half the room left make "visible" mean "centred".
    const int room = std::max(0, viewport()->height() - view->height());
    ensureWidgetVisible(view, 0, room / 2);
    const int to = bar->value();
    bar->setValue(from);
    glide_ = EasedValue::towards(from, to, clock_.monotonicNow(), glideDuration);
    frames_.start();
    return true;
}

void FadingScrollArea::advanceGlide() {
    if (!glide_) {
        frames_.stop();
        return;
    }
    const platform::MonoTime now = clock_.monotonicNow();
    verticalScrollBar()->setValue(static_cast<int>(std::lround(glide_->valueAt(now))));
    if (!glide_->runningAt(now)) {
        glide_.reset();
        frames_.stop();
    }
}

bool FadingScrollArea::isGliding() const { return glide_.has_value(); }

std::optional<int> FadingScrollArea::glideTarget() const {
    if (!glide_) return std::nullopt;
    return static_cast<int>(glide_->to);
}

StageAndInspector::StageAndInspector(QWidget* top, QWidget* stage, QWidget* inspector, TourProgress* tour,
                                     platform::Clock& clock, QWidget* parent)
    : QWidget(parent), tour_(tour) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new Ground(Theme::ground);
    auto* leftStack = new QVBoxLayout(left);
    leftStack->setContentsMargins(0, 0, 0, 0);
    leftStack->setSpacing(0);
    if (top) leftStack->addWidget(top);
    auto* stageContent = new QWidget;
    auto* stageRow = new QHBoxLayout(stageContent);
    stageRow->setContentsMargins(PageMetrics::inset, 0, PageMetrics::inset, PageMetrics::inset);
    stageRow->setSpacing(0);
    stageBox_ = new QWidget;
    stageBox_->setMaximumWidth(PageMetrics::stageWidth);
    stageBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stageStack = new QVBoxLayout(stageBox_);
    stageStack->setContentsMargins(0, 0, 0, 0);
    stageStack->setSpacing(0);
    if (stage) stageStack->addWidget(stage);
    stageStack->addStretch(1);
    stageRow->addWidget(stageBox_, 1);
    stageRow->addStretch(0);
    stageScroll_ = new FadingScrollArea(stageContent, Theme::ground, clock);
    leftStack->addWidget(stageScroll_, 1);
    row->addWidget(left, 1);

    row->addWidget(new Hairline(true));

    inspectorColumn_ = new Ground(Theme::sideGround);
    inspectorColumn_->setFixedWidth(PageMetrics::inspectorWidth);
    auto* rightStack = new QVBoxLayout(inspectorColumn_);
    rightStack->setContentsMargins(0, 0, 0, 0);
    rightStack->setSpacing(0);
    auto* drag = new WindowDragArea;
    drag->setFixedHeight(38);
    rightStack->addWidget(drag);
    auto* inspectorContent = new QWidget;
    auto* inspectorStack = new QVBoxLayout(inspectorContent);
    inspectorStack->setContentsMargins(0, 0, 0, 24);
    inspectorStack->setSpacing(0);
    if (inspector) inspectorStack->addWidget(inspector);
    inspectorStack->addStretch(1);
    inspectorScroll_ = new FadingScrollArea(inspectorContent, Theme::sideGround, clock);
    rightStack->addWidget(inspectorScroll_, 1);
    row->addWidget(inspectorColumn_);

    if (tour_) connect(tour_, &TourProgress::stepChanged, this, &StageAndInspector::followTour);
}

std::optional<QString> StageAndInspector::tourTarget(const TourProgress* tour) {
    if (!tour || !tour->pending() || tour->step() < firstScrollingStep) return std::nullopt;
    return tour->currentStopTarget();
}

void StageAndInspector::followTourIn(FadingScrollArea* area) {
    if (const auto target = tourTarget(tour_)) area->glideTo(*target);
}

void StageAndInspector::followTour() {
    followTourIn(stageScroll_);
    followTourIn(inspectorScroll_);
}

void StageAndInspector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The inspector also looks for the tour's stop when it first appears.
    if (!inspectorShown_) {
        inspectorShown_ = true;
        followTourIn(inspectorScroll_);
    }
}

InspectorSection::InspectorSection(QString title, std::optional<QString> note, std::optional<Binding<bool>> isOn,
                                   std::optional<QString> offLine, bool last, bool first, QWidget* content,
                                   QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    block_ = new QWidget;
    auto* block = new QVBoxLayout(block_);
    block->setContentsMargins(36, topPadding(first), 36, 28);
    block->setSpacing(14);
    header_ = new SectionHeader(std::move(title), std::move(note), std::move(isOn), headerHeight, 0,
                                [this] { refresh(); });
    block->addWidget(header_);
    if (content_) block->addWidget(content_);
    if (offLine) {
        offLine_ = makeOffLine(*offLine);
        block->addWidget(offLine_);
    }
    stack->addWidget(block_);
    if (!last) {
        divider_ = new Hairline(false);
        stack->addWidget(divider_);
    }
    refresh();
}

void InspectorSection::refresh() {
    header_->refresh();
    const bool on = header_->isOn();
    if (content_) content_->setVisible(on);
    if (offLine_) offLine_->setVisible(!on);
}

}  // namespace tavrel::app
