#include "main/UninstallView.h"

#include "main/Look.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace tavrel::uninstaller {

namespace {

constexpr int boxSide = 16;
constexpr int boxGap = 8;

QPixmap iconPixmap() {
    static const QPixmap icon = [] {
        QPixmap made(QStringLiteral(":/uninstaller/Tavrel.png"));
        if (made.isNull() && qApp) made = qApp->windowIcon().pixmap(112);
        return made;
    }();
    return icon;
}

class Icon : public QWidget {
public:
    explicit Icon(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QPixmap icon = iconPixmap();
        if (icon.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), icon);
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Look::line()); }
};

QLabel* label(QWidget* parent, const char* name, qreal size, QFont::Weight weight, const QColor& colour) {
    auto* made = new QLabel(parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setFont(Look::font(size, weight));
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, colour);
    made->setPalette(palette);
    return made;
}

}  // namespace

EverythingBox::EverythingBox(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setFont(Look::font(13, QFont::Normal));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EverythingBox::setOn(bool on) {
    on_ = on;
    update();
}

QSize EverythingBox::sizeHint() const {
    const QFontMetrics metrics(font());
    return {boxSide + boxGap + metrics.horizontalAdvance(text()) + 1, std::max(boxSide, metrics.height())};
}

void EverythingBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, (height() - boxSide) / 2.0 + 0.5, boxSide - 1, boxSide - 1);
    painter.setPen(QPen(on_ ? Look::accent() : QColor(0, 0, 0, qRound(0.25 * 255)), 1.0));
    painter.setBrush(on_ ? Look::accent() : Look::top());
    painter.drawRoundedRect(box, 4, 4);
    if (on_) {
        // Our own check mark, a bold stroke about the size of a 9-point glyph.
        QPainterPath mark;
        const QPointF c = box.center();
        mark.moveTo(c + QPointF(-3.6, 0.2));
        mark.lineTo(c + QPointF(-1.1, 2.7));
        mark.lineTo(c + QPointF(3.7, -2.6));
        painter.setPen(QPen(Look::top(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    }
    painter.setPen(Look::ink());
    painter.drawText(QRect(boxSide + boxGap, 0, width() - boxSide - boxGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QWidget(parent) {
    setFont(Look::font(12, QFont::Normal));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void MiddleElidedLabel::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

QSize MiddleElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Look::ink());
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

UninstallView::UninstallView(Model& model, Close close, QWidget* parent)
    : QWidget(parent), model_(model), close_(std::move(close)) {
    if (!close_) close_ = [] { QCoreApplication::quit(); };
    setFixedSize(width, height);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 30, 32, 22);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(new Icon(this), 0, Qt::AlignVCenter);
    title_ = label(this, "title", 22, QFont::DemiBold, Look::ink());
    QFont titleFont = title_->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    title_->setFont(titleFont);
    header->addWidget(title_, 1, Qt::AlignVCenter);
    root->addLayout(header);
    root->addSpacing(18);

    message_ = label(this, "message", 13, QFont::Normal, Look::grey());
    message_->setWordWrap(true);
    root->addWidget(message_);

    checkboxRow_ = new QWidget(this);
    auto* checkboxLayout = new QHBoxLayout(checkboxRow_);
    checkboxLayout->setContentsMargins(0, 16, 0, 0);
    checkbox_ = new EverythingBox(tr("Also remove my settings and sign-in"), checkboxRow_);
    checkbox_->setObjectName(QStringLiteral("everything"));
    checkboxLayout->addWidget(checkbox_);
    checkboxLayout->addStretch();
    root->addWidget(checkboxRow_);
    connect(checkbox_, &QAbstractButton::clicked, this, [this] { model_.setEverything(!model_.everything()); });

    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i] = new MiddleElidedLabel(this);
        rows_[i]->setObjectName(QStringLiteral("row%1").arg(i));
        root->addWidget(rows_[i]);
    }

    // Takes what height is left; gives way only when the rows need it.
    root->addSpacerItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    root->addWidget(new Divider(this));
    root->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    auto pill = [&](const char* name, const QString& text, bool primary) {
        auto* made = new Pill(text, primary, this);
        made->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(made);
        return made;
    };
    openTrash_ = pill("openTrash", tr("Open Trash"), false);
    cancel_ = pill("cancel", tr("Cancel"), false);
    removing_ = label(this, "removing", 13, QFont::Medium, Look::grey());
    removing_->setText(tr("Removing…"));
    removing_->setFixedHeight(32);
    buttons->addWidget(removing_);
    uninstall_ = pill("uninstall", tr("Uninstall"), true);
    tryAgain_ = pill("tryAgain", tr("Try Again"), true);
    done_ = pill("done", tr("Done"), true);
    root->addLayout(buttons);

    connect(cancel_, &QAbstractButton::clicked, this, [this] { close_(); });
    connect(done_, &QAbstractButton::clicked, this, [this] { close_(); });
    connect(uninstall_, &QAbstractButton::clicked, this, [this] { model_.uninstall(); });
    connect(tryAgain_, &QAbstractButton::clicked, this, [this] { model_.uninstall(); });
    connect(openTrash_, &QAbstractButton::clicked, this,
            [] { (void)QDesktopServices::openUrl(QUrl(QStringLiteral("trash:///"))); });

    connect(&model_, &Model::changed, this, &UninstallView::sync);
    sync();
}

QString UninstallView::title() const {
    if (model_.stage() != Model::Stage::done) return QStringLiteral("Uninstall Tavrel");
    return model_.failed().empty() ? QStringLiteral("Tavrel is uninstalled") : QStringLiteral("Almost done");
}

QString UninstallView::displayPath(const QString& path, const QString& home) {
    // Only the home folder itself, so "/home/ab" is no "~b" for home "/home/a".
    QString prefix = home;
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    if (prefix.isEmpty() || prefix == QLatin1String("/")) return path;
    prefix += QLatin1Char('/');
    if (!path.startsWith(prefix)) return path;
    return QStringLiteral("~/") + path.mid(prefix.size());
}

void UninstallView::sync() {
    using Stage = Model::Stage;
    const Stage stage = model_.stage();
    const bool failures = !model_.failed().empty();
    title_->setText(title());

    switch (stage) {
    case Stage::confirm:
    case Stage::working:
        message_->setText(model_.installed() ? tr("Tavrel goes to the Trash. Your projects and exports stay.")
                                             : tr("Tavrel isn't in Applications. Its leftovers go to the Trash."));
        break;
    case Stage::done:
        message_->setText(failures ? tr("Some items couldn't be moved:")
                                   : tr("Everything is in the Trash if you change your mind."));
        break;
    case Stage::stillOpen:
        message_->setText(tr("Tavrel is still open. Quit it, then try again."));
        break;
    }

    const bool asking = stage == Stage::confirm || stage == Stage::working;
    checkboxRow_->setVisible(asking);
    checkbox_->setOn(model_.everything());
    checkbox_->setEnabled(stage != Stage::working);

    const QString home = QDir::homePath();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool shown = stage == Stage::done && i < model_.failed().size();
        rows_[i]->setVisible(shown);
        if (shown) rows_[i]->setText(displayPath(QString::fromStdString(model_.failed()[i].first.string()), home));
    }

    cancel_->setVisible(stage == Stage::confirm || stage == Stage::stillOpen);
    uninstall_->setVisible(stage == Stage::confirm);
    tryAgain_->setVisible(stage == Stage::stillOpen);
    removing_->setVisible(stage == Stage::working);
    openTrash_->setVisible(stage == Stage::done && !failures);
    done_->setVisible(stage == Stage::done);
    update();
}

void UninstallView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient background(0, 0, 0, height);
    background.setColorAt(0, Look::top());
    background.setColorAt(1, Look::bottom());
    painter.fillRect(rect(), background);
}

void UninstallView::keyPressEvent(QKeyEvent* event) {
    QAbstractButton* target = nullptr;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        target = cancel_;
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
               (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        for (QAbstractButton* primary : {static_cast<QAbstractButton*>(uninstall_), static_cast<QAbstractButton*>(tryAgain_),
                                         static_cast<QAbstractButton*>(done_)})
            if (!primary->isHidden()) target = primary;
    }
    if (target && !target->isHidden()) {
        target->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UninstallView::mousePressEvent(QMouseEvent* event) {
    // Dragging the background moves the window; the window manager does it.
    if (event->button() == Qt::LeftButton)
        if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove()) return;
    QWidget::mousePressEvent(event);
}

}  // namespace tavrel::uninstaller
