#include "Sources/HarrowdeskDiagnostics/Update/UpdateViews.h"

#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MotionTime.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateText.h"
#include "Sources/HarrowdeskDiagnostics/Views/ClearLayout.h"
#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrel::app {

namespace {

constexpr TextStyle figureFont{46, QFont::Light, false, true, -1.5};
constexpr TextStyle percentFont{18, QFont::Light};
constexpr TextStyle noteFont{13};

QString q(const std::string& text) { return QString::fromStdString(text); }

KitLabel* label(const std::string& text, TextStyle style, ThemeColour colour, const char* name) {
    auto* l = new KitLabel(q(text), style, colour);
    l->setObjectName(name);
    return l;
}

QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

std::string productName() { return Edition::currentProductName(); }
std::string assistantName() { return Edition::current().assistantName(); }

}  // namespace

// MARK: Line and tick

UpdateLine::UpdateLine(std::optional<double> fraction, double width, bool reduce, QWidget* parent)
    : QWidget(parent), fraction_(fraction), width_(width) {
    setObjectName("updateLine");
    setFixedSize(static_cast<int>(width), 9);
    if (!fraction && !reduce && !isRenderingPictures()) {
        sweep_ = new SweepLayer(Theme::ink, 0.3, 1.3, true, this);
        sweep_->setGeometry(0, 3, static_cast<int>(width), 2);
    }
}

double UpdateLine::fillWidth() const { return UpdateText::fillWidth(fraction_, width_); }

void UpdateLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double fill = fillWidth();
    p.fillRect(QRectF(0, 3.5, width_, 2), Theme::line.color());
    if (!sweep_) p.fillRect(QRectF(0, 3.5, fill, 2), AccentTheme::color().color());
    if (fraction_) p.fillRect(QRectF(std::max(0.0, fill - 1), 0, 1, 9), Theme::ink.color());
}

DrawnCheck::DrawnCheck(QWidget* parent) : QWidget(parent), began_(platform::clock().monotonicNow()) {
    setObjectName("drawnCheck");
    setFixedSize(16, 12);
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
        update();
        if (drawn() >= 1) frames_.stop();
    });
}

double DrawnCheck::drawn() const {
    if (isRenderingPictures() || motionTime(this)) return 1;
    const double t = platform::Seconds(platform::clock().monotonicNow() - began_).count();
    const double x = std::clamp((t - 0.1) / 0.3, 0.0, 1.0);
    return 1 - (1 - x) * (1 - x);
}

void DrawnCheck::showEvent(QShowEvent*) {
    began_ = platform::clock().monotonicNow();
    if (drawn() < 1) frames_.start();
}

void DrawnCheck::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.75, 0.75, width() - 1.5, height() - 1.5);
    QPainterPath tick;
    tick.moveTo(r.left(), r.center().y());
    tick.lineTo(r.left() + 0.36 * r.width(), r.bottom());
    tick.lineTo(r.right(), r.top());
    const double share = drawn();
    if (share <= 0) return;
    QPainterPath shown;
    const double length = tick.length() * share;
    shown.moveTo(tick.pointAtPercent(0));
    const int steps = 48;
    for (int i = 1; i <= steps; ++i) {
        const double at = length * i / steps;
        shown.lineTo(tick.pointAtPercent(tick.percentAtLength(at)));
    }
    QPen pen(AccentTheme::color().color(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.strokePath(shown, pen);
}

// MARK: The card

UpdateCard::UpdateCard(UpdateModel& update, bool busy, QWidget* parent)
    : QWidget(parent), update_(update), busy_(busy) {
    setObjectName("updateCard");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(18, 18, 18, 18);
    layout_->setSpacing(0);
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    token_.emplace(update_.observers, [this] {
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    rebuild();
}

void UpdateCard::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    rebuild();
}

void UpdateCard::rebuild() {
    clearLayout(layout_);
    const auto& phase = update_.phase();
    const auto* release = UpdateModel::releaseOf(phase);
    present_ = update_.cardShown && release;
    if (!present_) {
        hide();
        return;
    }
    const std::string product = productName();

    // Header: the mark, the product, and the dismiss button.
    auto* header = new QWidget;
    auto* h = row(header, 8);
    h->addWidget(new SlitMark(14), 0, Qt::AlignVCenter);
    h->addWidget(label(tavrel::Text::lowercased(product), Theme::label, Theme::grey, "product"), 0, Qt::AlignVCenter);
    h->addStretch(1);
    auto* dismiss = new StyledButton("", TextButtonStyle{false, true});
    dismiss->setObjectName("dismiss");
    dismiss->setLeadingSymbol("xmark");
    dismiss->setToolTip(q(UpdateText::dismissTooltip(phase, product)));
    connect(dismiss, &QAbstractButton::clicked, this, [this] { update_.later(); });
    h->addWidget(dismiss, 0, Qt::AlignVCenter);
    header->setFixedWidth(static_cast<int>(UpdateText::cardWidth));
    layout_->addWidget(header);
    layout_->addSpacing(16);

    // Headline.
    auto* headline = new QWidget;
    headline->setFixedWidth(static_cast<int>(UpdateText::cardWidth));
    auto* hl = row(headline, 10);
    if (const auto* failed = std::get_if<UpdateModel::Failed>(&phase)) {
        auto* message = label(failed->sentence, noteFont, Theme::ink, "message");
        message->setMaxLines(0);
        hl->addWidget(message, 1);
    } else if (const auto* d = std::get_if<UpdateModel::Downloading>(&phase)) {
        hl->setSpacing(3);
        hl->addWidget(label(std::to_string(UpdateText::percent(d->done, d->total)), figureFont, Theme::ink, "figure"), 0,
                      Qt::AlignBottom);
        hl->addWidget(label("%", percentFont, Theme::quiet, "percentSign"), 0, Qt::AlignBottom);
        hl->addStretch(1);
        auto sizes = TextStyle(Theme::small);
        sizes.monospacedDigits = true;
        hl->addWidget(label(UpdateText::sizes(d->done, d->total), sizes, Theme::quiet, "sizes"), 0, Qt::AlignBottom);
    } else {
        hl->addWidget(label(release->version, figureFont, Theme::ink, "figure"), 0, Qt::AlignBottom);
        hl->addStretch(1);
        if (auto word = UpdateText::rightWord(phase, busy_, assistantName())) {
            if (*word == UpdateText::tick) {
                hl->addWidget(new DrawnCheck, 0, Qt::AlignVCenter);
            } else {
                auto style = TextStyle(Theme::small);
                style.monospacedDigits = true;
                hl->addWidget(label(*word, style, Theme::quiet, "rightWord"), 0, Qt::AlignBottom);
            }
        }
    }
    layout_->addWidget(headline);

    if (std::holds_alternative<UpdateModel::Downloading>(phase) || std::holds_alternative<UpdateModel::Verifying>(phase)) {
        layout_->addSpacing(12);
        layout_->addWidget(new UpdateLine(UpdateText::lineFraction(phase), UpdateText::cardWidth, false));
    }
    if (std::holds_alternative<UpdateModel::Available>(phase) && !release->notes.empty()) {
        layout_->addSpacing(12);
        auto* notes = new QWidget;
        notes->setObjectName("notes");
        notes->setFixedWidth(static_cast<int>(UpdateText::cardWidth));
        auto* column = new QVBoxLayout(notes);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        for (std::size_t i = 0; i < release->notes.size() && i < 3; ++i) {
            auto* note = label(release->notes[i], Theme::small, Theme::grey, "note");
            note->setMaxLines(2);
            column->addWidget(note);
        }
        layout_->addWidget(notes);
    }

    const auto buttons = UpdateText::buttons(phase, busy_, product, assistantName());
    if (!buttons.empty()) {
        layout_->addSpacing(16);
        auto* bar = new QWidget;
        bar->setMinimumHeight(32);
        auto* b = row(bar, 14);
        for (const auto& spec : buttons) {
            ButtonStyle style = spec.style == UpdateText::Button::Style::primary   ? ButtonStyle(PrimaryButtonStyle{false})
                                : spec.style == UpdateText::Button::Style::outline ? ButtonStyle(OutlineButtonStyle{true, false})
                                                                                   : ButtonStyle(TextButtonStyle{false, false});
            auto* button = new StyledButton(q(spec.title), style);
            button->setObjectName(q(spec.title));
            button->setEnabled(spec.enabled);
            if (!spec.tooltip.empty()) button->setToolTip(q(spec.tooltip));
            connect(button, &QAbstractButton::clicked, this, [this, action = spec.action] {
                using A = UpdateText::Button::Action;
                switch (action) {
                case A::download: update_.download(); break;
                case A::later: update_.later(); break;
                case A::cancel: update_.cancelDownload(); break;
                case A::installNow: update_.installNow(); break;
                case A::tryAgain: update_.tryAgain(); break;
                case A::website: update_.openWebsitePage(); break;
                }
            });
            b->addWidget(button, 0, Qt::AlignVCenter);
        }
        b->addStretch(1);
        layout_->addWidget(bar);
    }
    if (parentWidget()) show();
    adjustSize();
}

void UpdateCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, Theme::moduleTop.color());
    gradient.setColorAt(1, Theme::moduleBottom.color());
    p.fillPath(Paint::rounded(box, 16), gradient);
    Paint::strokeInside(p, box, 16, 1, Theme::lineStrong);
}

// MARK: The settings line

UpdateSettingsLine::UpdateSettingsLine(UpdateModel& update, QWidget* parent) : QWidget(parent), update_(update) {
    setObjectName("updateSettingsLine");
    auto* layout = row(this, 12);
    Q_UNUSED(layout);
    token_.emplace(update_.observers, [this] {
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    rebuild();
}

void UpdateSettingsLine::rebuild() {
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    clearLayout(layout);
    // Tops aligned: a text button's word starts at its top, so the words share a baseline.
    layout->addWidget(label(tavrel::Text::lowercased(productName()) + " " + update_.environment().current, Theme::small,
                            Theme::grey, "version"),
                      0, Qt::AlignTop);
    if (!update_.environment().feed && !update_.sampleUpdates()) {
        layout->addWidget(label(UpdateText::updatesOff, Theme::small, Theme::quiet, "status"), 0, Qt::AlignTop);
        layout->addStretch(1);
        return;
    }
    const auto& phase = update_.phase();
    layout->addWidget(label(UpdateText::settingsStatus(phase), Theme::small, Theme::quiet, "status"), 0, Qt::AlignTop);
    auto* button = new StyledButton(q(UpdateText::settingsButton(phase)), TextButtonStyle{false, true});
    button->setObjectName("checkOrShow");
    button->setEnabled(!std::holds_alternative<UpdateModel::Checking>(phase));
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (!UpdateModel::releaseOf(update_.phase())) update_.check(true);
        else update_.showCard();
    });
    layout->addWidget(button, 0, Qt::AlignTop);
    layout->addStretch(1);
}

}  // namespace tavrel::app
