#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Binding.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tavrel::app {

// Options shown side by side, identified by position, over a selection
// owned by the page. The value type is erased: the control asks whether an
// option is selected (equal values: several may be) and tells which one the
// user chose.
struct Choices {
    struct Option {
        QString title;
        std::optional<std::int64_t> count;
    };
    std::vector<Option> options;
    std::function<bool(std::size_t)> isSelected;
    std::function<void(std::size_t)> choose;

    template <class T>
    static Choices over(std::vector<std::pair<T, QString>> options, Binding<T> selection) {
        std::vector<std::tuple<T, QString, std::optional<std::int64_t>>> counted;
        for (auto& [value, title] : options) counted.emplace_back(std::move(value), std::move(title), std::nullopt);
        return over(std::move(counted), std::move(selection));
    }
    template <class T>
    static Choices over(std::vector<std::tuple<T, QString, std::optional<std::int64_t>>> options,
                        Binding<T> selection) {
        Choices c;
        auto values = std::make_shared<std::vector<T>>();
        for (auto& [value, title, count] : options) {
            values->push_back(value);
            c.options.push_back({title, count});
        }
        c.isSelected = [values, selection](std::size_t i) { return (*values)[i] == selection.get(); };
        c.choose = [values, selection](std::size_t i) { selection.set((*values)[i]); };
        return c;
    }
    std::optional<std::size_t> firstSelected() const;
};

// A capsule of segments, the chosen one raised; optional counts.
class Segmented : public QWidget {
    Q_OBJECT
public:
    Segmented(Choices choices, bool large = false, QWidget* parent = nullptr);
    // "%lld" of the count, none without one.
    static std::optional<QString> countText(std::optional<std::int64_t> count);
    std::vector<QRectF> segmentRects() const;
    std::optional<std::size_t> hovered() const { return hover_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QSizeF segmentSize(std::size_t i) const;
    std::optional<std::size_t> segmentAt(const QPointF& point) const;
    Choices choices_;
    bool large_;
    std::optional<std::size_t> hover_;
};

// The tab strip: a large segmented control.
class Tabs final : public Segmented {
    Q_OBJECT
public:
    explicit Tabs(Choices choices, QWidget* parent = nullptr) : Segmented(std::move(choices), true, parent) {}
};

// Titles on a hairline, the chosen one semibold over an accent underline;
// the page's own controls at the right-hand end.
class UnderlineTabs final : public QWidget {
    Q_OBJECT
public:
    UnderlineTabs(Choices choices, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    std::vector<QRectF> tabRects() const;
    std::optional<std::size_t> hovered() const { return hover_; }
    // Ink when selected, ink at 0.8 under the pointer, grey otherwise.
    static ThemeColour titleColour(bool selected, bool hovered);
    // Where the one underline is drawn now: it slides to a newly chosen tab
    // over 0.18 s. None while no tab is selected.
    std::optional<QRectF> underlineRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::optional<std::size_t> tabAt(const QPointF& point) const;
    Choices choices_;
    QWidget* trailing_;
    std::optional<std::size_t> hover_;
    mutable Glide underline_{this, 0.18};
};

// A compact capsule of scopes with optional counts (a negative count is
// never shown).
class ScopeBar final : public QWidget {
    Q_OBJECT
public:
    ScopeBar(Choices choices, bool showsCounts, QWidget* parent = nullptr);
    std::optional<QString> countText(std::size_t index) const;
    std::vector<QRectF> scopeRects() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QSizeF scopeSize(std::size_t i) const;
    Choices choices_;
    bool showsCounts_;
};

// One of a few named values: segments when the choices are few and short,
// otherwise a selector that opens a menu of them.
class TextChoice final : public QWidget {
    Q_OBJECT
public:
    enum class Form { segments, selector };
    // Selector for more than 3 options or more than 30 characters in all.
    static Form formFor(const std::vector<QString>& titles);

    TextChoice(Choices choices, QWidget* parent = nullptr);
    Form form() const { return form_; }
    // The first selected option's title, or "—".
    QString selectorTitle() const;
    MenuEntries menuEntries() const;
    // Reads the selection again (the page calls it when its model changes).
    void refresh();

private:
    Choices choices_;
    Form form_;
    QWidget* control_ = nullptr;
};

}  // namespace tavrel::app
