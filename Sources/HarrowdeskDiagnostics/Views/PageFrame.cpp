#include "Sources/HarrowdeskDiagnostics/Views/PageFrame.h"

#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Views/PageMetrics.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tavrel::app {

ElidedLine::ElidedLine(QString text, TextStyle style, ThemeColour colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(style), colour_(colour) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ElidedLine::shownText() const {
    return QFontMetricsF(style_.font()).elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedLine::sizeHint() const {
    const QSizeF size = Paint::textSize(text_, style_);
    return {static_cast<int>(std::ceil(size.width())) + 1, static_cast<int>(std::ceil(size.height()))};
}

QSize ElidedLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ElidedLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    Paint::text(p, {0, (height() - Paint::textSize(text_, style_).height()) / 2}, shownText(), style_, colour_);
}

PageHeader::PageHeader(QString kicker, QString title, QString facts, QWidget* switcher, QList<QWidget*> trailing,
                       QWidget* parent)
    : QWidget(parent), kicker_(std::move(kicker)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, PageMetrics::headerGap);
    row->setSpacing(20);

    block_ = new QWidget;
    auto* block = new QVBoxLayout(block_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    if (switcher) {
        block->addWidget(switcher, 0, Qt::AlignLeft);
    } else {
        title_ = KitLabel::title(std::move(title));
        block->addWidget(title_);
    }
    if (!facts.isEmpty()) {
        block->addSpacing(8);
        facts_ = new ElidedLine(std::move(facts), Theme::body, Theme::grey);
        block->addWidget(facts_);
    }
    // The title block may shrink (the facts cut), never the controls.
    block_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    block_->setMinimumWidth(0);
    row->addWidget(block_, 0, Qt::AlignBottom);
    row->addSpacerItem(new QSpacerItem(16, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The page's controls keep their size; the facts line gives way.
    auto* controls = new QWidget;
    auto* controlRow = new QHBoxLayout(controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(8);
    for (QWidget* item : trailing) controlRow->addWidget(item, 0, Qt::AlignBottom);
    controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(controls, 0, Qt::AlignBottom);
}

namespace {
// A hairline 1 point high across the full width.
class BarLine final : public QWidget {
public:
    BarLine() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::line.color());
    }
};
}  // namespace

ActionBar::ActionBar(QList<QWidget*> status, QList<QWidget*> actions, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new BarLine);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(PageMetrics::inset, 18, 36, 18);
    row->setSpacing(20);
    status_ = new QWidget;
    auto* statusStack = new QVBoxLayout(status_);
    statusStack->setContentsMargins(0, 0, 0, 0);
    statusStack->setSpacing(3);
    for (QWidget* item : status) statusStack->addWidget(item, 0, Qt::AlignLeft);
    status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    status_->setMinimumWidth(0);
    row->addWidget(status_, 1, Qt::AlignVCenter);

    actions_ = new QWidget;
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(12);
    for (QWidget* item : actions) actionRow->addWidget(item, 0, Qt::AlignVCenter);
    actions_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(actions_, 0, Qt::AlignVCenter);
    stack->addLayout(row);
}

void ActionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

ListTitle::ListTitle(QString title, long long count, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), count_(count) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ListTitle::setCount(long long count) {
    count_ = count;
    updateGeometry();
    update();
}

QString ListTitle::countText() const { return QString::number(count_); }

QSize ListTitle::sizeHint() const {
    const QSizeF title = Paint::textSize(title_, Theme::title);
    const QSizeF count = Paint::textSize(countText(), Theme::body);
    const double width = title.width() + spacing + count.width();
    return {static_cast<int>(std::ceil(width)) + 1,
            static_cast<int>(std::ceil(title.height())) + topPadding + bottomPadding};
}

void ListTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF titleMetrics(Theme::title.font());
    const QFontMetricsF countMetrics(Theme::body.font());
    const QSizeF title = Paint::textSize(title_, Theme::title);
    Paint::text(p, {0, double(topPadding)}, title_, Theme::title, Theme::ink);
    // The count sits on the title's baseline.
    const double baseline = topPadding + titleMetrics.ascent();
    Paint::text(p, {title.width() + spacing, baseline - countMetrics.ascent()}, countText(), Theme::body,
                Theme::grey);
}

}  // namespace tavrel::app
