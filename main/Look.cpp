#include "main/Look.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>

namespace tavrel::uninstaller {

namespace Look {

QColor ink() { return QColor(26, 26, 26); }
QColor grey() { return QColor(107, 107, 107); }
QColor line() { return QColor(0, 0, 0, qRound(0.08 * 255)); }
QColor accent() { return QColor(31, 111, 209); }
QColor top() { return QColor(255, 255, 255); }
QColor bottom() { return QColor(244, 243, 241); }

QFont font(qreal size, QFont::Weight weight) {
    QFont font;
    // Asked afresh each time: fonts may have been registered since.
    if (QFontDatabase::families().contains(QStringLiteral("Geist"))) {
        font = QFont(QStringLiteral("Geist"));
        // No variation-axis call in this Qt: the build pins 500 and 600 as
        // static fonts of the family, so the weight picks the face.
        weight = weight == QFont::DemiBold ? QFont::DemiBold
                 : weight == QFont::Medium ? QFont::Medium
                                           : QFont::Normal;
    }
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QStringList registerFonts(const QString& folder) {
    QStringList registered;
    const QDir dir(folder);
    for (const char* extension : {"*.woff2", "*.ttf"}) {
        for (const QString& name : dir.entryList({QString::fromLatin1(extension)}, QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(name);
            if (QFontDatabase::addApplicationFont(path) >= 0) registered << path;
        }
    }
    return registered;
}

QPalette palette() {
    QPalette palette;
    palette.setColor(QPalette::Window, top());
    palette.setColor(QPalette::WindowText, ink());
    palette.setColor(QPalette::Base, top());
    palette.setColor(QPalette::AlternateBase, bottom());
    palette.setColor(QPalette::Text, ink());
    palette.setColor(QPalette::Button, top());
    palette.setColor(QPalette::ButtonText, ink());
    palette.setColor(QPalette::Highlight, accent());
    palette.setColor(QPalette::HighlightedText, top());
    palette.setColor(QPalette::ToolTipBase, top());
    palette.setColor(QPalette::ToolTipText, ink());
    palette.setColor(QPalette::PlaceholderText, grey());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, ink());
    palette.setColor(QPalette::Disabled, QPalette::Text, ink());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, ink());
    return palette;
}

void apply(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(palette());
}

}  // namespace Look

namespace {
constexpr int pillHeight = 32;
constexpr int pillPadding = 18;
}  // namespace

Pill::Pill(const QString& label, bool primary, QWidget* parent) : QAbstractButton(parent), primary_(primary) {
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Pill::sizeHint() const {
    const QFontMetricsF metrics(Look::font(13, QFont::Medium));
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * pillPadding, pillHeight};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.75 : 1.0);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    painter.setPen(primary_ ? Qt::NoPen : QPen(QColor(0, 0, 0, qRound(0.14 * 255)), 1.0));
    painter.setBrush(primary_ ? Look::ink() : Look::top());
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setFont(Look::font(13, QFont::Medium));
    painter.setPen(primary_ ? Look::top() : Look::ink());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

bool Pill::hitButton(const QPoint& position) const {
    QPainterPath capsule;
    const qreal radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    return capsule.contains(QPointF(position) + QPointF(0.5, 0.5));
}

}  // namespace tavrel::uninstaller
