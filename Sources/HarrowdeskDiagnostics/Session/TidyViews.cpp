#include "Sources/HarrowdeskDiagnostics/Session/TidyViews.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHBoxLayout>
#include <QUrl>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Logic/RenamePlanner.h"
#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectViews.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Session/SessionRules.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/StatusMarks.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/FlowLayout.h"
#include "Sources/HarrowdeskDiagnostics/Views/KindColourPicker.h"

namespace tavrel::app {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
constexpr TextStyle chipTitle{12, QFont::Medium};
constexpr TextStyle chipCount{11, QFont::Normal, false, true};

bool proToolsEdition() { return Edition::current() == Edition::Case::proTools; }

std::vector<RenamePlanner::Row> plannerRows(const ScanViewModel& model) {
    std::vector<RenamePlanner::Row> rows;
    for (const auto& row : model->rows) rows.emplace_back(row.id(), row.track.name, row.suggestion.suggestedName);
    return rows;
}

StatusMark::Kind markOf(TidyRules::Mark mark) {
    switch (mark) {
    case TidyRules::Mark::working: return StatusMark::Kind::working;
    case TidyRules::Mark::done: return StatusMark::Kind::done;
    case TidyRules::Mark::stopped: return StatusMark::Kind::stopped;
    case TidyRules::Mark::info: return StatusMark::Kind::info;
    }
    return StatusMark::Kind::info;
}

StyledButton* textButton(const QString& title, bool bright, QWidget* parent, std::function<void()> action) {
    auto* button = new StyledButton(title, TextButtonStyle{bright, true}, parent);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action) action();
    });
    return button;
}

QWidget* buttonRow(int spacing, const QList<QWidget*>& items) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (auto* item : items) row->addWidget(item);
    return box;
}

// One symbol drawn in a theme colour at its own size.
class SymbolMark final : public QWidget {
public:
    SymbolMark(std::string symbol, int size, ThemeColour colour)
        : symbol_(std::move(symbol)), colour_(colour) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(p, symbol_, QRectF(rect()), colour_.color());
    }

private:
    std::string symbol_;
    ThemeColour colour_;
};

int changeCountNow(const ScanViewModel& model) { return model.tidyPlan().changeCount(); }

bool tidyAgainNow(const ScanViewModel& model) {
    return SessionRules::canTidyAgain(model->lastRun, changeCountNow(model));
}

}  // namespace

bool revealInFileManager(const std::filesystem::path& file) {
    // The desktop's file manager selects the file; without one, the folder opens.
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(q(file.string())).toString()} << QString();
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusMessage answer = bus.call(call, QDBus::Block, 2000);
        if (answer.type() == QDBusMessage::ReplyMessage) return true;
    }
    return platform::workspace().openFile(file.parent_path().string(), std::nullopt).has_value();
}

// --- Chip ----------------------------------------------------------------------------------

PlanChip::PlanChip(TidyRules::Chip chip, bool open, QWidget* parent)
    : QWidget(parent), chip_(std::move(chip)), open_(open) {
    setToolTip(q(chip_.help));
    setAccessibleName(q(chip_.title));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString PlanChip::countText() const { return chip_.count ? QString::number(*chip_.count) : QString(); }

QSize PlanChip::sizeHint() const {
    double width = 10 + 10 + 6 + Paint::textSize(q(chip_.title), chipTitle).width();
    if (chip_.count) width += 6 + Paint::textSize(countText(), chipCount).width();
    width += 8 + 18;
    return {int(std::ceil(width)), 26};
}

QRect PlanChip::optionsRect() const { return QRect(width() - 22, 0, 22, height()); }
QRect PlanChip::toggleRect() const { return QRect(0, 0, width() - 22, height()); }

void PlanChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(chip_.available ? 1.0 : 0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Paint::fill(p, Paint::rounded(box, box.height() / 2), open_ ? Theme::wash : Theme::hover);
    if (open_) {
        p.setPen(QPen(Theme::lineStrong.color(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    const double mid = height() / 2.0;
    // The switch: a filled accent dot when on, a ring when off.
    const QRectF dot(10, mid - 5, 10, 10);
    if (chip_.on && chip_.available) {
        p.setPen(Qt::NoPen);
        p.setBrush(AccentTheme::color().color());
        p.drawEllipse(dot);
    } else {
        p.setPen(QPen(Theme::grey.color(), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(dot.adjusted(0.6, 0.6, -0.6, -0.6));
    }
    double x = dot.right() + 6;
    const QString title = q(chip_.title);
    const ThemeColour ink = chip_.on ? Theme::ink : Theme::grey;
    Paint::text(p, {x, mid - Paint::textSize(title, chipTitle).height() / 2}, title, chipTitle, ink);
    x += Paint::textSize(title, chipTitle).width();
    if (chip_.count) {
        x += 6;
        Paint::text(p, {x, mid - Paint::textSize(countText(), chipCount).height() / 2}, countText(), chipCount,
                    Theme::grey);
    }
    const QRectF chevron = QRectF(optionsRect()).adjusted(6, 0, -9, 0);
    Symbols::paint(p, open_ ? "chevron.up.chevron.down" : "chevron.down",
                   QRectF(chevron.left(), mid - 3.5, 7, 7), Theme::grey.color());
}

void PlanChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos())) return;
    if (optionsRect().contains(event->pos()))
        emit optionsClicked();
    else if (chip_.available)
        emit toggled();
}

// --- Panel ---------------------------------------------------------------------------------

OptionsPanel::OptionsPanel(QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 14, 16, 14);
    box->addWidget(content);
}

void OptionsPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Paint::fill(p, Paint::rounded(box, 10), Theme::wash);
    p.setPen(QPen(Theme::line.color(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 10, 10);
}

// --- Bar -----------------------------------------------------------------------------------

TidyPartBar::TidyPartBar(ScanViewModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      tickAll_(new CheckBox),
      chipRow_(new QWidget),
      chipLayout_(new QHBoxLayout(chipRow_)),
      order_(new StyledButton("order", TextButtonStyle{false, true})),
      caption_(new KitLabel("naming", Theme::small, Theme::grey)),
      style_(new MenuLink("", [this] { return styleEntries(); }, true, false)),
      secondRow_(new QWidget),
      column_(new QVBoxLayout(this)),
      firstRow_(new QHBoxLayout),
      secondLayout_(new QHBoxLayout(secondRow_)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The bar picks its arrangement from the width it gets, so the one-row
    // form must not hold it wide.
    column_->setSizeConstraint(QLayout::SetNoConstraint);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
    firstRow_->setSpacing(8);
    firstRow_->setContentsMargins(0, 0, 0, 0);
    chipLayout_->setContentsMargins(0, 0, 0, 0);
    chipLayout_->setSpacing(8);
    firstRow_->addSpacing(10 - 4);  // the box's hit square has 4 points of its own
    firstRow_->addWidget(tickAll_);
    firstRow_->addSpacing(8 - 4);
    firstRow_->addWidget(chipRow_);
    firstRow_->addStretch(1);
    firstRow_->addSpacing(12);
    order_->setLeadingSymbol("arrow.up.arrow.down");
    order_->setToolTip(TidyRules::orderHelp);
    firstRow_->addWidget(order_);
    column_->addLayout(firstRow_);
    secondLayout_->setContentsMargins(10, 0, 0, 0);
    secondLayout_->setSpacing(8);
    secondLayout_->addStretch(1);
    column_->addWidget(secondRow_);
    style_->setProperty("anchor", "session.naming");
    connect(tickAll_, &QAbstractButton::clicked, this, [this] {
        const auto tickable = model_.tickableRows();
        const auto seen = shownInclusion_;
        model_.update([&](ScanViewModel::State& s) {
            s.included = TidyRules::afterTickAll(s.included, tickable, seen);
            s.toggleAnchor.reset();
        });
    });
    connect(&model_, &ScanViewModel::changed, this, [this] {
        if (isVisibleTo(parentWidget()) || !parentWidget()) refresh();
    });
    connect(order_, &QAbstractButton::clicked, this,
            [this] { model_.update([](ScanViewModel::State& s) { s.isOrderSheetPresented = true; }); });
    refresh();
}

QList<PlanChip*> TidyPartBar::chips() const { return chipRow_->findChildren<PlanChip*>(); }

PlanChip* TidyPartBar::chip(TidyPart part) const {
    for (auto* chip : chips())
        if (chip->chip().part == part) return chip;
    return nullptr;
}

MenuEntries TidyPartBar::styleEntries() const {
    MenuEntries entries;
    for (const auto& profile : model_->profiles) {
        ScanViewModel* model = &model_;
        entries.push_back(MenuChoice{q(profile.name), profile.id == model_->profile.id, true, std::nullopt,
                                     [model, profile] { model->setProfile(profile); }});
    }
    entries.push_back(std::nullopt);
    ScanViewModel* model = &model_;
    entries.push_back(MenuChoice{TidyRules::editStyles, false, true, std::nullopt, [model] {
                                     model->update([](ScanViewModel::State& s) { s.screen = AppScreen::naming; });
                                 }});
    return entries;
}

void TidyPartBar::setOptions(std::optional<TidyPart> part) {
    options_ = part;
    refresh();
}

void TidyPartBar::refresh() {
    const auto& s = model_.state();
    const auto tickable = model_.tickableRows();
    shownInclusion_ = model_.inclusionState();
    const auto box = TidyRules::tickAll(tickable.size(), shownInclusion_);
    tickAll_->setState(box.on, box.available, box.mixed, q(box.help));
    tickAll_->setEnabled(box.available);
    order_->setVisible(false);  // ordering tracks arrives with its own part
    style_->setText(q(Text::lowercased(s.profile.name)));
    style_->updateGeometry();
    rebuildChips();
    rebuildPanel();
    arrange();
}

void TidyPartBar::rebuildChips() {
    const auto plan = model_.tidyPlan();
    const auto wanted = TidyRules::chips(model_.state(), plan);
    const bool sameOpen = [&] {
        for (auto* chip : chips())
            if (chip->isOpen() != (options_ == chip->chip().part)) return false;
        return true;
    }();
    if (wanted == shownChips_ && sameOpen && int(chips().size()) == int(wanted.size())) return;
    shownChips_ = wanted;
    for (auto* chip : chips()) {
        chip->hide();
        chip->deleteLater();
        chip->setParent(nullptr);
    }
    for (const auto& value : wanted) {
        auto* chip = new PlanChip(value, options_ == value.part, chipRow_);
        if (value.part == TidyPart::colours) chip->setProperty("anchor", "session.colours");
        if (value.part == TidyPart::groups) chip->setProperty("anchor", "session.buses");
        chipLayout_->addWidget(chip);
        chip->show();
        const TidyPart part = value.part;
        connect(chip, &PlanChip::toggled, this, [this, part] {
            const auto& st = model_.state();
            switch (part) {
            case TidyPart::names: model_.setTidyNames(!st.tidyNames); break;
            case TidyPart::colours: model_.setTidyColours(!st.tidyColours); break;
            case TidyPart::groups: model_.setTidyGroups(!st.tidyGroups); break;
            case TidyPart::bounce: {
                const bool was = st.tidyBounce;
                model_.update([was](ScanViewModel::State& s) { s.tidyBounce = !was; });
                model_.didSwitchBounce(was);
                break;
            }
            }
        });
        connect(chip, &PlanChip::optionsClicked, this,
                [this, part] { setOptions(options_ == part ? std::nullopt : std::optional<TidyPart>(part)); });
    }
}

QWidget* TidyPartBar::groupsPanel(const SessionBoard& plan) {
    const auto& s = model_.state();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    Binding<StackKind> kind([this] { return model_->groupKind; },
                            [this](StackKind value) { model_.update([value](auto& st) { st.groupKind = value; }); });
    auto* kindChoice =
        new TextChoice(Choices::over<StackKind>({{StackKind::folder, "folders"}, {StackKind::bus, "buses"}}, kind));
    kindChoice->setToolTip(TidyRules::groupKindHelp);
    column->addWidget(kindChoice, 0, Qt::AlignLeft);
    for (const auto& group : plan.groups) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(
            new SymbolMark(s.groupKind == StackKind::bus ? "arrow.triangle.merge" : "folder", 11, Theme::grey));
        auto* field = new QLineEdit(q(TidyRules::groupFieldText(s.groupNames, group)));
        field->setPlaceholderText("name");
        field->setFixedWidth(160);
        field->setFont(TextStyle{13, QFont::Medium}.font());
        field->setFrame(false);
        field->setProperty("family", int(TrackRole::Family::Case(group.family)));
        const TrackRole::Family family = group.family;
        connect(field, &QLineEdit::textEdited, this, [this, family](const QString& text) {
            model_.update([&](auto& st) { st.groupNames.insert_or_assign(family, text.toStdString()); });
        });
        row->addWidget(field);
        auto* members = new KitLabel(q(TidyRules::memberNames(group, s.rows, s.edits)), Theme::small, Theme::grey);
        row->addWidget(members, 1);
        row->addWidget(textButton("leave out", false, nullptr, [this, family] {
            model_.update([family](auto& st) { st.groupsLeftOut.insert(family); });
        }));
        column->addLayout(row);
    }
    for (auto family : TidyRules::leftOutInOrder(s.groupsLeftOut)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new KitLabel(q(TidyRules::familyWord(family) + " left out"), Theme::small, Theme::grey));
        row->addWidget(textButton("put back", false, nullptr, [this, family] {
            model_.update([family](auto& st) { st.groupsLeftOut.erase(family); });
        }));
        row->addStretch(1);
        column->addLayout(row);
    }
    for (const auto& kept : plan.keptApart)
        column->addWidget(new KitLabel(q(TidyRules::keptApartLine(kept)), Theme::small, Theme::grey));
    if (TidyRules::showsNothingToGroup(plan, s.groupsLeftOut))
        column->addWidget(new KitLabel(TidyRules::nothingToGroup, Theme::small, Theme::grey));
    if (plan.problem) column->addWidget(new KitLabel(q(*plan.problem), Theme::small, Theme::ink));
    return box;
}

QWidget* TidyPartBar::printOptions() {
    auto* box = new QWidget;
    auto* flow = new FlowLayout(26, 10, box);
    Binding<BounceLength> length([this] { return model_->bounceLength; }, [this](BounceLength value) {
        model_.update([value](auto& st) { st.bounceLength = value; });
    });
    auto* lengthChoice = new TextChoice(Choices::over<BounceLength>(
        {{BounceLength::wholeTrack, "whole track"}, {BounceLength::regionsOnly, "regions only"}}, length));
    lengthChoice->setToolTip(TidyRules::lengthHelp);
    flow->addWidget(lengthChoice);
    using Box = BounceOptions::Box;
    flow->addWidget(new SwitchToggle(
        "effects", Binding<bool>([this] { return !model_->bounceOptions.isOn(Box::bypassEffects); },
                                 [this](bool on) {
                                     model_.update([on](auto& st) { st.bounceOptions.setOn(Box::bypassEffects, !on); });
                                 })));
    flow->addWidget(new SwitchToggle(
        "volume & pan automation",
        Binding<bool>([this] { return model_->bounceOptions.isOn(Box::volumePanAutomation); },
                      [this](bool on) {
                          model_.update([on](auto& st) { st.bounceOptions.setOn(Box::volumePanAutomation, on); });
                      })));
    auto* normalise = new QWidget;
    auto* row = new QHBoxLayout(normalise);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new KitLabel("normalise", Theme::small, Theme::grey));
    using N = DeliverySpec::Normalize;
    Binding<N> level([this] { return model_->bounceOptions.normalize; },
                     [this](N value) { model_.update([value](auto& st) { st.bounceOptions.normalize = value; }); });
    row->addWidget(new TextChoice(Choices::over<N>(
        {{N::off, "off"}, {N::overloadProtectionOnly, "overload only"}, {N::on, "on"}}, level)));
    flow->addWidget(normalise);
    return box;
}

void TidyPartBar::rebuildPanel() {
    const auto& s = model_.state();
    const auto plan = model_.tidyPlan();
    // Rebuilt only when what it shows changed, so a field keeps its focus.
    std::string key;
    if (options_) {
        key = fmt::format("{}|{}|{}", int(*options_), int(s.sessionDAW), int(s.groupKind));
        if (*options_ == TidyPart::groups) {
            for (const auto& group : plan.groups)
                key += fmt::format("|{}:{}:{}", group.name, int(TrackRole::Family::Case(group.family)),
                                   TidyRules::memberNames(group, s.rows, s.edits));
            for (auto family : s.groupsLeftOut) key += fmt::format("|out{}", int(TrackRole::Family::Case(family)));
            for (const auto& kept : plan.keptApart) key += "|" + TidyRules::keptApartLine(kept);
            key += "|" + plan.problem.value_or("");
        }
    }
    if (key == shownPanelKey_ && (panel_ != nullptr) == options_.has_value()) {
        for (auto* choice : findChildren<TextChoice*>()) choice->refresh();
        for (auto* toggle : findChildren<SwitchToggle*>()) toggle->update();
        if (auto* picker = colourPicker()) picker->refresh();
        return;
    }
    shownPanelKey_ = key;
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_->setParent(nullptr);
        panel_ = nullptr;
    }
    if (!options_) return;
    QWidget* content = nullptr;
    switch (*options_) {
    case TidyPart::names:
        content = new SwitchToggle(q(TidyRules::namesOptionLabel(s.sessionDAW)),
                                   Binding<bool>([this] { return model_->nameRegionsAfterTracks; },
                                                 [this](bool on) {
                                                     model_.update([on](auto& st) { st.nameRegionsAfterTracks = on; });
                                                 }));
        break;
    case TidyPart::colours:
        content = new KindColourPicker(
            Binding<DAWKind>([this] { return model_->sessionDAW; }, [](DAWKind) {}),
            Binding<KindColours>([this] { return model_->kindColours; },
                                 [this](KindColours value) { model_.update([&](auto& st) { st.kindColours = value; }); }));
        break;
    case TidyPart::groups: content = groupsPanel(plan); break;
    case TidyPart::bounce: content = printOptions(); break;
    }
    panel_ = new OptionsPanel(content, this);
    column_->addWidget(panel_);
    panel_->show();
}

KindColourPicker* TidyPartBar::colourPicker() const {
    return panel_ ? panel_->findChild<KindColourPicker*>() : nullptr;
}

QList<QLineEdit*> TidyPartBar::groupFields() const {
    return panel_ ? panel_->findChildren<QLineEdit*>() : QList<QLineEdit*>{};
}

QStringList TidyPartBar::panelTexts() const {
    QStringList texts;
    if (!panel_) return texts;
    for (auto* label : panel_->findChildren<KitLabel*>()) texts << label->text();
    for (auto* toggle : panel_->findChildren<SwitchToggle*>()) texts << toggle->text();
    return texts;
}

void TidyPartBar::arrange() {
    // Measure the one-row form with and without the caption.
    const int fixed = 10 + 24 + 8 + chipRow_->sizeHint().width() + 12 +
                      (order_->isVisibleTo(this) ? order_->sizeHint().width() + 8 : 0);
    const int medium = fixed + 8 + style_->sizeHint().width();
    const int wide = medium + 8 + caption_->sizeHint().width();
    const auto arrangement = TidyRules::arrangementFor(width() > 0 ? width() : wide, wide, medium);
    if (placed_ && arrangement == arrangement_) return;
    placed_ = true;
    arrangement_ = arrangement;
    // Take both out and put them back where the arrangement wants them.
    firstRow_->removeWidget(caption_);
    firstRow_->removeWidget(style_);
    secondLayout_->removeWidget(caption_);
    secondLayout_->removeWidget(style_);
    const bool narrow = arrangement == TidyRules::Arrangement::narrow;
    if (narrow) {
        secondLayout_->insertWidget(0, caption_);
        secondLayout_->insertWidget(1, style_);
        style_->setToolTip({});
    } else {
        if (arrangement == TidyRules::Arrangement::wide) firstRow_->addWidget(caption_);
        firstRow_->addWidget(style_);
        style_->setToolTip(TidyRules::styleHelp);
    }
    // Moving between rows reparents them, which hides them: show them again.
    caption_->setVisible(arrangement != TidyRules::Arrangement::medium);
    style_->show();
    secondRow_->setVisible(narrow);
}

QSize TidyPartBar::minimumSizeHint() const {
    return {10 + 24 + 8 + chipRow_->sizeHint().width(), QWidget::minimumSizeHint().height()};
}

void TidyPartBar::resizeEvent(QResizeEvent*) {
    const auto before = arrangement_;
    arrange();
    if (before != arrangement_) layout()->invalidate();
}

// --- Result lines ----------------------------------------------------------------------------

OperationResultLine::OperationResultLine(QString title, bool halted, QStringList details, QList<QWidget*> ways,
                                         QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new StatusLine(halted ? StatusMark::Kind::stopped : StatusMark::Kind::done, std::move(title),
                                     std::move(details), ways.isEmpty() ? nullptr : buttonRow(16, ways)));
}

PrepResultLine::PrepResultLine(ScanViewModel& model, QWidget* parent) : QWidget(parent) {
    const auto& s = model.state();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> buttons;
    ScanViewModel* m = &model;
    for (auto option : s.prepReturns)
        buttons << textButton(q(TidyRules::returnTitle(option)), option != ProjectSafety::ReturnOption::keep, nullptr,
                              [m, option] { m->takeTidyBack(option); });
    const bool canCheck = (s.tidyWritten && !s.isScanning && !s.isPreparing) || s.isCheckingTidy;
    if (canCheck) {
        auto* check = textButton(s.isCheckingTidy ? "checking…" : "check", false, nullptr, [m] { m->checkTidy(); });
        check->setEnabled(!s.isCheckingTidy);
        buttons << check;
    }
    buttons << textButton("dismiss", false, nullptr, [m] { m->clearTidyResult(); });
    QStringList details;
    if (s.lastPrep) {
        for (const auto& [step, lines] : s.lastPrep->details)
            for (const auto& line : lines) details << q(line);
        if (s.tidyCheck) details << q(*s.tidyCheck);
    }
    const bool stopped = s.lastPrep && s.lastPrep->stoppedAt.has_value();
    column->addWidget(new StatusLine(stopped ? StatusMark::Kind::stopped : StatusMark::Kind::done,
                                     s.lastPrep ? q(s.lastPrep->summary()) : QString(), details,
                                     buttonRow(16, buttons)));
}

QList<StyledButton*> PrepResultLine::buttons() const { return findChildren<StyledButton*>(); }

QString PrepResultLine::summary() const {
    auto* line = findChild<StatusLine*>();
    return line ? line->sentence()->text() : QString();
}

// --- Notes -----------------------------------------------------------------------------------

SessionNotes::SessionNotes(ScanViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

QStringList SessionNotes::texts() const {
    QStringList list;
    for (const auto& note : shown_) list << q(note.text);
    return list;
}

QList<StyledButton*> SessionNotes::buttonsOf(TidyRules::NoteId id) const {
    auto it = lines_.find(id);
    return it == lines_.end() ? QList<StyledButton*>{} : it->second->findChildren<StyledButton*>();
}

QWidget* SessionNotes::buttonsFor(const TidyRules::Note& note) {
    using Id = TidyRules::NoteId;
    ScanViewModel* m = &model_;
    const auto& s = model_.state();
    const bool busy = model_.isBusy();
    auto clear = [m](auto change) {
        return [m, change] { m->update(change); };
    };
    switch (note.id) {
    case Id::opening:
        return buttonRow(12, {textButton("dismiss", false, nullptr, clear([](auto& st) {
                                             st.openStatus.reset();
                                             st.openStatusWorking = false;
                                         }))});
    case Id::openedHere: {
        auto* close = textButton(s.isClosing ? "closing…" : "close it in logic", false, nullptr, {});
        close->setToolTip("File › Close Project. If it has unsaved changes, Logic asks whether to save — you answer.");
        close->setEnabled(false);  // closing a project in Logic arrives with its own part
        return buttonRow(12, {close});
    }
    case Id::unsaved: {
        auto* save = textButton("save and tidy", true, nullptr, [m] { m->saveAndTidy(); });
        save->setEnabled(!busy);
        return buttonRow(12, {save, textButton("cancel", false, nullptr,
                                               clear([](auto& st) { st.tidyNeedsSave.reset(); }))});
    }
    case Id::shortRead: {
        auto* again = textButton("read again", true, nullptr, [m] { m->scan(); });
        again->setEnabled(!busy);
        return buttonRow(12, {again});
    }
    case Id::likeThis:
        return buttonRow(12, {textButton("name them", true, nullptr, [m] { m->confirmLikeThis(); }),
                              textButton("just this one", false, nullptr,
                                         clear([](auto& st) { st.pendingLike.reset(); }))});
    case Id::learned:
        return buttonRow(12, {textButton("ok", false, nullptr, clear([](auto& st) { st.lastLearned.reset(); }))});
    case Id::assistant:
        return buttonRow(10, {textButton("ok", false, nullptr, clear([](auto& st) { st.orviNote.reset(); }))});
    case Id::renameResult: {
        auto* log = textButton("log", false, nullptr, [m] { revealInFileManager(m->auditLog().url()); });
        return buttonRow(16, {log, textButton("ok", false, nullptr, clear([](auto& st) { st.lastRun.reset(); }))});
    }
    case Id::actionReport:
        return buttonRow(16, {textButton("ok", false, nullptr, clear([](auto& st) { st.actionReport.reset(); }))});
    case Id::orderResult:
        return buttonRow(12, {textButton("ok", false, nullptr, clear([](auto& st) { st.orderOutcome.reset(); }))});
    case Id::closing:
        return buttonRow(12, {textButton("ok", false, nullptr, clear([](auto& st) { st.closeStatus.reset(); }))});
    case Id::emptyResult:
        return buttonRow(12, {textButton("ok", false, nullptr, clear([](auto& st) { st.emptyResult.reset(); }))});
    case Id::ordering:
    case Id::bounceWorking:
    case Id::tidyWorking:
    case Id::emptyWorking: return new ProgressLine(std::nullopt, 140);
    case Id::clash:
    case Id::tidyResult:
    case Id::wayBack:
    case Id::partialRead: return nullptr;
    }
    return nullptr;
}

void SessionNotes::refresh(const TidyRules::NoteFacts& facts) {
    auto notes = TidyRules::notes(model_.state(), facts);
    // The page asks the like-this question in its own bar over the list.
    std::erase_if(notes, [](const TidyRules::Note& note) { return note.id == TidyRules::NoteId::likeThis; });
    // Busy states change what the buttons offer: keep the flags in the key.
    const bool same = notes == shown_ && property("busy").toBool() == model_.isBusy() &&
                      property("checking").toBool() == model_->isCheckingTidy;
    if (same && !model_->lastPrep) return;
    shown_ = std::move(notes);
    setProperty("busy", model_.isBusy());
    setProperty("checking", model_->isCheckingTidy);
    lines_.clear();
    while (auto* item = column_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& note : shown_) {
        QWidget* line = nullptr;
        if (note.id == TidyRules::NoteId::tidyResult) {
            line = new PrepResultLine(model_, this);
        } else {
            QStringList details;
            for (const auto& detail : note.details) details << q(detail);
            line = new StatusLine(markOf(note.mark), q(note.text), details, buttonsFor(note), this);
        }
        lines_[note.id] = line;
        column_->addWidget(line);
        line->show();
    }
    setVisible(!shown_.empty());
}

// --- Actions row -------------------------------------------------------------------------------

SessionActions::SessionActions(ScanViewModel& model, OpenProjectsWatcher& watcher, QWidget* parent)
    : QWidget(parent),
      model_(model),
      watcher_(watcher),
      switch_(new StyledButton("switch", FilledButtonStyle{})),
      close_(new StyledButton("", FilledButtonStyle{})),
      missing_(new StyledButton("", FilledButtonStyle{})),
      more_(new MenuButton("ellipsis", q(TidyRules::moreHelp(proToolsEdition())), [this] { return moreEntries(); })),
      tidy_(new StyledButton("tidy", PrimaryButtonStyle{})) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    switch_->setLeadingSymbol("arrow.left.arrow.right");
    switch_->setToolTip(TidyRules::switchHelp);
    close_->setLeadingSymbol("xmark");
    missing_->setLeadingSymbol("puzzlepiece.extension");
    tidy_->setLeadingSymbol("sparkles");  // the sparkles stand still until tidy animates
    tidy_->setProperty("anchor", "session.tidy");
    for (QWidget* item : {static_cast<QWidget*>(switch_), static_cast<QWidget*>(close_),
                          static_cast<QWidget*>(missing_), static_cast<QWidget*>(more_), static_cast<QWidget*>(tidy_)})
        row->addWidget(item);
    missing_->hide();  // the plug-in catalogue arrives with its own part
    connect(switch_, &QAbstractButton::clicked, this, [this] { popUpChoiceMenu(switchEntries()); });
    connect(close_, &QAbstractButton::clicked, this, [this] { closeSession(); });
    connect(tidy_, &QAbstractButton::clicked, this, [this] { model_.applyTidy(); });
}

void SessionActions::closeSession() {
    if (!model_.canCloseProject()) return;
    model_.clearSession();
    model_.update([](ScanViewModel::State& s) {
        s.openStatus.reset();
        s.openStatusWorking = false;
        s.closeStatus.reset();
    });
    watcher_.clearPressed();
}

MenuEntries SessionActions::switchEntries() const {
    MenuEntries entries;
    const auto& s = model_.state();
    for (const auto& project : watcher_.projects()) {
        bool current = false;
        if (auto same = isScannedProject(model_, project.url))
            current = *same;
        else if (s.scan)
            current = project.daw == s.sessionDAW &&
                      Text::lowercased(project.name) == Text::lowercased(s.scan->projectName.value_or(""));
        ScanViewModel* model = &model_;
        OpenProjectsWatcher* watcher = &watcher_;
        entries.push_back(MenuChoice{q(project.name + " — " + OpenProjectsWatcher::displayName(project.daw)), current,
                                     true, std::nullopt, [watcher, model, project] { watcher->open(project, *model); }});
    }
    if (!watcher_.projects().empty()) entries.push_back(std::nullopt);
    if (Edition::current().shows(AppScreen::library)) {
        ScanViewModel* model = &model_;
        entries.push_back(MenuChoice{TidyRules::libraryEntry, false, true, std::nullopt,
                                     [model] { model->setScreen(AppScreen::library); }});
    }
    return entries;
}

MenuEntries SessionActions::moreEntries() const {
    MenuEntries entries;
    const auto& s = model_.state();
    ScanViewModel* m = &model_;
    const bool canChange = model_.canChangeSession();
    if (!proToolsEdition()) {
        int unsure = 0;
        for (const auto& row : s.rows) unsure += row.suggestion.needsReview ? 1 : 0;
        // Naming with the assistant arrives with its own part.
        entries.push_back(MenuChoice{q(TidyRules::orviEntry(s.isOrviNaming, unsure)), false, false, std::nullopt, {}});
        entries.push_back(std::nullopt);
    }
    const auto plan = model_.tidyPlan();
    const bool requests = !RenamePlanner::plan(plannerRows(model_), s.edits, s.included).empty();
    entries.push_back(MenuChoice{q(TidyRules::renameOnlyTitle(plan.renameCount(), tidyAgainNow(model_))), false,
                                 canChange && requests, std::nullopt, [m] { m->applyTidyPart(TidyPart::names); }});
    entries.push_back(
        MenuChoice{"Colour Only…", false, canChange, std::nullopt, [m] { m->applyTidyPart(TidyPart::colours); }});
    entries.push_back(MenuChoice{"Group Only…", false, canChange && s.sessionDAW == DAWKind::logic, std::nullopt,
                                 [m] { m->applyTidyPart(TidyPart::groups); }});
    entries.push_back(MenuChoice{"Order Tracks by Kind…", false, false, std::nullopt, {}});
    entries.push_back(std::nullopt);
    entries.push_back(MenuChoice{"Bounce in Place…", false, false, std::nullopt, {}});
    entries.push_back(MenuChoice{"Delete Empty Tracks…", false, model_.canFindEmptyTracks(), std::nullopt,
                                 [m] { m->findEmptyTracks(); }});
    entries.push_back(MenuChoice{"Export…", false, true, std::nullopt, [m] { m->setScreen(AppScreen::export_); }});
    if (!s.lastColourChanges.empty()) {
        entries.push_back(std::nullopt);
        entries.push_back(MenuChoice{"Put Colours Back", false, !s.isPuttingColoursBack, std::nullopt,
                                     [m] { m->putColoursBack(); }});
    }
    if (s.sessionDAW == DAWKind::logic && s.scan && s.scan->projectURL) {
        entries.push_back(std::nullopt);
        // Closing a project in Logic arrives with its own part.
        entries.push_back(MenuChoice{q(TidyRules::closeEntry(*s.scan->projectURL)), false, false, std::nullopt, {}});
    }
    return entries;
}

void SessionActions::refresh(bool accessibilityOn) {
    const auto& s = model_.state();
    switch_->setEnabled(!s.isScanning && !model_.isBusy());
    close_->setToolTip(q(TidyRules::closeHelp(s.sessionDAW)));
    close_->setEnabled(model_.canCloseProject());
    const auto plan = model_.tidyPlan();
    const bool again = SessionRules::canTidyAgain(s.lastRun, plan.changeCount());
    tidy_->setText(q(TidyRules::tidyTitle(again, plan.changeCount())));
    tidy_->setToolTip(q(TidyRules::tidyHelp(
        {s.sessionDAW, accessibilityOn, model_.liveBridgeNote(), plan.problem, !plan.isEmpty()})));
    tidy_->setEnabled(TidyRules::tidyEnabled(model_.canChangeSession(), plan));
    tidy_->updateGeometry();
}

}  // namespace tavrel::app
