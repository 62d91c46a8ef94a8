#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"

#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tavrel::app {

namespace {

bool selected(const Choices& c, std::size_t i) { return c.isSelected && c.isSelected(i); }

QSizeF ceilSize(QSizeF s) { return {std::ceil(s.width()), std::ceil(s.height())}; }

}  // namespace

std::optional<std::size_t> Choices::firstSelected() const {
    for (std::size_t i = 0; i < options.size(); ++i)
        if (isSelected && isSelected(i)) return i;
    return std::nullopt;
}

// Segmented

Segmented::Segmented(Choices choices, bool large, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), large_(large) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::optional<QString> Segmented::countText(std::optional<std::int64_t> count) {
    if (!count) return std::nullopt;
    return QString::number(*count);
}

QSizeF Segmented::segmentSize(std::size_t i) const {
    const auto& option = choices_.options[i];
    const TextStyle title{large_ ? 13.0 : 12.0, QFont::DemiBold};
    QSizeF content = Paint::textSize(option.title, title);
    if (auto count = countText(option.count)) content.rwidth() += 5 + Paint::textSize(*count, Theme::mono).width();
    const double h = large_ ? 12 : 10, v = large_ ? 5 : 4;
    return ceilSize({content.width() + 2 * h, content.height() + 2 * v});
}

std::vector<QRectF> Segmented::segmentRects() const {
    std::vector<QRectF> rects;
    double x = 2;
    for (std::size_t i = 0; i < choices_.options.size(); ++i) {
        const QSizeF size = segmentSize(i);
        rects.emplace_back(QPointF(x, 2), size);
        x += size.width() + 2;
    }
    return rects;
}

QSize Segmented::sizeHint() const {
    const auto rects = segmentRects();
    double w = 4, h = Paint::textSize("X", TextStyle{large_ ? 13.0 : 12.0}).height() + (large_ ? 10 : 8);
    for (const auto& r : rects) {
        w += r.width();
        h = std::max(h, r.height());
    }
    if (!rects.empty()) w += 2 * (rects.size() - 1);
    return ceilSize({w, h + 4}).toSize();
}

std::optional<std::size_t> Segmented::segmentAt(const QPointF& point) const {
    const auto rects = segmentRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point)) return i;
    return std::nullopt;
}

void Segmented::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Paint::fill(p, Paint::capsule(QRectF(rect())), Theme::hover);
    const auto rects = segmentRects();
    const double titleSize = large_ ? 13 : 12;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool on = selected(choices_, i);
        const auto& option = choices_.options[i];
        const QRectF r = rects[i];
        if (on) {
            Paint::fill(p, Paint::capsule(r), Theme::raised);
            Paint::strokeCapsuleInside(p, r, 1, Theme::lineStrong);
        }
        const TextStyle bold{titleSize, QFont::DemiBold};
        const TextStyle title{titleSize, on ? QFont::DemiBold : QFont::Normal};
        const double reserved = Paint::textSize(option.title, bold).width();
        const QSizeF shown = Paint::textSize(option.title, title);
        const double h = large_ ? 12 : 10;
        const ThemeColour ink = (on || hover_ == i) ? Theme::ink : Theme::grey;
        Paint::text(p, {r.left() + h + (reserved - shown.width()) / 2, r.center().y() - shown.height() / 2},
                    option.title, title, ink);
        if (auto count = countText(option.count)) {
            const QSizeF size = Paint::textSize(*count, Theme::mono);
            Paint::text(p, {r.left() + h + reserved + 5, r.center().y() - size.height() / 2}, *count, Theme::mono,
                        on ? Theme::grey : Theme::quiet);
        }
    }
}

void Segmented::mouseMoveEvent(QMouseEvent* event) {
    const auto at = segmentAt(event->position());
    if (at != hover_) {
        hover_ = at;
        update();
    }
}

void Segmented::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (auto at = segmentAt(event->position()); at && choices_.choose) {
        choices_.choose(*at);
        update();
    }
}

void Segmented::leaveEvent(QEvent*) {
    hover_.reset();
    update();
}

// Underline tabs

namespace {
constexpr TextStyle tabBold{15, QFont::DemiBold};
constexpr double tabGap = 28;
}  // namespace

UnderlineTabs::UnderlineTabs(Choices choices, QWidget* trailing, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), trailing_(trailing) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (trailing_) trailing_->setParent(this);
}

ThemeColour UnderlineTabs::titleColour(bool isSelected, bool hovered) {
    if (isSelected) return Theme::ink;
    return hovered ? Theme::ink.opacity(0.8) : Theme::grey;
}

std::vector<QRectF> UnderlineTabs::tabRects() const {
    std::vector<QRectF> rects;
    double x = 0;
    for (const auto& option : choices_.options) {
        const QSizeF size = ceilSize(Paint::textSize(option.title, tabBold));
        rects.emplace_back(x, height() - (size.height() + 16), size.width(), size.height() + 16);
        x += size.width() + tabGap;
    }
    return rects;
}

QSize UnderlineTabs::sizeHint() const {
    double w = 0;
    for (const auto& option : choices_.options) w += std::ceil(Paint::textSize(option.title, tabBold).width()) + tabGap;
    double h = Paint::textSize("X", tabBold).height() + 16;
    if (trailing_) {
        w += trailing_->sizeHint().width();
        h = std::max(h, trailing_->sizeHint().height() + 10.0);
    }
    return ceilSize({w, h}).toSize();
}

void UnderlineTabs::resizeEvent(QResizeEvent*) {
    if (!trailing_) return;
    const QSize size = trailing_->sizeHint();
    trailing_->setGeometry(width() - size.width(), height() - 10 - size.height(), size.width(), size.height());
}

std::optional<std::size_t> UnderlineTabs::tabAt(const QPointF& point) const {
    const auto rects = tabRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point)) return i;
    return std::nullopt;
}

void UnderlineTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, height() - 1, width(), 1), Theme::line.color());
    const auto rects = tabRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool on = selected(choices_, i);
        const TextStyle title{15, on ? QFont::DemiBold : QFont::Medium};
        const QSizeF shown = Paint::textSize(choices_.options[i].title, title);
        const QRectF r = rects[i];
        Paint::text(p, {r.left() + (r.width() - shown.width()) / 2, r.top() + 4}, choices_.options[i].title, title,
                    titleColour(on, hover_ == i));
    }
    if (auto bar = underlineRect()) Paint::fill(p, Paint::capsule(*bar), AccentTheme::color());
}

std::optional<QRectF> UnderlineTabs::underlineRect() const {
    const auto rects = tabRects();
    std::optional<QRectF> target;
    for (std::size_t i = 0; i < rects.size() && !target; ++i)
        if (selected(choices_, i)) target = QRectF(rects[i].left(), rects[i].bottom() - 2, rects[i].width(), 2);
    if (!target) {
        underline_.reset();
        return std::nullopt;
    }
    underline_.moveTo(*target);
    return underline_.value();
}

void UnderlineTabs::mouseMoveEvent(QMouseEvent* event) {
    const auto at = tabAt(event->position());
    if (at != hover_) {
        hover_ = at;
        update();
    }
}

void UnderlineTabs::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (auto at = tabAt(event->position()); at && choices_.choose) {
        choices_.choose(*at);
        update();
    }
}

void UnderlineTabs::leaveEvent(QEvent*) {
    hover_.reset();
    update();
}

// Scope bar

ScopeBar::ScopeBar(Choices choices, bool showsCounts, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), showsCounts_(showsCounts) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::optional<QString> ScopeBar::countText(std::size_t index) const {
    const auto& count = choices_.options.at(index).count;
    if (!showsCounts_ || !count || *count < 0) return std::nullopt;
    return QString::number(*count);
}

QSizeF ScopeBar::scopeSize(std::size_t i) const {
    QSizeF content = Paint::textSize(choices_.options[i].title, TextStyle{12, QFont::Medium});
    if (auto count = countText(i)) content.rwidth() += 6 + Paint::textSize(*count, Theme::mono).width();
    return ceilSize({content.width() + 24, content.height() + 10});
}

std::vector<QRectF> ScopeBar::scopeRects() const {
    std::vector<QRectF> rects;
    double x = 2;
    for (std::size_t i = 0; i < choices_.options.size(); ++i) {
        const QSizeF size = scopeSize(i);
        rects.emplace_back(QPointF(x, 2), size);
        x += size.width() + 2;
    }
    return rects;
}

QSize ScopeBar::sizeHint() const {
    const auto rects = scopeRects();
    double w = 4, h = 0;
    for (const auto& r : rects) {
        w += r.width();
        h = std::max(h, r.height());
    }
    if (!rects.empty()) w += 2 * (rects.size() - 1);
    return ceilSize({w, h + 4}).toSize();
}

void ScopeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(rect());
    Paint::fill(p, Paint::capsule(bar), Theme::card);
    Paint::strokeCapsuleInside(p, bar, 1, Theme::line);
    const auto rects = scopeRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool on = selected(choices_, i);
        const QRectF r = rects[i];
        if (on) {
            Paint::fill(p, Paint::capsule(r), Theme::raised);
            Paint::strokeCapsuleInside(p, r, 1, Theme::ink.opacity(0.3));
        }
        const TextStyle title{12, on ? QFont::Medium : QFont::Normal};
        const QSizeF size = Paint::textSize(choices_.options[i].title, title);
        Paint::text(p, {r.left() + 12, r.center().y() - size.height() / 2}, choices_.options[i].title, title,
                    on ? Theme::ink : Theme::grey);
        if (auto count = countText(i)) {
            const QSizeF c = Paint::textSize(*count, Theme::mono);
            Paint::text(p, {r.left() + 12 + size.width() + 6, r.center().y() - c.height() / 2}, *count, Theme::mono,
                        on ? Theme::grey : Theme::quiet);
        }
    }
}

void ScopeBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto rects = scopeRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(event->position()) && choices_.choose) {
            choices_.choose(i);
            update();
            return;
        }
}

// Text choice

TextChoice::Form TextChoice::formFor(const std::vector<QString>& titles) {
    if (titles.size() > 3) return Form::selector;
    std::size_t characters = 0;
    for (const auto& title : titles) characters += Text::characterCount(title.toStdString());
    return characters > 30 ? Form::selector : Form::segments;
}

TextChoice::TextChoice(Choices choices, QWidget* parent) : QWidget(parent), choices_(std::move(choices)) {
    std::vector<QString> titles;
    for (const auto& option : choices_.options) titles.push_back(option.title);
    form_ = formFor(titles);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (form_ == Form::segments) {
        Choices plain = choices_;
        for (auto& option : plain.options) option.count.reset();
        control_ = new Segmented(std::move(plain), false);
    } else {
        control_ = new ChoiceSelector(selectorTitle(), [this] { return menuEntries(); });
    }
    layout->addWidget(control_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString TextChoice::selectorTitle() const {
    if (auto first = choices_.firstSelected()) return choices_.options[*first].title;
    return QStringLiteral("\u2014");
}

MenuEntries TextChoice::menuEntries() const {
    MenuEntries entries;
    for (std::size_t i = 0; i < choices_.options.size(); ++i) {
        auto choose = choices_.choose;
        QPointer<const TextChoice> self(this);
        entries.push_back(MenuChoice{choices_.options[i].title, selected(choices_, i), true, std::nullopt, [choose, i, self] {
                                         if (choose) choose(i);
                                         if (self) const_cast<TextChoice*>(self.data())->refresh();
                                     }});
    }
    return entries;
}

void TextChoice::refresh() {
    if (auto* selector = qobject_cast<ChoiceSelector*>(control_)) selector->setTitle(selectorTitle());
    control_->update();
}

}  // namespace tavrel::app
