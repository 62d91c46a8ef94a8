#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QWidget>

namespace tavrel::app {

// A hairline one device pixel thick: Theme::line, or Theme::lineStrong when
// strong. The free direction takes what the layout gives.
class Rule final : public QWidget {
    Q_OBJECT
public:
    explicit Rule(bool strong = false, bool vertical = false, QWidget* parent = nullptr);
    // One device pixel, in points.
    static double thickness(double scale) { return 1.0 / scale; }
    bool strong() const { return strong_; }
    bool vertical() const { return vertical_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool strong_;
    bool vertical_;
};

// A one-line label in upper case, Theme::kicker, tracking 1.2.
class Tag final : public QWidget {
    Q_OBJECT
public:
    explicit Tag(QString text, ThemeColour colour = Theme::grey, QWidget* parent = nullptr);
    void setText(QString text);
    void setColour(ThemeColour colour);
    // What is drawn: the text upper-cased (root locale).
    QString shownText() const;
    static constexpr TextStyle style = TextStyle{10, QFont::DemiBold, false, false, 1.2};
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    ThemeColour colour_;
};

}  // namespace tavrel::app
