#include "Sources/HarrowdeskDiagnostics/Theme/HoverNotes.h"

#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace tavrel::app {

namespace {

constexpr const char* notesProperty = "tavrel.hoverNotes";
constexpr const char* textProperty = "tavrel.hoverNoteText";
constexpr const char* watchedProperty = "tavrel.hoverNoteWatched";

std::chrono::steady_clock::duration after(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Watches one view's enter and leave for its page's notes.
class HoverNoteWatcher final : public QObject {
public:
    explicit HoverNoteWatcher(QWidget* view) : QObject(view), view_(view) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* notes = HoverNoteView::notesFor(view_)) notes->poll();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QString text = view_->property(textProperty).toString();
        if (text.isEmpty()) return false;
        HoverNotes* notes = HoverNoteView::notesFor(view_);
        if (!notes) return false;
        if (event->type() == QEvent::Enter) {
            QWidget* page = view_->window();
            for (QWidget* w = view_; w; w = w->parentWidget())
                if (w->property(notesProperty).isValid()) {
                    page = w;
                    break;
                }
            const QRectF frame(QPointF(view_->mapTo(page, QPoint(0, 0))), QSizeF(view_->size()));
            notes->pointerEntered(view_, text, frame);
            timer_.start(static_cast<int>(std::lround(HoverNotes::delay * 1000)));
        } else if (event->type() == QEvent::Leave) {
            timer_.stop();
            notes->pointerLeft(view_, text);
        }
        return false;
    }

private:
    QWidget* view_;
    QTimer timer_;
};

}  // namespace

HoverNotes::HoverNotes(platform::Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void HoverNotes::pointerEntered(const void* view, const QString& text, const QRectF& frame) {
    pending_[view] = Pending{{text, frame}, clock_.monotonicNow() + after(delay)};
}

void HoverNotes::pointerLeft(const void* view, const QString& text) {
    pending_.erase(view);
    if (note_ && note_->text == text) setNote(std::nullopt);
}

void HoverNotes::poll() {
    const auto now = clock_.monotonicNow();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.due <= now) {
            Note note = it->second.note;
            it = pending_.erase(it);
            setNote(std::move(note));
        } else {
            ++it;
        }
    }
}

void HoverNotes::setNote(std::optional<Note> note) {
    if (note == note_) return;
    note_ = std::move(note);
    emit changed();
}

QPointF HoverNotes::bubbleOrigin(const QRectF& frame, double pageWidth) {
    return {std::min(pageWidth - 312, std::max(12.0, frame.left() - 4)), frame.bottom() + 8};
}

HoverNoteView::HoverNoteView(HoverNotes& notes, QWidget* page) : QWidget(page), notes_(notes) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    page->setProperty(notesProperty, QVariant::fromValue(static_cast<QObject*>(&notes)));
    page->installEventFilter(this);
    setGeometry(page->rect());
    raise();
    connect(&notes_, &HoverNotes::changed, this, [this] {
        raise();
        update();
    });
}

HoverNotes* HoverNoteView::notesFor(const QWidget* view) {
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        const QVariant v = w->property(notesProperty);
        if (v.isValid()) return qobject_cast<HoverNotes*>(v.value<QObject*>());
    }
    return nullptr;
}

namespace {
constexpr TextStyle noteText = Theme::small;
QSizeF noteSize(const QString& text) {
    KitLabel label(text, noteText, Theme::ink);
    label.setMaxLines(0);
    const int lines = static_cast<int>(label.linesAt(static_cast<int>(HoverNotes::bubbleWidth - 24)).size());
    const double line = QFontMetricsF(noteText.font()).height() + 2;
    return {HoverNotes::bubbleWidth, lines * line - 2 + 20};
}
}  // namespace

std::optional<QRectF> HoverNoteView::bubbleRect() const {
    if (!notes_.note()) return std::nullopt;
    return QRectF(HoverNotes::bubbleOrigin(notes_.note()->frame, width()), noteSize(notes_.note()->text));
}

bool HoverNoteView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void HoverNoteView::paintEvent(QPaintEvent*) {
    const auto bubble = bubbleRect();
    if (!bubble) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow, then the face, its border and the accent mark.
    Paint::shadow(p, Paint::rounded(*bubble, 10), QColor::fromRgbF(0, 0, 0, 0.45), 18, QPointF(0, 10));
    Paint::fill(p, Paint::rounded(*bubble, 10), Theme::raised);
    Paint::strokeInside(p, *bubble, 10, 1, Theme::lineStrong);
    Paint::fill(p, Paint::capsule(QRectF(bubble->left() + 12, bubble->top() - 1, 18, 2)), AccentTheme::color());
    KitLabel label(notes_.note()->text, noteText, Theme::ink);
    label.setMaxLines(0);
    double y = bubble->top() + 10;
    const double line = QFontMetricsF(noteText.font()).height() + 2;
    for (const QString& text : label.linesAt(static_cast<int>(HoverNotes::bubbleWidth - 24))) {
        Paint::text(p, {bubble->left() + 12, y}, text, noteText, Theme::ink);
        y += line;
    }
}

void setHoverNote(QWidget* view, const QString& text) {
    view->setProperty(textProperty, text);
    if (text.isEmpty()) {
        view->setToolTip(QString());
        return;
    }
    if (HoverNoteView::notesFor(view)) {
        view->setToolTip(QString());
    } else {
        view->setToolTip(text);
    }
    if (!view->property(watchedProperty).toBool()) {
        view->setProperty(watchedProperty, true);
        view->installEventFilter(new HoverNoteWatcher(view));
    }
}

}  // namespace tavrel::app
