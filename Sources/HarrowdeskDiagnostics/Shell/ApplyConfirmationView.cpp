#include "Sources/HarrowdeskDiagnostics/Shell/ApplyConfirmationView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>

#include "QVXCore/Logic/RenamePlanner.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/StatusMarks.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/EditableName.h"
#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"

namespace tavrel::app {

namespace ApplyConfirmation {

std::string summary(int renames, int colours) {
    std::string text = renames <= 0
                           ? "No names change."
                           : "Check every name; click one to change it. Each is read back — a mismatch stops the rest.";
    if (colours > 0) {
        const char* plural = colours == 1 ? "" : "s";
        text += fmt::format(" Then {} track{} and group{} coloured by kind.", colours, plural, plural);
    }
    return text;
}

std::optional<std::string> clashLine(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    return fmt::format("{} would be the name of more than one track.", fmt::join(names, ", "));
}

std::string footer(DAWKind daw) { return fmt::format("{}'s Undo covers this.", displayWord(daw)); }

std::string tidyHelp(DAWKind daw) {
    return fmt::format("Write these names to {}, one at a time, then the colours. ⌘↩", displayWord(daw));
}

std::string numberText(int track) { return fmt::format("{:02d}", track); }

std::optional<std::pair<std::string, std::string>> regionsSwitch(DAWKind daw) {
    switch (daw) {
    case DAWKind::proTools: return std::nullopt;
    case DAWKind::ableton: return std::pair{"also name each track's clips after it", "arrangement and session"};
    case DAWKind::logic: return std::pair{"also name each track's regions after it", "only the regions in view"};
    }
    return std::nullopt;
}

bool canTidy(const SessionBoard& plan, bool canChangeSession) { return !plan.isEmpty() && canChangeSession; }

std::vector<int> shownNumbers(const SessionBoard& plan) {
    std::vector<int> numbers;
    for (const auto& [number, row] : plan.rows)
        if (row.renames) numbers.push_back(number);
    return numbers;  // the map keeps them ascending
}

}  // namespace ApplyConfirmation

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
constexpr TextStyle nameStyle{13};
constexpr TextStyle footnoteStyle{12};

const ReviewRow* findRow(const ScanViewModel& model, int track) {
    const auto& rows = model->rows;
    const auto it = std::ranges::find_if(rows, [track](const ReviewRow& r) { return r.id() == track; });
    return it == rows.end() ? nullptr : &*it;
}

std::vector<RenamePlanner::Row> plannerRows(const ScanViewModel& model) {
    std::vector<RenamePlanner::Row> rows;
    for (const auto& row : model->rows) rows.emplace_back(row.id(), row.track.name, row.suggestion.suggestedName);
    return rows;
}

constexpr int numberWidth = 22;
constexpr int fieldWidth = 250;
constexpr int statusWidth = 58;
constexpr int gap = 14;

}  // namespace

// --- Row ---------------------------------------------------------------------------

ConfirmRow::ConfirmRow(ScanViewModel& model, int track, bool compact, QWidget* parent)
    : QWidget(parent),
      model_(model),
      track_(track),
      compact_(compact),
      field_(new EditableName(EditableName::Fields{}, false, platform::clock(), this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

QString ConfirmRow::numberText() const { return q(ApplyConfirmation::numberText(track_)); }

bool ConfirmRow::showsSkipped() const { return !changes_; }

void ConfirmRow::refresh() {
    const ReviewRow* row = findRow(model_, track_);
    if (!row) return;
    const RenamePlanner::Row planned(row->id(), row->track.name, row->suggestion.suggestedName);
    current_ = q(row->track.name);
    name_ = q(RenamePlanner::cleanName(planned, model_->edits));
    changes_ = RenamePlanner::willChange(planned, model_->edits);
    edited_ = model_->edits.contains(track_);
    EditableName::Fields fields;
    fields.original = name_;
    fields.isEdited = edited_;
    fields.unchanged = !changes_;
    fields.placeholder = "name";
    fields.onCommit = [this](const QString& text) { model_.learnLikeThis(track_, text.toStdString(), true); };
    if (edited_) fields.onRevert = [this] { model_.clearEdit(track_); };
    field_->setFields(std::move(fields));
    update();
}

QSize ConfirmRow::sizeHint() const {
    const int pad = compact_ ? 6 : 11;
    return {600, std::max(field_->sizeHint().height(), 20) + 2 * pad};
}

void ConfirmRow::resizeEvent(QResizeEvent*) {
    const int x = width() - statusWidth - gap - fieldWidth;
    const int h = field_->sizeHint().height();
    field_->setGeometry(x, (height() - h) / 2, fieldWidth, h);
}

void ConfirmRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double mid = height() / 2.0;
    const QString number = numberText();
    Paint::text(p, {0, mid - Paint::textSize(number, Theme::mono).height() / 2}, number, Theme::mono, Theme::quiet);
    const int fieldLeft = width() - statusWidth - gap - fieldWidth;
    const int arrowLeft = fieldLeft - gap - 9;
    const int nameLeft = numberWidth + gap;
    const int nameWidth = std::max(0, arrowLeft - gap - nameLeft);
    const QString shown = QFontMetricsF(nameStyle.font()).elidedText(current_, Qt::ElideMiddle, nameWidth);
    Paint::text(p, {double(nameLeft), mid - Paint::textSize(shown, nameStyle).height() / 2}, shown, nameStyle,
                Theme::grey);
    Symbols::paint(p, "arrow.right", QRectF(arrowLeft, mid - 4.5, 9, 9), Theme::grey.color());
    if (showsSkipped()) {
        const QString tag = "SKIPPED";
        Paint::text(p, {double(width() - statusWidth), mid - Paint::textSize(tag, Tag::style).height() / 2}, tag,
                    Tag::style, Theme::grey);
    }
}

// --- Sheet -------------------------------------------------------------------------

ApplyConfirmationView::ApplyConfirmationView(ScanViewModel& model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(model), dismiss_(std::move(dismiss)) {
    setFixedSize(ApplyConfirmation::width, ApplyConfirmation::height);
    setFocusPolicy(Qt::StrongFocus);
    // Filled once, when the sheet comes on screen.
    shown_ = ApplyConfirmation::shownNumbers(model_.tidyPlan());

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* listBox = new QWidget;
    listBox->setAutoFillBackground(false);
    list_ = new QVBoxLayout(listBox);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    for (int number : shown_) {
        if (!findRow(model_, number)) continue;
        list_->addWidget(new ConfirmRow(model_, number, false, listBox));
        list_->addWidget(new Rule(false, false, listBox));
    }
    list_->addStretch(1);
    scroll->setWidget(listBox);
    column->addWidget(scroll, 1);

    if (auto texts = ApplyConfirmation::regionsSwitch(model_->sessionDAW)) {
        switchBlock_ = new QWidget;
        auto* block = new QVBoxLayout(switchBlock_);
        block->setContentsMargins(0, 0, 0, 12);
        block->setSpacing(12);
        block->addWidget(new Rule);
        auto* row = new QHBoxLayout;
        auto* labels = new QVBoxLayout;
        labels->setSpacing(2);
        labels->addWidget(new KitLabel(q(texts->first), nameStyle, Theme::grey));
        labels->addWidget(new KitLabel(q(texts->second), footnoteStyle, Theme::grey));
        row->addLayout(labels, 1);
        row->addWidget(new SwitchToggle("", Binding<bool>([this] { return model_->nameRegionsAfterTracks; },
                                                          [this](bool on) {
                                                              model_.update([on](auto& s) {
                                                                  s.nameRegionsAfterTracks = on;
                                                              });
                                                          })));
        block->addLayout(row);
        column->addWidget(switchBlock_);
    }
    clashHolder_ = new QWidget;
    clashLayout_ = new QVBoxLayout(clashHolder_);
    clashLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(clashHolder_);

    auto* footerBox = new QWidget;
    footerBox->setMinimumWidth(ApplyConfirmation::width - 2 * SheetFrame::padding);
    auto* footerRow = new QHBoxLayout(footerBox);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(12);
    footer_ = new KitLabel(q(ApplyConfirmation::footer(model_->sessionDAW)), footnoteStyle, Theme::grey);
    footerRow->addWidget(footer_);
    footerRow->addStretch(1);
    cancel_ = new StyledButton("cancel", OutlineButtonStyle{});
    tidy_ = new StyledButton("tidy", PrimaryButtonStyle{});
    tidy_->setToolTip(q(ApplyConfirmation::tidyHelp(model_->sessionDAW)));
    footerRow->addWidget(cancel_);
    footerRow->addWidget(tidy_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (dismiss_) dismiss_();
    });
    connect(tidy_, &QAbstractButton::clicked, this, [this] {
        model_.askToApply();
        if (dismiss_) dismiss_();
    });

    frame_ = new SheetFrame(ApplyConfirmation::title, "", content, {footerBox}, this);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(frame_);
    connect(&model_, &ScanViewModel::changed, this, &ApplyConfirmationView::refresh);
    refresh();
}

QList<ConfirmRow*> ApplyConfirmationView::rows() const { return findChildren<ConfirmRow*>(); }

QString ApplyConfirmationView::summaryText() const { return frame_->summaryLabel()->text(); }
QString ApplyConfirmationView::clashText() const { return clash_; }
QString ApplyConfirmationView::clashDetailText() const {
    return clash_.isEmpty() ? QString() : QString(ApplyConfirmation::clashDetail);
}
QString ApplyConfirmationView::footerText() const { return footer_->text(); }
bool ApplyConfirmationView::hasRegionsSwitch() const { return switchBlock_ != nullptr; }

void ApplyConfirmationView::refresh() {
    const auto plan = model_.tidyPlan();
    frame_->summaryLabel()->setText(q(ApplyConfirmation::summary(plan.renameCount(), plan.colourCount())));
    for (auto* row : rows()) row->refresh();
    const auto clash = ApplyConfirmation::clashLine(
        RenamePlanner::clashingNames(plannerRows(model_), model_->edits, model_->included));
    const QString text = clash ? q(*clash) : QString();
    if (text != clash_) {
        clash_ = text;
        while (auto* item = clashLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (clash)
            clashLayout_->addWidget(
                new StatusLine(StatusMark::Kind::stopped, clash_, {ApplyConfirmation::clashDetail}, nullptr));
    }
    tidy_->setEnabled(ApplyConfirmation::canTidy(plan, model_.canChangeSession()));
    for (auto* toggle : findChildren<SwitchToggle*>()) toggle->update();
}

void ApplyConfirmationView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel_->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ControlModifier)) {
        if (tidy_->isEnabled()) tidy_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- Host --------------------------------------------------------------------------

ApplyConfirmationHost::ApplyConfirmationHost(ScanViewModel& model, QWidget* parent)
    : SheetHost(parent), model_(model) {
    connect(&model_, &ScanViewModel::changed, this, &ApplyConfirmationHost::refresh);
    refresh();
}

void ApplyConfirmationHost::refresh() {
    const bool wanted = model_->isApplyConfirmationPresented;
    if (wanted && !sheet())
        present(new ApplyConfirmationView(
            model_, [this] { model_.update([](auto& s) { s.isApplyConfirmationPresented = false; }); }, this));
    else if (!wanted)
        dismissSheet();
    setVisible(wanted);
    if (wanted) raise();
}

}  // namespace tavrel::app
