#include "Sources/HarrowdeskDiagnostics/Theme/NumberStepper.h"

#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>

namespace tavrel::app {

NumberStepper::NumberStepper(Binding<std::int64_t> value, std::int64_t lowest, std::int64_t highest, QString unit,
                             QWidget* parent)
    : QWidget(parent), value_(std::move(value)), lowest_(lowest), highest_(highest) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    minus_ = new StyledButton(QStringLiteral("\u2212"), TextButtonStyle{});
    plus_ = new StyledButton(QStringLiteral("+"), TextButtonStyle{});
    shown_ = new KitLabel(shownValue(), TextStyle{15, QFont::Normal, false, true}, Theme::ink);
    row->addWidget(minus_);
    row->addWidget(shown_);
    row->addWidget(plus_);
    if (!unit.isEmpty()) row->addWidget(new KitLabel(unit, Theme::small, Theme::grey));
    row->addStretch(1);
    connect(minus_, &QAbstractButton::clicked, this, [this] {
        value_.set(stepDown(value_.get(), lowest_));
        refresh();
    });
    connect(plus_, &QAbstractButton::clicked, this, [this] {
        value_.set(stepUp(value_.get(), highest_));
        refresh();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString NumberStepper::shownValue() const { return QString::number(value_.get()); }

void NumberStepper::refresh() { shown_->setText(shownValue()); }

}  // namespace tavrel::app
