#include "Sources/HarrowdeskDiagnostics/Session/EmptyTracksSheet.h"

#include <fmt/format.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"

namespace tavrel::app {

namespace EmptyTracksText {

std::string dawName(DAWKind daw) { return std::string(displayWord(daw)); }

std::string summary(DAWKind daw) {
    return daw == DAWKind::ableton ? "Tracks with no clips. Group tracks are never offered."
                                   : "Tracks with no regions. Folders are never offered.";
}

std::string footer(DAWKind daw) { return dawName(daw) + "'s Undo puts deleted tracks back."; }

std::string numberText(int track) { return fmt::format("{:02d}", track); }

std::string shownName(const std::string& name) { return name.empty() ? "\u2014" : name; }

std::string countLine(std::size_t chosen, std::size_t total) {
    return fmt::format("{} of {} will be deleted", chosen, total);
}

std::string headerHelp(bool allTicked) { return allTicked ? "Keep them all." : "Tick every empty track."; }

std::string deleteTitle(std::size_t chosen) { return fmt::format("delete {}", chosen); }

std::string deleteHelp(DAWKind daw) { return "Delete the ticked tracks in " + dawName(daw) + ". \u2318\u21A9"; }

std::vector<int> ticked(const EmptyPlan& plan, const std::set<int>& chosen) {
    std::vector<int> numbers;
    for (const auto& candidate : plan.candidates)
        if (chosen.contains(candidate.number)) numbers.push_back(candidate.number);
    return numbers;
}

bool canDelete(const EmptyPlan& plan, const std::set<int>& chosen) {
    return !plan.blocker && !ticked(plan, chosen).empty();
}

std::set<int> headerTick(const EmptyPlan& plan, std::set<int> chosen) {
    const bool all = ticked(plan, chosen).size() == plan.candidates.size();
    for (const auto& candidate : plan.candidates) {
        if (all)
            chosen.erase(candidate.number);
        else
            chosen.insert(candidate.number);
    }
    return chosen;
}

}  // namespace EmptyTracksText

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
constexpr TextStyle nameStyle{13};
constexpr TextStyle noteStyle{12};
constexpr TextStyle countStyle{12, QFont::Normal, false, true};
constexpr TextStyle numberStyle{11, QFont::Normal, true};
constexpr int numberColumn = 20;

}  // namespace

// --- Row ---------------------------------------------------------------------------

EmptyTrackRow::EmptyTrackRow(ScanViewModel& model, EmptyTracks::Candidate candidate, std::optional<std::string> detail,
                             QWidget* parent)
    : QWidget(parent), model_(model), candidate_(std::move(candidate)), box_(new CheckBox) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addWidget(box_, 0, Qt::AlignVCenter);
    number_ = new KitLabel(q(EmptyTracksText::numberText(candidate_.number)), numberStyle, Theme::quiet);
    number_->setMinimumWidth(numberColumn);
    row->addWidget(number_, 0, Qt::AlignVCenter);
    name_ = new KitLabel(q(EmptyTracksText::shownName(candidate_.name)), nameStyle, Theme::ink);
    name_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    name_->setMinimumWidth(40);
    row->addWidget(name_, 1, Qt::AlignVCenter);
    if (candidate_.mayBeBus) {
        bus_ = new KitLabel(EmptyTracksText::busLabel, noteStyle, Theme::grey);
        bus_->setToolTip(EmptyTracksText::busHelp);
        row->addWidget(bus_, 0, Qt::AlignVCenter);
    }
    if (detail) {
        detail_ = new KitLabel(q(*detail), noteStyle, Theme::grey);
        row->addWidget(detail_, 0, Qt::AlignVCenter);
    }
    connect(box_, &QAbstractButton::clicked, this, [this] {
        const int n = candidate_.number;
        model_.update([n](ScanViewModel::State& s) {
            if (!s.emptyChosen.erase(n)) s.emptyChosen.insert(n);
        });
    });
    refresh();
}

void EmptyTrackRow::refresh() {
    box_->setState(model_->emptyChosen.contains(candidate_.number), true, false, QString(EmptyTracksText::rowHelp));
}

QString EmptyTrackRow::numberText() const { return number_->text(); }
QString EmptyTrackRow::nameText() const { return name_->text(); }
QString EmptyTrackRow::busText() const { return bus_ ? bus_->text() : QString(); }
QString EmptyTrackRow::detailText() const { return detail_ ? detail_->text() : QString(); }

// --- Sheet -------------------------------------------------------------------------

EmptyTracksSheet::EmptyTracksSheet(ScanViewModel& model, EmptyPlan plan, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(model), plan_(std::move(plan)), dismiss_(std::move(dismiss)) {
    setFixedSize(EmptyTracksText::width, EmptyTracksText::height);
    setFocusPolicy(Qt::StrongFocus);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (plan_.blocker || plan_.candidates.empty()) {
        column->addSpacing(18);
        message_ = new KitLabel(q(plan_.blocker.value_or(EmptyTracksText::noneFound)), nameStyle, Theme::grey);
        message_->setMaxLines(0);
        column->addWidget(message_);
    } else {
        column->addSpacing(14);
        auto* head = new QHBoxLayout;
        head->setSpacing(12);
        header_ = new CheckBox;
        head->addWidget(header_, 0, Qt::AlignVCenter);
        count_ = new KitLabel("", countStyle, Theme::grey);
        head->addWidget(count_, 0, Qt::AlignVCenter);
        head->addStretch(1);
        column->addLayout(head);
        column->addSpacing(6);
        connect(header_, &QAbstractButton::clicked, this, [this] {
            model_.update([this](ScanViewModel::State& s) {
                s.emptyChosen = EmptyTracksText::headerTick(plan_, std::move(s.emptyChosen));
            });
        });

        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->viewport()->setAutoFillBackground(false);
        auto* listBox = new QWidget;
        listBox->setAutoFillBackground(false);
        auto* list = new QVBoxLayout(listBox);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        for (const auto& candidate : plan_.candidates) {
            const auto detail = plan_.details.find(candidate.number);
            list->addWidget(new EmptyTrackRow(
                model_, candidate,
                detail == plan_.details.end() ? std::nullopt : std::optional<std::string>(detail->second), listBox));
            list->addWidget(new Rule(false, false, listBox));
        }
        list->addStretch(1);
        scroll->setWidget(listBox);
        column->addWidget(scroll, 1);
    }

    auto* footerBox = new QWidget;
    footerBox->setMinimumWidth(EmptyTracksText::width - 2 * SheetFrame::padding);
    auto* footerRow = new QHBoxLayout(footerBox);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(12);
    footer_ = new KitLabel(q(EmptyTracksText::footer(plan_.daw)), noteStyle, Theme::grey);
    footerRow->addWidget(footer_);
    footerRow->addStretch(1);
    cancel_ = new StyledButton("cancel", OutlineButtonStyle{});
    delete_ = new StyledButton("", PrimaryButtonStyle{});
    delete_->setToolTip(q(EmptyTracksText::deleteHelp(plan_.daw)));
    footerRow->addWidget(cancel_);
    footerRow->addWidget(delete_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (dismiss_) dismiss_();
    });
    // The model clears the plan, which closes the sheet.
    connect(delete_, &QAbstractButton::clicked, this, [this] { model_.deleteEmptyTracks(); });

    frame_ = new SheetFrame(EmptyTracksText::title, q(EmptyTracksText::summary(plan_.daw)), content, {footerBox}, this);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(frame_);
    connect(&model_, &ScanViewModel::changed, this, &EmptyTracksSheet::refresh);
    refresh();
}

QList<EmptyTrackRow*> EmptyTracksSheet::rows() const { return findChildren<EmptyTrackRow*>(); }
QString EmptyTracksSheet::summaryText() const { return frame_->summaryLabel()->text(); }
QString EmptyTracksSheet::messageText() const { return message_ ? message_->text() : QString(); }
QString EmptyTracksSheet::countText() const { return count_ ? count_->text() : QString(); }
QString EmptyTracksSheet::footerText() const { return footer_->text(); }

void EmptyTracksSheet::refresh() {
    const auto& chosen = model_->emptyChosen;
    const std::size_t picked = EmptyTracksText::ticked(plan_, chosen).size();
    const std::size_t total = plan_.candidates.size();
    if (header_) {
        const bool all = picked == total;
        header_->setState(all, true, picked > 0 && !all, q(EmptyTracksText::headerHelp(all)));
        count_->setText(q(EmptyTracksText::countLine(picked, total)));
    }
    for (auto* row : rows()) row->refresh();
    delete_->setText(q(EmptyTracksText::deleteTitle(picked)));
    delete_->setEnabled(EmptyTracksText::canDelete(plan_, chosen));
    delete_->updateGeometry();
}

void EmptyTracksSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel_->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ControlModifier)) {
        if (delete_->isEnabled()) delete_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- Host --------------------------------------------------------------------------

EmptyTracksSheetHost::EmptyTracksSheetHost(ScanViewModel& model, QWidget* parent) : SheetHost(parent), model_(model) {
    connect(&model_, &ScanViewModel::changed, this, &EmptyTracksSheetHost::refresh);
    refresh();
}

void EmptyTracksSheetHost::refresh() {
    const auto& plan = model_->emptyPlan;
    if (sheet() && (!plan || plan->id != sheet()->plan().id)) dismissSheet();
    if (plan && !sheet())
        present(new EmptyTracksSheet(
            model_, *plan, [this] { model_.update([](ScanViewModel::State& s) { s.emptyPlan.reset(); }); }, this));
    setVisible(plan.has_value());
    if (plan) raise();
}

}  // namespace tavrel::app
