#pragma once

#include <QProxyStyle>

namespace tavrel::app {

// The application's style: the platform style underneath, with the kit's
// own scroll bars on top — thin, no arrow buttons, a rounded handle in the
// faint ink over a clear groove, in either appearance. Colours are resolved
// when drawn, so a change of appearance needs nothing more than a repaint.
class KitStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Across the bar, in points.
    static constexpr int scrollBarExtent = 10;
    // The handle's thickness at rest and under the pointer or while dragged.
    static constexpr double handleThickness = 6;
    static constexpr double activeHandleThickness = 8;
    static constexpr int handleMinimumLength = 28;

    explicit KitStyle(const QString& baseKey = {});

    // Puts the kit's style over the application's current one; once only.
    static void install();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& pos,
                                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

}  // namespace tavrel::app
