#pragma once

#include "Platform/System/Clock.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <map>
#include <optional>

namespace tavrel::app {

// The hover notes of one page: at most one note shown, 0.28 s after the
// pointer came to rest on a view that asks for one. Each view's pending
// note is its own; leaving a view cancels only its own. The widgets call
// `poll` when a pending note may be due (a timer does it); tests move the
// clock and call it themselves.
class HoverNotes final : public QObject {
    Q_OBJECT
public:
    struct Note {
        QString text;
        QRectF frame;  // of the view, in the page's coordinates
        bool operator==(const Note&) const = default;
    };
    static constexpr double delay = 0.28;

    explicit HoverNotes(platform::Clock& clock = platform::clock(), QObject* parent = nullptr);
    const std::optional<Note>& note() const { return note_; }

    void pointerEntered(const void* view, const QString& text, const QRectF& frame);
    void pointerLeft(const void* view, const QString& text);
    // Shows the pending note that has waited long enough.
    void poll();
    bool hasPending() const { return !pending_.empty(); }

    // The bubble's top-left corner in a page `pageWidth` wide: 4 left of the
    // view, 12 from either page edge (300 wide), 8 below the view.
    static QPointF bubbleOrigin(const QRectF& frame, double pageWidth);
    static constexpr double bubbleWidth = 300;

signals:
    void changed();

private:
    struct Pending {
        Note note;
        platform::MonoTime due;
    };
    void setNote(std::optional<Note> note);
    platform::Clock& clock_;
    std::optional<Note> note_;
    std::map<const void*, Pending> pending_;
};

// The layer over a page that draws its note. Takes no clicks.
class HoverNoteView final : public QWidget {
    Q_OBJECT
public:
    // Covers `page` and offers its notes to every view inside it.
    HoverNoteView(HoverNotes& notes, QWidget* page);
    static HoverNotes* notesFor(const QWidget* view);
    // The bubble's rectangle for the note now shown, or none.
    std::optional<QRectF> bubbleRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverNotes& notes_;
};

// Asks for a note on `view`: inside a page with notes, the page shows it;
// elsewhere the platform's tooltip does. An empty text asks for nothing.
void setHoverNote(QWidget* view, const QString& text);

}  // namespace tavrel::app
