#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace tavrel::app {

class KitLabel;

// A turning ring for work in progress, `size` square; still when rendering pictures.
class Spinner final : public QWidget {
    Q_OBJECT
public:
    Spinner(double size, ThemeColour colour, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double size_;
    ThemeColour colour_;
    QWidget* loop_ = nullptr;
};

// A 6-point dot: green when on, a grey ring when off.
class StatusDot final : public QWidget {
    Q_OBJECT
public:
    explicit StatusDot(bool on, QWidget* parent = nullptr);
    void setOn(bool on);
    QSize sizeHint() const override { return {6, 6}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_;
};

// One glyph per state of work.
class StatusMark final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { working, done, stopped, info };
    explicit StatusMark(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_;
};

// A full-width row reporting a step: its mark, a sentence, detail lines
// (two lines at most each) and the page's view at the right end, over a hairline.
class StatusLine final : public QWidget {
    Q_OBJECT
public:
    StatusLine(StatusMark::Kind kind, QString text, QStringList details = {}, QWidget* trailing = nullptr,
               QWidget* parent = nullptr);
    // Grey while working (the shimmer's base colour), ink otherwise.
    static ThemeColour sentenceColour(StatusMark::Kind kind);
    KitLabel* sentence() const { return sentence_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    KitLabel* sentence_;
};

// A 1-point bar: a fill of `fraction` (at least 2 points), or a sweeping band
// when the amount of work is unknown.
class ProgressLine final : public QWidget {
    Q_OBJECT
public:
    ProgressLine(std::optional<double> fraction, double width, QWidget* parent = nullptr);
    void setFraction(std::optional<double> fraction);
    // Width of the fill for a fraction of a bar `width` wide.
    static double fillWidth(double fraction, double width);
    // The fill drawn now: a new fraction slides there over 0.2 s.
    double shownFillWidth() const { return fill_.value().width(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeSweep();
    std::optional<double> fraction_;
    double width_;
    QWidget* sweep_ = nullptr;
    Glide fill_{this, 0.2};
};

// A 30 × 2 bar showing how sure a recognition is.
class ConfidenceBar final : public QWidget {
    Q_OBJECT
public:
    ConfidenceBar(double level, bool known, QWidget* parent = nullptr);
    static double fillWidth(double level);
    static double fillOpacity(double level);
    // "confidence 73 percent", or "unidentified".
    static QString spokenLabel(double level, bool known);
    QSize sizeHint() const override { return {30, 2}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double level_;
    bool known_;
};

}  // namespace tavrel::app
