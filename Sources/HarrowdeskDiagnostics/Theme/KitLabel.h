#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QWidget>

namespace tavrel::app {

// Text in one of the kit's styles and theme colours, resolved when drawn.
// One line by default; with `maxLines` 0 it wraps freely, with n > 1 it
// wraps and is cut with an ellipsis at the end of line n.
class KitLabel : public QWidget {
    Q_OBJECT
public:
    KitLabel(QString text, TextStyle style, ThemeColour colour, QWidget* parent = nullptr);
    // A page title: Theme::title in Theme::ink.
    static KitLabel* title(QString text, QWidget* parent = nullptr);

    void setText(QString text);
    void setColour(ThemeColour colour);
    void setMaxLines(int lines);
    const QString& text() const { return text_; }
    TextStyle textStyle() const { return style_; }
    ThemeColour colour() const { return colour_; }
    // The lines drawn at a width.
    QStringList linesAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    TextStyle style_;
    ThemeColour colour_;
    int maxLines_ = 1;
};

}  // namespace tavrel::app
