#include "Sources/HarrowdeskDiagnostics/Theme/KitStyle.h"

#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace tavrel::app {

namespace {

// The handle's rectangle along the whole bar: no arrow buttons take any room.
QRect handleRect(const QStyleOptionSlider& bar, int minimumLength) {
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const QRect r = bar.rect;
    const int length = horizontal ? r.width() : r.height();
    const int range = bar.maximum - bar.minimum;
    int handle = length;
    if (range > 0) {
        const double share = double(bar.pageStep) / (double(range) + bar.pageStep);
        handle = std::clamp(static_cast<int>(length * share), std::min(minimumLength, length), length);
    }
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      length - handle, bar.upsideDown);
    return horizontal ? QRect(r.left() + start, r.top(), handle, r.height())
                      : QRect(r.left(), r.top() + start, r.width(), handle);
}

}  // namespace

KitStyle::KitStyle(const QString& baseKey)
    : QProxyStyle(baseKey.isEmpty() ? QStringLiteral("Fusion") : baseKey) {}

void KitStyle::install() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QStyle* current = QApplication::style();
    if (qobject_cast<KitStyle*>(current)) return;
    QApplication::setStyle(new KitStyle(current ? current->name() : QString()));
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: return scrollBarExtent;
    case PM_ScrollBarSliderMin: return handleMinimumLength;
    case PM_ScrollView_ScrollBarSpacing: return 0;
    case PM_ScrollView_ScrollBarOverlap: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int KitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
    switch (hint) {
    // A click on the groove moves the handle there, as the thin bars of the
    // platform the design follows do.
    case SH_ScrollBar_LeftClickAbsolutePosition: return true;
    case SH_ScrollBar_Transient: return false;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                               const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect handle = handleRect(*bar, handleMinimumLength);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect r = bar->rect;
    switch (sub) {
    case SC_ScrollBarGroove: return r;
    case SC_ScrollBarSlider: return handle;
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(r.topLeft(), QPoint(handle.left() - 1, r.bottom()))
                          : QRect(r.topLeft(), QPoint(r.right(), handle.top() - 1));
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(QPoint(handle.right() + 1, r.top()), r.bottomRight())
                          : QRect(QPoint(r.left(), handle.bottom() + 1), r.bottomRight());
    default: return {};  // no arrows, no first/last buttons
    }
}

QStyle::SubControl KitStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                   const QPoint& pos, const QWidget* widget) const {
    if (control != CC_ScrollBar) return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(pos)) return sub;
    return SC_None;
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The groove stays clear; nothing to move means no handle either.
    if (bar->maximum <= bar->minimum) return;
    const bool dragged = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    const bool active = (bar->state & State_MouseOver) || dragged;
    const double thickness = active ? activeHandleThickness : handleThickness;
    const QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // Along the bar the handle keeps a point clear of either end; across it,
    // it sits against the far side with a point to spare.
    QRectF shape = horizontal ? QRectF(handle.left() + 1, handle.bottom() + 1 - 1 - thickness,
                                       handle.width() - 2, thickness)
                              : QRectF(handle.right() + 1 - 1 - thickness, handle.top() + 1, thickness,
                                       handle.height() - 2);
    if (bar->direction == Qt::RightToLeft && !horizontal) shape.moveLeft(handle.left() + 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    Paint::fill(*painter, Paint::capsule(shape), Theme::faint.opacity(active ? 0.85 : 0.55));
    painter->restore();
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    // Where two bars meet stays as clear as their grooves.
    if (element == PE_PanelScrollAreaCorner) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KitStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Hover widens the handle; the bar needs hover events for that.
    if (qobject_cast<QScrollBar*>(widget)) widget->setAttribute(Qt::WA_Hover);
}

}  // namespace tavrel::app
