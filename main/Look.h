#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QStringList>

class QApplication;

namespace tavrel::uninstaller {

// The uninstaller's fixed light look: it follows no desktop theme.
namespace Look {

QColor ink();     // #1A1A1A: title, checkbox label, rows, primary pill fill
QColor grey();    // #6B6B6B: messages and "Removing…"
QColor line();    // black at 8 %: the divider
QColor accent();  // #1F6FD1: the checkbox while on
QColor top();     // white: top of the background
QColor bottom();  // #F4F3F1: foot of the background

// Geist at `size` pixels with semibold 600, medium 500 and anything else
// 400; without Geist the default font at the size and weight asked for.
QFont font(qreal size, QFont::Weight weight);

// The embedded font folder.
inline constexpr const char* fontFolder = ":/uninstaller/fonts";

// Registers the folder's "woff2" files, then its "ttf" files, for this
// process; a file the font database refuses is passed over. Gives the
// files registered, in order.
QStringList registerFonts(const QString& folder = fontFolder);

// The fixed light palette.
QPalette palette();

// Fusion with the fixed light palette, whatever the desktop's theme.
void apply(QApplication& application);

}  // namespace Look

// The capsule button at the window's foot: dark and filled when primary,
// white and outlined otherwise; drawn at 75 % while pressed.
class Pill : public QAbstractButton {
    Q_OBJECT
public:
    Pill(const QString& label, bool primary, QWidget* parent = nullptr);

    bool primary() const { return primary_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& position) const override;

private:
    bool primary_;
};

}  // namespace tavrel::uninstaller
