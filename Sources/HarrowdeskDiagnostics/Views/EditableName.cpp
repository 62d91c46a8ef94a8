#include "Sources/HarrowdeskDiagnostics/Views/EditableName.h"

#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavrel::app {

namespace {

// Where a frameless line edit starts its text (Qt's own inner margin), so
// that the resting text and the completion tail line up with typed text.
constexpr double textInset = 2;
constexpr double underlineGap = 4;

std::string utf8(const QString& text) { return text.toStdString(); }
QString qt(const std::string& text) { return QString::fromStdString(text); }

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// The baseline of one line of `font` centred in a box `height` high.
double baselineIn(double height, const QFont& font) {
    const QFontMetricsF metrics(font);
    return (height - metrics.height()) / 2 + metrics.ascent();
}

}  // namespace

// The name at rest, the reveal over it and the underline; holds the text field.
class NameArea final : public QWidget {
public:
    explicit NameArea(EditableName& owner) : owner_(owner) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::IBeamCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(Theme::labelLineHeight() + static_cast<int>(underlineGap) + 1);
    }
    QSize sizeHint() const override { return {120, height()}; }
    QSize minimumSizeHint() const override { return {24, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = Theme::label.font();
        p.setFont(font);
        const double line = Theme::labelLineHeight();
        const double baseline = baselineIn(line, font);
        const QFontMetricsF metrics(font);
        const double room = width() - textInset;
        if (!owner_.editing_) {
            if (const auto colour = owner_.textColour()) {
                const QString shown = owner_.draft_.isEmpty() ? owner_.fields_.placeholder : owner_.draft_;
                p.setPen(colour->color());
                p.drawText(QPointF(textInset, baseline), metrics.elidedText(shown, Qt::ElideRight, room));
            }
        }
        const QString reveal = owner_.revealText();
        if (!reveal.isEmpty()) {
            p.setPen((owner_.fields_.unchanged ? Theme::grey : Theme::ink).color());
            p.drawText(QPointF(textInset, baseline), metrics.elidedText(reveal, Qt::ElideRight, room));
        }
        const double opacity = owner_.underlineOpacity();
        if (opacity > 0) p.fillRect(QRectF(0, height() - 1, width(), 1), withOpacity(Theme::ink.color(), opacity));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && !owner_.editing_) owner_.beginEditing();
        QWidget::mousePressEvent(event);
    }
    void resizeEvent(QResizeEvent*) override {
        if (owner_.textField_) owner_.textField_->setGeometry(0, 0, width(), Theme::labelLineHeight());
    }
    void enterEvent(QEnterEvent*) override { owner_.setHover(true); }
    void leaveEvent(QEvent*) override { owner_.setHover(false); }

private:
    EditableName& owner_;
};

// The rest of the suggested word, faded, right after the typed characters.
class CompletionTail final : public QWidget {
public:
    CompletionTail(EditableName& owner, QWidget* field) : QWidget(field), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QString tail = owner_.completionTail();
        if (tail.isEmpty()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = Theme::label.font();
        p.setFont(font);
        p.setPen(Theme::quiet.color());
        const double x = textInset + QFontMetricsF(font).horizontalAdvance(owner_.draft());
        p.drawText(QPointF(x, baselineIn(height(), font)), tail);
    }

private:
    EditableName& owner_;
};

// Return keeps, Esc cancels; losing focus (not to its own context menu) keeps.
class NameLineEdit final : public QLineEdit {
public:
    explicit NameLineEdit(EditableName& owner) : owner_(owner) {
        setFrame(false);
        setFont(Theme::label.font());
        setFixedHeight(Theme::labelLineHeight());
        setTextMargins(0, 0, 0, 0);
        tail_ = new CompletionTail(owner, this);
    }
    void restyle() {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, owner_.textColour().value_or(ThemeColour::clear()).color());
        palette.setColor(QPalette::PlaceholderText, Theme::quiet.color());
        palette.setColor(QPalette::Highlight, Theme::lineStrong.color());
        palette.setColor(QPalette::HighlightedText, Theme::ink.color());
        setPalette(palette);
        tail_->update();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            owner_.submit();
            return;
        case Qt::Key_Escape:
            owner_.cancel();
            return;
        default:
            QLineEdit::keyPressEvent(event);
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason) owner_.setFocused(false);
    }
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        tail_->setGeometry(rect());
    }

private:
    EditableName& owner_;
    CompletionTail* tail_;
};

namespace {

// A borderless chevron that opens the options menu; its opacity follows the
// pointer over the name, not over itself.
class ChevronButton final : public QAbstractButton {
public:
    explicit ChevronButton(EditableName& owner) : owner_(owner) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {12, Theme::labelLineHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(owner_.menuOpacity());
        const double side = 9;
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        Symbols::paint(p, "chevron.down", box, Theme::ink.color());
    }

private:
    EditableName& owner_;
};

}  // namespace

EditableName::EditableName(Fields fields, bool startEditing, platform::Clock& clock, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), clock_(clock), draft_(fields_.original) {
    if (startEditing && fields_.completions) words_ = fields_.completions();
    underline_ = EasedValue::settled(underlineOpacityFor(false, false, draft_.isEmpty()));
    menu_ = EasedValue::settled(menuOpacityFor(false));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    nameField_ = new NameArea(*this);
    nameField_->setToolTip(fieldHelp);
    auto* field = new NameLineEdit(*this);
    field->setParent(nameField_);
    field->setGeometry(0, 0, nameField_->width(), Theme::labelLineHeight());
    field->hide();
    textField_ = field;
    connect(textField_, &QLineEdit::textChanged, this, &EditableName::typed);
    row->addWidget(nameField_, 1, Qt::AlignTop);

    optionsButton_ = new ChevronButton(*this);
    optionsButton_->setToolTip(menuHelp);
    connect(optionsButton_, &QAbstractButton::clicked, this, &EditableName::openMenu);
    row->addWidget(optionsButton_, 0, Qt::AlignTop);

    undoButton_ = new StyledButton("undo", TextButtonStyle{false, true});
    undoButton_->setToolTip(undoHelp);
    connect(undoButton_, &QAbstractButton::clicked, this, [this] {
        if (fields_.onRevert) fields_.onRevert();
    });
    row->addWidget(undoButton_, 0, Qt::AlignTop);

    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
        const platform::MonoTime now = clock_.monotonicNow();
        if (!underline_.runningAt(now) && !menu_.runningAt(now)) frames_.stop();
        nameField_->update();
        optionsButton_->update();
    });
    revealDue_.setSingleShot(true);
    connect(&revealDue_, &QTimer::timeout, nameField_, qOverload<>(&QWidget::update));

    if (startEditing) beginEditing();
    refreshParts();
    scheduleReveal();
}

void EditableName::setFields(Fields fields) {
    const bool originalChanged = fields.original != fields_.original;
    fields_ = std::move(fields);
    if (originalChanged && !focused_) setDraft(fields_.original);
    refreshParts();
    scheduleReveal();
}

std::optional<QString> EditableName::suggestion() const {
    if (!editing_ || backedOff_) return std::nullopt;
    const auto word = NameCompletion::complete(utf8(draft_), words_);
    if (!word) return std::nullopt;
    return qt(*word);
}

QString EditableName::completionTail() const {
    const auto word = suggestion();
    if (!word) return {};
    const std::string whole = utf8(*word);
    const auto characters = Text::characters(whole);
    const std::size_t typed = Text::characterCount(utf8(draft_));
    if (typed >= characters.size()) return {};
    const std::size_t from = static_cast<std::size_t>(characters[typed].data() - whole.data());
    return qt(whole.substr(from));
}

QString EditableName::revealText() const {
    if (!fields_.reveal || focused_) return {};
    const double now = Json::toReferenceSeconds(clock_.now());
    if (now < fields_.reveal->start + fields_.reveal->delay) return {};
    return draft_;
}

std::optional<ThemeColour> EditableName::textColourFor(bool revealGiven, bool focused, bool draftEmpty,
                                                       bool unchanged) {
    if (revealGiven && !focused) return std::nullopt;
    if (draftEmpty && !focused) return Theme::quiet;
    if (unchanged && !focused) return Theme::grey;
    return Theme::ink;
}

std::optional<ThemeColour> EditableName::textColour() const {
    return textColourFor(fields_.reveal.has_value(), focused_, draft_.isEmpty(), fields_.unchanged);
}

double EditableName::underlineOpacityFor(bool focused, bool hover, bool draftEmpty) {
    if (focused) return 1;
    if (hover) return 0.4;
    return draftEmpty ? 0 : 0.1;
}

double EditableName::underlineOpacity() const { return underline_.valueAt(clock_.monotonicNow()); }

double EditableName::menuOpacity() const { return menu_.valueAt(clock_.monotonicNow()); }

void EditableName::animateTo(EasedValue& glide, double target) {
    const platform::MonoTime now = clock_.monotonicNow();
    if (glide.to == target) return;
    glide = EasedValue::towards(glide.valueAt(now), target, now, fadeDuration);
    frames_.start();
}

void EditableName::beginEditing() {
    if (editing_ && textField_->isVisible()) return;
    editing_ = true;
    sent_.reset();
    {
        const QSignalBlocker quiet(textField_);
        textField_->setText(draft_);
    }
    textField_->setGeometry(0, 0, nameField_->width(), Theme::labelLineHeight());
    textField_->show();
    textField_->setFocus(Qt::MouseFocusReason);
    // Showing the field: it has focus, counts what is there, and loads the
    // words unless it holds some already.
    typedCount_ = Text::characterCount(utf8(draft_));
    if (words_.empty() && fields_.completions) words_ = fields_.completions();
    setFocused(true);
    refreshParts();
}

void EditableName::setDraft(const QString& draft) {
    if (textField_->isVisible() && textField_->text() != draft) {
        textField_->setText(draft);  // reaches typed()
        return;
    }
    draft_ = draft;
    if (!textField_->isVisible()) {
        const QSignalBlocker quiet(textField_);
        textField_->setText(draft);
    }
    animateTo(underline_, underlineOpacityFor(focused_, hover_, draft_.isEmpty()));
    nameField_->update();
}

void EditableName::typed(const QString& text) {
    draft_ = text;
    if (textField_->isVisible()) {
        const std::size_t n = Text::characterCount(utf8(text));
        if (n < typedCount_) backedOff_ = true;
        else if (n > typedCount_) backedOff_ = false;
        typedCount_ = n;
    }
    animateTo(underline_, underlineOpacityFor(focused_, hover_, draft_.isEmpty()));
    nameField_->update();
    textField_->update();
    for (QWidget* child : textField_->findChildren<CompletionTail*>()) child->update();
}

void EditableName::submit() {
    if (const auto word = suggestion()) setDraft(*word);
    commit();
    setFocused(false);
}

void EditableName::cancel() {
    setDraft(fields_.original);
    setFocused(false);
}

void EditableName::commit() {
    const QString entry = qt(Text::trimmed(utf8(draft_)));
    if (entry.isEmpty()) {
        setDraft(fields_.original);
        return;
    }
    if (entry == fields_.original) return;
    // Return commits, and the focus leaving right after it commits again:
    // the owner hears of one editing's name once.
    if (sent_ == entry) return;
    sent_ = entry;
    if (fields_.onCommit) fields_.onCommit(entry);
}

void EditableName::setFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    if (focused) {
        if (fields_.onFocus) fields_.onFocus();
    } else {
        commit();
        editing_ = false;
        if (textField_->isVisible()) {
            // Hiding the field gives up its keyboard focus; the focus-out
            // that follows finds the field already unfocused.
            textField_->hide();
        }
    }
    animateTo(underline_, underlineOpacityFor(focused_, hover_, draft_.isEmpty()));
    refreshParts();
}

void EditableName::setHover(bool hover) {
    if (hover_ == hover) return;
    hover_ = hover;
    animateTo(underline_, underlineOpacityFor(focused_, hover_, draft_.isEmpty()));
    animateTo(menu_, menuOpacityFor(hover_));
}

void EditableName::refreshParts() {
    optionsButton_->setVisible(!fields_.options.empty() && fields_.onPick && !editing_);
    undoButton_->setVisible(fields_.isEdited && fields_.onRevert);
    static_cast<NameLineEdit*>(textField_)->restyle();
    textField_->setPlaceholderText(fields_.placeholder);
    nameField_->update();
}

void EditableName::scheduleReveal() {
    revealDue_.stop();
    if (!fields_.reveal) return;
    const double now = Json::toReferenceSeconds(clock_.now());
    const double wait = fields_.reveal->start + fields_.reveal->delay - now;
    if (wait > 0) revealDue_.start(static_cast<int>(std::ceil(wait * 1000)));
}

std::vector<EditableName::MenuItem> EditableName::menuItems() const {
    std::vector<MenuItem> items;
    for (const NameOption& option : fields_.options)
        items.push_back({qt(option.name) + "   " + qt(option.note), option});
    return items;
}

void EditableName::pick(const NameOption& option) {
    setDraft(qt(option.name));
    if (fields_.onPick) fields_.onPick(option);
}

void EditableName::openMenu() {
    MenuEntries entries;
    for (const MenuItem& item : menuItems()) {
        MenuChoice choice;
        choice.title = item.title;
        choice.action = [this, option = item.option] { pick(option); };
        entries.emplace_back(std::move(choice));
    }
    popUpChoiceMenu(entries);
}

}  // namespace tavrel::app
