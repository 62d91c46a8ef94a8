#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace tavrel::app {

class KitLabel;

// One line of text cut with an ellipsis when it does not fit.
class ElidedLine final : public QWidget {
    Q_OBJECT
public:
    ElidedLine(QString text, TextStyle style, ThemeColour colour, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    // What is drawn at the present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    TextStyle style_;
    ThemeColour colour_;
};

// The head of a page: the title (or, given one, the project switcher in its
// place), a line of facts under it when there are any, and the page's own
// controls at the right, lined up with the bottom of the title block. The
// kicker travels with the header but is not drawn.
class PageHeader final : public QWidget {
    Q_OBJECT
public:
    PageHeader(QString kicker, QString title, QString facts, QWidget* switcher, QList<QWidget*> trailing,
               QWidget* parent = nullptr);

    const QString& kicker() const { return kicker_; }
    // The title text, or none when the switcher stands in its place.
    KitLabel* titleLabel() const { return title_; }
    ElidedLine* factsLine() const { return facts_; }
    QWidget* titleBlock() const { return block_; }

private:
    QString kicker_;
    KitLabel* title_ = nullptr;
    ElidedLine* facts_ = nullptr;
    QWidget* block_;
};

// The bar at the bottom of a page: a hairline, the status at the left in
// the free width and the actions at the right at their own size.
class ActionBar final : public QWidget {
    Q_OBJECT
public:
    ActionBar(QList<QWidget*> status, QList<QWidget*> actions, QWidget* parent = nullptr);
    QWidget* statusArea() const { return status_; }
    QWidget* actionsArea() const { return actions_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* status_;
    QWidget* actions_;
};

// The heading of a list: the title and, on its baseline, the item count.
class ListTitle final : public QWidget {
    Q_OBJECT
public:
    ListTitle(QString title, long long count, QWidget* parent = nullptr);
    void setCount(long long count);
    QString countText() const;
    static constexpr int spacing = 10;
    static constexpr int topPadding = 22;
    static constexpr int bottomPadding = 10;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
    long long count_;
};

}  // namespace tavrel::app
