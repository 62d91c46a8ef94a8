#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"

#include "Sources/HarrowdeskDiagnostics/Theme/HoverNotes.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Views/PageFrame.h"
#include "Sources/HarrowdeskDiagnostics/Views/PageMetrics.h"
#include "Sources/HarrowdeskDiagnostics/Views/SectionHeader.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrel::app {

SheetFrame::SheetFrame(QString title, QString summary, QWidget* content, QList<QWidget*> footer, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(0);
    stack->addWidget(new KitLabel(std::move(title), titleStyle, Theme::ink));
    stack->addSpacing(8);
    summary_ = new KitLabel(std::move(summary), Theme::body, Theme::grey);
    summary_->setMaxLines(0);
    stack->addWidget(summary_);
    stack->addSpacing(20);
    stack->addWidget(new Rule);
    if (content) stack->addWidget(content);
    stack->addStretch(1);
    stack->addWidget(new Rule);
    stack->addSpacing(16);
    footer_ = new QWidget;
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (QWidget* item : footer) row->addWidget(item, 0, Qt::AlignVCenter);
    row->addStretch(1);
    stack->addWidget(footer_);
    applyTint();
}

void SheetFrame::applyTint() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, Theme::ink.color());
    palette.setColor(QPalette::HighlightedText, Theme::ground.color());
    setPalette(palette);
}

void SheetFrame::changeEvent(QEvent* event) {
    // A new appearance brings a new application palette: tint it again.
    if (event->type() == QEvent::ApplicationPaletteChange) applyTint();
    QWidget::changeEvent(event);
}

void SheetFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

SectionCard::SectionCard(QWidget* item, bool plain, QWidget* parent) : QWidget(parent), plain_(plain) {
    auto* stack = new QVBoxLayout(this);
    const int inset = plain ? 0 : PageMetrics::cardPadding;
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(plain ? 14 : 12);
    // At the leading side; the card itself takes the full width.
    stack->addWidget(item, 0, Qt::AlignLeft);
}

void SectionCard::paintEvent(QPaintEvent*) {
    if (plain_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    Paint::fill(p, Paint::rounded(box, 12), Theme::card);
    Paint::strokeInside(p, box, 12, 1, Theme::line);
}

SheetSection::SheetSection(QString title, std::optional<QString> note, std::optional<Binding<bool>> isOn,
                           std::optional<QString> offLine, bool plain, QWidget* content, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacingFor(plain));
    header_ = new SectionHeader(std::move(title), std::move(note), std::move(isOn), headerHeight, plain ? 0 : 4,
                                [this] { refresh(); });
    stack->addWidget(header_);
    contentCard_ = new SectionCard(content, plain);
    stack->addWidget(contentCard_);
    if (offLine) {
        offLineCard_ = new SectionCard(makeOffLine(*offLine), plain);
        stack->addWidget(offLineCard_);
    }
    refresh();
}

void SheetSection::refresh() {
    header_->refresh();
    const bool on = header_->isOn();
    contentCard_->setVisible(on);
    if (offLineCard_) offLineCard_->setVisible(!on);
    // Only the header row when neither card shows.
    layout()->setSpacing(on || offLineCard_ ? spacingFor(contentCard_->isPlain()) : 0);
}

SettingRow::SettingRow(QString label, std::optional<QString> note, QWidget* control, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // A label too long for its column is cut, never widens it.
    label_ = new ElidedLine(std::move(label), Theme::small, Theme::grey);
    label_->setFixedWidth(labelWidth);
    setHoverNote(label_, note.value_or(QString()));
    // Label and a one-line control share a centre line, which puts their
    // text on one baseline; a taller control keeps the label at its top.
    const int lineHeight = std::max(label_->sizeHint().height(), std::min(control->sizeHint().height(), 28));
    label_->setFixedHeight(lineHeight);
    row->addWidget(label_, 0, Qt::AlignTop);
    row->addWidget(control, 0, Qt::AlignTop);
    row->addStretch(1);
}

SheetHost::SheetHost(QWidget* parent) : QWidget(parent) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

void SheetHost::present(QWidget* sheet) {
    sheet_ = sheet;
    resizeEvent(nullptr);
    sheet_->show();
    sheet_->setFocus();
}

void SheetHost::dismissSheet() {
    if (!sheet_) return;
    sheet_->hide();
    sheet_->deleteLater();
    sheet_ = nullptr;
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void SheetHost::resizeEvent(QResizeEvent*) {
    if (sheet_) sheet_->move((width() - sheet_->width()) / 2, std::max(0, (height() - sheet_->height()) / 2));
}

void SheetHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 90));
    if (!sheet_) return;
    // A hairline keeps the sheet apart from the page behind it.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::lineStrong.color(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(sheet_->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5));
}

}  // namespace tavrel::app
