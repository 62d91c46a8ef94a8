#include "Sources/HarrowdeskDiagnostics/Views/KindColourPicker.h"

#include "QVXCore/Naming/TrackColors.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <cmath>

namespace tavrel::app {

namespace {

QColor rgbColour(int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

constexpr double swatchRadius = 2.5;
constexpr double dotSize = 10;
constexpr double chipSpacing = 7;
const QMarginsF chipInsets(9, 5, 11, 5);

}  // namespace

KindDot::KindDot(std::optional<int> rgb, double size, QWidget* parent)
    : QWidget(parent), rgb_(rgb), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KindDot::paint(QPainter& painter, const QRectF& box, std::optional<int> rgb) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (rgb) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgbColour(*rgb));
        painter.drawEllipse(box);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::grey.color(), 1));
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

QSize KindDot::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void KindDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, size_, size_), rgb_);
}

SwatchFace::SwatchFace(int rgb, QSizeF size, bool chosen, QWidget* parent)
    : QAbstractButton(parent), rgb_(rgb), size_(size), chosen_(chosen) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label(rgb));
}

QString SwatchFace::label(int rgb) { return QString::fromStdString(fmt::format("#{:06X}", rgb)); }

QSize SwatchFace::sizeHint() const { return QSizeF(std::ceil(size_.width()), std::ceil(size_.height())).toSize(); }

void SwatchFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), size_);
    p.fillPath(Paint::rounded(box, swatchRadius), rgbColour(rgb_));
    if (chosen_) {
        Paint::strokeInside(p, box, swatchRadius, 2, Theme::solid);
        Paint::strokeInside(p, box.adjusted(2, 2, -2, -2), swatchRadius, 1, ThemeColour{0, 0.45, 0, 0.45});
    } else if (hover_) {
        Paint::strokeInside(p, box, swatchRadius, 1, Theme::solid.opacity(0.7));
    }
}

void SwatchFace::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void SwatchFace::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

PaletteGrid::PaletteGrid(DAWKind daw, std::optional<int> selected, bool isDefault, std::function<void(int)> choose,
                         std::function<void()> reset, std::function<void()> leave,
                         std::optional<std::vector<std::vector<int>>> rows, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto* grid = new QVBoxLayout;
    grid->setSpacing(4);
    const auto& table = TrackColors::table(daw);
    const QSizeF size = swatchSize(daw);
    for (const auto& row : rows.value_or(TrackColors::grid(daw))) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        rows_.emplace_back();
        for (int index : row) {
            const int rgb = table.at(static_cast<std::size_t>(index));
            auto* swatch = new SwatchFace(rgb, size, selected == rgb);
            connect(swatch, &QAbstractButton::clicked, this, [choose, rgb] {
                if (choose) choose(rgb);
            });
            line->addWidget(swatch, 0, Qt::AlignVCenter);
            swatches_.push_back(swatch);
            rows_.back().push_back(swatch);
        }
        line->addStretch(1);
        grid->addLayout(line);
    }
    stack->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    default_ = new StyledButton("default", TextButtonStyle{false, true});
    default_->setEnabled(!isDefault);
    connect(default_, &QAbstractButton::clicked, this, [reset] {
        if (reset) reset();
    });
    keep_ = new StyledButton("keep their own", TextButtonStyle{false, true});
    keep_->setEnabled(selected.has_value());
    connect(keep_, &QAbstractButton::clicked, this, [leave] {
        if (leave) leave();
    });
    buttons->addStretch(1);
    buttons->addWidget(default_, 0, Qt::AlignVCenter);
    buttons->addWidget(keep_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    stack->addLayout(buttons);
}

QSizeF PaletteGrid::swatchSize(DAWKind daw) {
    switch (daw) {
    case DAWKind::logic: return {15, 13};
    case DAWKind::ableton: return {22, 16};
    case DAWKind::proTools: return {16, 16};
    }
    return {16, 16};
}

void PaletteGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    Paint::fill(p, Paint::rounded(box, 10), Theme::raised);
    Paint::strokeInside(p, box, 10, 1, Theme::lineStrong);
}

// The popover of one kind: a palette under its chip, gone with a click
// outside it or Esc.
class PalettePopover final : public QWidget {
public:
    PalettePopover(KindColourPicker& picker, ColourKind kind, PaletteGrid* grid)
        : QWidget(&picker, Qt::Popup | Qt::FramelessWindowHint), picker_(picker), kind_(kind), grid_(grid) {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        // The press that closes the popover is not passed on: a press on
        // its own chip only closes it, and one on another chip is handled
        // here.
        setAttribute(Qt::WA_NoMouseReplay);
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSizeConstraint(QLayout::SetFixedSize);
        stack->addWidget(grid);
    }
    ColourKind kind() const { return kind_; }
    PaletteGrid* grid() const { return grid_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint())) {
            QWidget::mousePressEvent(event);
            return;
        }
        KindChip* other = picker_.chipAt(event->globalPosition().toPoint());
        close();
        if (other && other->kind() != kind_) picker_.setOpen(other->kind());
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        picker_.popoverClosed(kind_);
    }

private:
    KindColourPicker& picker_;
    ColourKind kind_;
    PaletteGrid* grid_;
};

KindChip::KindChip(ColourKind kind, KindColourPicker& picker) : QAbstractButton(&picker), kind_(kind), picker_(picker) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    const QString label = QString::fromUtf8(kind.label().data(), static_cast<qsizetype>(kind.label().size()));
    setText(label);
    setToolTip(KindColourPicker::tooltip(kind));
    setAccessibleName(label + " colour");
    connect(this, &QAbstractButton::clicked, this, [this] { picker_.toggle(kind_); });
}

std::optional<int> KindChip::current() const { return picker_.colours().colour(kind_, picker_.daw()); }

ThemeColour KindChip::labelColour() const { return current() ? Theme::ink : Theme::grey; }

QSize KindChip::sizeHint() const {
    const QSizeF label = Paint::textSize(text(), Theme::small);
    const double width = chipInsets.left() + dotSize + chipSpacing + label.width() + chipInsets.right();
    const double height = chipInsets.top() + std::max(dotSize, label.height()) + chipInsets.bottom();
    return QSizeF(std::ceil(width), std::ceil(height)).toSize();
}

void KindChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool isOpen = picker_.open() == kind_;
    const QRectF box = QRectF(rect());
    Paint::fill(p, Paint::capsule(box), isOpen ? Theme::raised : Theme::hover);
    Paint::strokeCapsuleInside(p, box, 1, isOpen ? Theme::lineStrong : Theme::line);
    const QSizeF label = Paint::textSize(text(), Theme::small);
    KindDot::paint(p, QRectF(chipInsets.left(), (height() - dotSize) / 2, dotSize, dotSize), current());
    Paint::text(p, {chipInsets.left() + dotSize + chipSpacing, (height() - label.height()) / 2}, text(),
                Theme::small, labelColour());
}

KindColourPicker::KindColourPicker(Binding<DAWKind> sessionDAW, Binding<KindColours> kindColours, QWidget* parent)
    : QWidget(parent), sessionDAW_(std::move(sessionDAW)), kindColours_(std::move(kindColours)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    for (const auto& kinds : layout()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (ColourKind kind : kinds) {
            auto* chip = new KindChip(kind, *this);
            chips_.push_back(chip);
            row->addWidget(chip, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        stack->addLayout(row);
    }
}

const std::array<std::vector<ColourKind>, 2>& KindColourPicker::layout() {
    static const std::array<std::vector<ColourKind>, 2> rows{
        std::vector<ColourKind>{ColourKind::drums, ColourKind::bass, ColourKind::vocals, ColourKind::fx},
        std::vector<ColourKind>{ColourKind::guitar, ColourKind::keys, ColourKind::synth, ColourKind::pad,
                                ColourKind::strings, ColourKind::instrument}};
    return rows;
}

QString KindColourPicker::tooltip(ColourKind kind) {
    switch (kind) {
    case ColourKind::keys: return "Piano, keys, organ and bells.";
    case ColourKind::synth: return "Leads, synths, plucks and arps.";
    case ColourKind::strings: return "Strings and brass.";
    case ColourKind::instrument: return "A bus or folder of mixed instruments, and a new stack of instruments.";
    default: return {};
    }
}

KindChip* KindColourPicker::chip(ColourKind kind) const {
    for (KindChip* chip : chips_)
        if (chip->kind() == kind) return chip;
    return nullptr;
}

PaletteGrid* KindColourPicker::openGrid() const {
    auto* popover = dynamic_cast<PalettePopover*>(popover_.data());
    return popover ? popover->grid() : nullptr;
}

KindChip* KindColourPicker::chipAt(const QPoint& global) const {
    for (KindChip* chip : chips_)
        if (chip->rect().contains(chip->mapFromGlobal(global))) return chip;
    return nullptr;
}

void KindColourPicker::toggle(ColourKind kind) { setOpen(open_ == kind ? std::nullopt : std::optional(kind)); }

void KindColourPicker::setOpen(std::optional<ColourKind> kind) {
    if (popover_) {
        // Closing the old popover reports back through popoverClosed.
        QWidget* old = popover_;
        popover_ = nullptr;
        old->close();
    }
    open_ = kind;
    for (KindChip* chip : chips_) chip->update();
    if (!kind) return;
    const ColourKind k = *kind;
    const DAWKind daw = this->daw();
    const KindColours colours = this->colours();
    auto* grid = new PaletteGrid(
        daw, colours.colour(k, daw), colours.usesDefault(k, daw), [this, k](int c) { choose(k, c); },
        [this, k] { reset(k); }, [this, k] { leave(k); });
    auto* popover = new PalettePopover(*this, k, grid);
    popover_ = popover;
    KindChip* anchor = chip(k);
    popover->adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 4));
    popover->move(below.x() - popover->width() / 2, below.y());
    popover->show();
}

void KindColourPicker::popoverClosed(ColourKind kind) {
    if (open_ != kind) return;
    open_.reset();
    popover_ = nullptr;
    for (KindChip* chip : chips_) chip->update();
}

void KindColourPicker::refresh() {
    for (KindChip* chip : chips_) chip->update();
    // The open palette shows the new choice too.
    if (open_) setOpen(open_);
}

void KindColourPicker::write(const std::function<void(KindColours&)>& change) {
    KindColours copy = colours();
    change(copy);
    kindColours_.set(std::move(copy));
    setOpen(std::nullopt);
}

void KindColourPicker::choose(ColourKind kind, int colour) {
    const DAWKind daw = this->daw();
    // A colour the DAW does not offer leaves the copy as it was.
    write([&](KindColours& colours) { colours.choose(colour, kind, daw); });
}

void KindColourPicker::reset(ColourKind kind) {
    const DAWKind daw = this->daw();
    write([&](KindColours& colours) { colours.reset(kind, daw); });
}

void KindColourPicker::leave(ColourKind kind) {
    const DAWKind daw = this->daw();
    write([&](KindColours& colours) { colours.setKeep(kind, daw); });
}

}  // namespace tavrel::app
