#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"

#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>

#include <mutex>

namespace tavrel::app {

namespace {

std::mutex presenterMutex;
std::function<void(QMenu&)> presenter;

void openMenu(const MenuContent& content) {
    if (content) popUpChoiceMenu(content());
}

}  // namespace

std::unique_ptr<QMenu> buildChoiceMenu(const MenuEntries& entries) {
    auto menu = std::make_unique<QMenu>();
    menu->setSeparatorsCollapsible(false);
    for (const auto& entry : entries) {
        if (!entry) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(entry->title);
        // Checkable only when checked: an unchecked item shows nothing in
        // the check column.
        item->setCheckable(entry->checked);
        item->setChecked(entry->checked);
        item->setEnabled(entry->enabled);
        if (entry->symbol) item->setIcon(Symbols::icon(*entry->symbol, Theme::ink.color()));
        auto action = entry->action;
        QObject::connect(item, &QAction::triggered, item, [action] {
            if (action) action();
        });
    }
    return menu;
}

void popUpChoiceMenu(const MenuEntries& entries) {
    std::unique_ptr<QMenu> menu = buildChoiceMenu(entries);
    std::function<void(QMenu&)> present;
    {
        std::lock_guard lock(presenterMutex);
        present = presenter;
    }
    if (present) present(*menu);
    else menu->exec(QCursor::pos());
}

void setChoiceMenuPresenter(std::function<void(QMenu&)> p) {
    std::lock_guard lock(presenterMutex);
    presenter = std::move(p);
}

void resetChoiceMenuPresenter() { setChoiceMenuPresenter(nullptr); }

ChoiceSelector::ChoiceSelector(QString title, MenuContent choices, QWidget* parent)
    : QAbstractButton(parent), choices_(std::move(choices)) {
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(choices_); });
}

void ChoiceSelector::setTitle(QString title) {
    setText(title);
    updateGeometry();
    update();
}

ThemeColour ChoiceSelector::fillFor(bool hover) { return hover ? Theme::raised : Theme::hover; }

namespace {
constexpr TextStyle selectorTitle{12, QFont::Medium};
}

QSize ChoiceSelector::sizeHint() const {
    const QSizeF title = Paint::textSize(text(), selectorTitle);
    return QSizeF(std::ceil(title.width() + 6 + 8 + 20), std::ceil(title.height() + 8)).toSize();
}

void ChoiceSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Paint::fill(p, Paint::capsule(r), fillFor(hover_));
    const QSizeF title = Paint::textSize(text(), selectorTitle);
    Paint::text(p, {10, (height() - title.height()) / 2}, text(), selectorTitle, Theme::ink);
    Symbols::paint(p, "chevron.up.chevron.down", QRectF(10 + title.width() + 6, height() / 2.0 - 4.5, 9, 9),
                   Theme::grey.color());
}

void ChoiceSelector::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChoiceSelector::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

MenuLink::MenuLink(QString title, MenuContent choices, bool bright, bool small, QWidget* parent)
    : StyledButton(std::move(title), TextButtonStyle{bright, small}, parent), choices_(std::move(choices)) {
    setTrailingSymbol("chevron.down", 7);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(choices_); });
}

MenuButton::MenuButton(std::string symbol, QString help, MenuContent choices, QWidget* parent)
    : StyledButton(QString(), FilledButtonStyle{}, parent), choices_(std::move(choices)) {
    setLeadingSymbol(std::move(symbol));
    setToolTip(help);
    setAccessibleName(help);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(choices_); });
}

}  // namespace tavrel::app
