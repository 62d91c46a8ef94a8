#include "Sources/HarrowdeskDiagnostics/Theme/SearchField.h"

#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace tavrel::app {

namespace {

// A bare symbol that can be clicked.
class BareSymbol final : public QAbstractButton {
public:
    BareSymbol(std::string symbol, double size, QWidget* parent = nullptr)
        : QAbstractButton(parent), symbol_(std::move(symbol)), size_(size) {
        setFixedSize(static_cast<int>(size_), static_cast<int>(size_));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(p, symbol_, QRectF(0, 0, size_, size_), Theme::grey.color());
    }

private:
    std::string symbol_;
    double size_;
};

}  // namespace

SearchField::SearchField(QString prompt, Binding<QString> text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    auto* magnifier = new BareSymbol("magnifyingglass", 11);
    magnifier->setAttribute(Qt::WA_TransparentForMouseEvents);
    magnifier->setFocusPolicy(Qt::NoFocus);
    field_ = new QLineEdit;
    field_->setFrame(false);
    field_->setPlaceholderText(prompt);
    field_->setFont(Theme::body.font());
    field_->setFixedHeight(Theme::bodyLineHeight());
    field_->setTextMargins(0, 0, 0, 0);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    clear_ = new BareSymbol("xmark.circle.fill", 11);
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setAccessibleName(QStringLiteral("Clear"));
    row->addWidget(magnifier);
    row->addWidget(field_, 1);
    row->addWidget(clear_);
    restyle();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
        text_.set(t);
        clear_->setVisible(!t.isEmpty());
    });
    connect(static_cast<QAbstractButton*>(clear_), &QAbstractButton::clicked, this, [this] {
        text_.set(QString());
        refresh();
    });
    refresh();
}

void SearchField::refresh() {
    const QString t = text_.get();
    if (field_->text() != t) field_->setText(t);
    clear_->setVisible(!t.isEmpty());
}

void SearchField::restyle() {
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::ink.color());
    palette.setColor(QPalette::PlaceholderText, Theme::quiet.color());
    field_->setPalette(palette);
}

void SearchField::changeEvent(QEvent* event) {
    // A change of appearance sets a new application palette.
    if (event->type() == QEvent::PaletteChange) restyle();
    QWidget::changeEvent(event);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Paint::fill(p, Paint::capsule(QRectF(rect())), edgeTint(0.08));
}

}  // namespace tavrel::app
