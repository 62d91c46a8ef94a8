#pragma once

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Binding.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"

#include <QObject>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace tavrel::app {

class SectionHeader;

// What the stage reads of the first-run tour: whether it runs, its step,
// and the identifier (object name) of the view its current stop points at.
class TourProgress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool pending() const = 0;
    virtual int step() const = 0;
    virtual QString currentStopTarget() const = 0;

signals:
    void stepChanged();
};

// A vertical scroll area whose content fades out over the bottom 32 points
// of what is visible, over a ground of `background`. It can glide its
// content so that a view named by the tour is centred.
class FadingScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    FadingScrollArea(QWidget* content, ThemeColour background, platform::Clock& clock, QWidget* parent = nullptr);

    static constexpr int fadeHeight = 32;
    static constexpr double glideDuration = 0.3;
    // Alpha of the fade's ground at a height from the visible area's bottom:
    // 0 above the band, rising to 1 at the bottom edge.
    static double fadeAlpha(double fromBottom);

    // Centres the view whose object name is `identifier`; false when the
    // content holds none, and then nothing moves.
    bool glideTo(const QString& identifier);
    // Moves the scroll to where the glide is now; the widget's timer calls it.
    void advanceGlide();
    bool isGliding() const;
    std::optional<int> glideTarget() const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* fade_;
    platform::Clock& clock_;
    std::optional<EasedValue> glide_;
    QTimer frames_;
};

// A page split into a left column (a top strip over a scrolling stage at
// most 900 points wide) and an inspector column 420 points wide that
// scrolls on its own, with a hairline between them. When the tour's step
// changes (and when the inspector first shows) each column brings the tour
// stop's view into the centre; with no tour nothing scrolls.
class StageAndInspector final : public QWidget {
    Q_OBJECT
public:
    StageAndInspector(QWidget* top, QWidget* stage, QWidget* inspector, TourProgress* tour,
                      platform::Clock& clock = platform::clock(), QWidget* parent = nullptr);

    // The tour's first steps show nothing on a page.
    static constexpr int firstScrollingStep = 6;
    // Whether the tour asks a column to move now.
    static std::optional<QString> tourTarget(const TourProgress* tour);

    FadingScrollArea* stageScroll() const { return stageScroll_; }
    FadingScrollArea* inspectorScroll() const { return inspectorScroll_; }
    QWidget* stageBox() const { return stageBox_; }
    QWidget* inspectorColumn() const { return inspectorColumn_; }

    // Runs the tour scroll in both columns.
    void followTour();

protected:
    void showEvent(QShowEvent*) override;

private:
    void followTourIn(FadingScrollArea* area);

    TourProgress* tour_;
    FadingScrollArea* stageScroll_;
    FadingScrollArea* inspectorScroll_;
    QWidget* stageBox_;
    QWidget* inspectorColumn_;
    bool inspectorShown_ = false;
};

// One titled section of an inspector: a caption, an optional on/off switch,
// the content (or the off line, or nothing, while off), and a hairline
// below unless it is the last.
class InspectorSection final : public QWidget {
    Q_OBJECT
public:
    InspectorSection(QString title, std::optional<QString> note, std::optional<Binding<bool>> isOn,
                     std::optional<QString> offLine, bool last, bool first, QWidget* content,
                     QWidget* parent = nullptr);

    static constexpr int headerHeight = 18;
    static int topPadding(bool first) { return first ? 6 : 28; }

    SectionHeader* header() const { return header_; }
    QWidget* content() const { return content_; }
    QWidget* offLine() const { return offLine_; }
    QWidget* divider() const { return divider_; }
    void refresh();

private:
    SectionHeader* header_;
    QWidget* content_;
    QWidget* offLine_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* block_;
};

}  // namespace tavrel::app
