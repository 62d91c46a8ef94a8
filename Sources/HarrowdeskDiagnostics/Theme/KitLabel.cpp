#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"

#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tavrel::app {

KitLabel::KitLabel(QString text, TextStyle style, ThemeColour colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(style), colour_(colour) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

KitLabel* KitLabel::title(QString text, QWidget* parent) {
    return new KitLabel(std::move(text), Theme::title, Theme::ink, parent);
}

void KitLabel::setText(QString text) {
    text_ = std::move(text);
    updateGeometry();
    update();
}

void KitLabel::setColour(ThemeColour colour) {
    colour_ = colour;
    update();
}

void KitLabel::setMaxLines(int lines) {
    maxLines_ = lines;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(lines != 1);
    setSizePolicy(lines == 1 ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed) : policy);
    updateGeometry();
}

QStringList KitLabel::linesAt(int width) const {
    if (maxLines_ == 1) return {text_};
    const QFont font = style_.font();
    QTextLayout layout(text_, font);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1, width));
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (maxLines_ > 1 && lines.size() > maxLines_) {
        const QString rest = QStringList(lines.mid(maxLines_ - 1)).join(' ');
        lines = lines.mid(0, maxLines_ - 1);
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

QSize KitLabel::sizeHint() const {
    const QSizeF size = Paint::textSize(text_, style_);
    return {static_cast<int>(std::ceil(size.width())) + 1, static_cast<int>(std::ceil(size.height()))};
}

QSize KitLabel::minimumSizeHint() const {
    return maxLines_ == 1 ? sizeHint() : QSize(20, sizeHint().height());
}

int KitLabel::heightForWidth(int width) const {
    const double line = QFontMetricsF(style_.font()).height();
    return static_cast<int>(std::ceil(line * std::max<qsizetype>(1, linesAt(width).size())));
}

void KitLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double line = QFontMetricsF(style_.font()).height();
    double y = maxLines_ == 1 ? (height() - line) / 2 : 0;
    for (const QString& text : linesAt(width())) {
        Paint::text(p, {0, y}, text, style_, colour_);
        y += line;
    }
}

}  // namespace tavrel::app
