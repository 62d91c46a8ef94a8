#include "Sources/HarrowdeskDiagnostics/Session/SessionPage.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/EditableName.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrel::app {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }

QColor trackColour(std::optional<int> rgb) {
    if (!rgb) return Qt::transparent;
    return QColor((*rgb >> 16) & 0xFF, (*rgb >> 8) & 0xFF, *rgb & 0xFF);
}
}  // namespace

// --- Row -----------------------------------------------------------------------

TrackRowView::TrackRowView(ScanViewModel& model, int track, QWidget* parent)
    : QWidget(parent), model_(model), track_(track), tick_(new CheckBox(this)), field_(nullptr) {
    setFixedHeight(height);
    connect(tick_, &QAbstractButton::clicked, this, [this] {
        model_.setIncluded(track_, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    field_ = new EditableName(EditableName::Fields{}, false, platform::clock(), this);
    refresh();
}

const ReviewRow* TrackRowView::row() const {
    for (const auto& r : model_->rows)
        if (r.id() == track_) return &r;
    return nullptr;
}

void TrackRowView::refresh() {
    const ReviewRow* r = row();
    if (!r) return;
    const auto parents = model_.parentFolders();
    const auto folders = SessionRules::foldersWithMembers(model_->rows, parents);
    facts_ = SessionRules::rowFacts(*r, {&model_->edits, &model_->included, &model_->closedFolders, &parents, &folders});
    tick_->setState(facts_.touchable && facts_.included, facts_.touchable);
    EditableName::Fields fields;
    fields.original = (facts_.changes || facts_.edited) ? q(facts_.name) : QString();
    fields.isEdited = facts_.edited;
    fields.unchanged = !facts_.changes;
    fields.placeholder = "same name";
    fields.onCommit = [this](const QString& text) { model_.learnLikeThis(track_, text.toStdString(), true); };
    fields.onFocus = [this] { model_.update([this](auto& s) { s.selectedTrack = track_; }); };
    fields.options = model_.suggestion(*r);
    fields.onPick = [this](const NameOption& option) { model_.chooseKind(option.name, option.role, track_); };
    field_->setFields(std::move(fields));
    update();
}

int TrackRowView::nameColumnX() const { return 10 + 16 + 12 + 22 + 12 + 20 + 12; }
int TrackRowView::newNameX() const { return nameColumnX() + (width() - nameColumnX() - 78 - 40 - 36) / 2 + 12; }

void TrackRowView::resizeEvent(QResizeEvent*) {
    tick_->setGeometry(10, (height - 16) / 2, 16, 16);
    const int x = newNameX() + 9 + 8 + 8 + 8;
    const int fieldHeight = std::min(height, field_->sizeHint().height());
    field_->setGeometry(x, (height - fieldHeight) / 2, std::clamp(width() - x - 78 - 40 - 36, 40, 320), fieldHeight);
}

void TrackRowView::paintEvent(QPaintEvent*) {
    const ReviewRow* r = row();
    if (!r) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 1, -0.5, -1);
    if (r->track.isFolder) {
        QColor wash = r->track.color ? trackColour(r->track.color) : Theme::ink.color();
        wash.setAlphaF(r->track.color ? 0.2 : 0.07);
        p.setBrush(wash);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, 7, 7);
    }
    if (model_->selectedTrack == track_) {
        p.setBrush(edgeTint(0.09).color());
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, 7, 7);
    }
    const int mid = height / 2;
    // Number.
    p.setFont(Theme::mono.font());
    p.setPen(Theme::faint.color());
    p.drawText(QRect(10 + 16 + 12 + 22 + 12, 0, 20, height), Qt::AlignVCenter | Qt::AlignLeft,
               QString::asprintf("%02d", track_));
    // Name column: indent, disclosure, colour bar, name.
    int x = nameColumnX() + facts_.depth * 16;
    if (facts_.folderClosed) {
        p.setPen(QPen(Theme::grey.color(), 1.4));
        QPainterPath chevron;
        if (*facts_.folderClosed) {
            chevron.moveTo(x + 4, mid - 4);
            chevron.lineTo(x + 8, mid);
            chevron.lineTo(x + 4, mid + 4);
        } else {
            chevron.moveTo(x + 2, mid - 2);
            chevron.lineTo(x + 6, mid + 2);
            chevron.lineTo(x + 10, mid - 2);
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
    }
    x += 12 + 7;
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour(r->track.color));
    p.drawRoundedRect(QRectF(x, mid - 8, 3, 16), 1.5, 1.5);
    x += 3 + 7;
    const TextStyle nameStyle = r->track.isFolder ? Theme::label : Theme::body;
    p.setFont(nameStyle.font());
    p.setPen((r->track.isFolder || !facts_.changes) ? Theme::ink.color() : Theme::grey.color());
    const int nameRight = newNameX() - 12;
    const QString name = p.fontMetrics().elidedText(q(r->track.name), Qt::ElideMiddle, std::max(0, nameRight - x));
    p.drawText(QRect(x, 0, nameRight - x, height), Qt::AlignVCenter | Qt::AlignLeft, name);
    // Arrow and colour dot.
    int nx = newNameX();
    p.setPen(QPen(facts_.changes ? Theme::grey.color() : Theme::faint.color(), 1.2));
    p.drawLine(QPointF(nx, mid), QPointF(nx + 9, mid));
    p.drawLine(QPointF(nx + 6, mid - 3), QPointF(nx + 9, mid));
    p.drawLine(QPointF(nx + 6, mid + 3), QPointF(nx + 9, mid));
    nx += 9 + 8;
    if (r->track.color) {
        p.setPen(Qt::NoPen);
        p.setBrush(trackColour(r->track.color));
    } else {
        p.setPen(QPen(Theme::faint.color(), 1));
        p.setBrush(Qt::NoBrush);
    }
    p.drawEllipse(QRectF(nx, mid - 4, 8, 8));
    // Kind, then the reason mark.
    const int kindX = width() - 10 - 40 - 12 - 78;
    p.setFont(Theme::small.font());
    p.setPen(r->suggestion.role == TrackRole::unknown ? Theme::faint.color() : Theme::grey.color());
    p.drawText(QRect(kindX, 0, 78, height), Qt::AlignVCenter | Qt::AlignLeft, q(facts_.kind));
    const QPointF mark(width() - 10 - 8, mid);
    p.setPen(QPen(Theme::grey.color(), 1.2));
    p.setBrush(Qt::NoBrush);
    if (facts_.edited) {
        p.drawLine(mark + QPointF(-5, 5), mark + QPointF(4, -4));
        p.drawLine(mark + QPointF(-5, 5), mark + QPointF(-5, 3));
    } else if (facts_.unsure) {
        p.drawEllipse(mark, 6, 6);
        p.setFont(Theme::mono.font());
        p.drawText(QRectF(mark.x() - 6, mark.y() - 7, 12, 13), Qt::AlignCenter, "?");
    }
}

void TrackRowView::mousePressEvent(QMouseEvent*) {
    if (facts_.unsure && mapFromGlobal(QCursor::pos()).x() > width() - 30) {
        model_.update([this](auto& s) { s.selectedTrack = track_; });
        model_.setShowInspector(true);
        return;
    }
    if (facts_.folderClosed && QGuiApplication::keyboardModifiers() & Qt::AltModifier)
        model_.setAllFoldersClosed(!*facts_.folderClosed);
    model_.update([this](auto& s) { s.selectedTrack = track_; });
}

void TrackRowView::contextMenuEvent(QContextMenuEvent*) {
    MenuEntries entries;
    for (const auto& title : SessionRules::contextEntries(facts_)) {
        if (title.empty()) {
            entries.emplace_back(std::nullopt);
            continue;
        }
        std::function<void()> act;
        if (title == "Use Suggestion") act = [this] { model_.clearEdit(track_); };
        else if (title == "Keep Current Name") act = [this] { model_.keepCurrentName(track_); };
        else if (title == "Copy New Name") act = [this] { QGuiApplication::clipboard()->setText(q(facts_.name)); };
        else if (title == "Show Details") act = [this] {
            model_.update([this](auto& s) { s.selectedTrack = track_; });
            model_.setShowInspector(true);
        };
        else act = [this] { model_.setIncluded(track_, false); };
        entries.emplace_back(MenuChoice{q(title), false, true, std::nullopt, act});
    }
    popUpChoiceMenu(entries);
}

// --- Inspector -------------------------------------------------------------------

TrackInspectorView::TrackInspectorView(ScanViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(22, 22, 22, 22);
    column_->setSpacing(8);
    refresh();
}

QStringList TrackInspectorView::lines() const {
    QStringList texts;
    for (auto* label : findChildren<KitLabel*>(Qt::FindDirectChildrenOnly)) texts << label->text();
    return texts;
}

void TrackInspectorView::refresh() {
    while (auto* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto add = [this](const std::string& text, TextStyle style, ThemeColour colour, int lines = 1) {
        auto* label = new KitLabel(q(text), style, colour, this);
        label->setMaxLines(lines);
        column_->addWidget(label);
    };
    const ReviewRow* shown = nullptr;
    if (model_->selectedTrack)
        for (const auto& r : model_->rows)
            if (r.id() == *model_->selectedTrack) {
                shown = &r;
                break;
            }
    if (!shown) {
        add("Select a track to see why.", Theme::small, Theme::grey);
        column_->addStretch(1);
        return;
    }
    const auto& s = shown->suggestion;
    const auto parents = model_.parentFolders();
    const auto facts = SessionRules::rowFacts(*shown, {&model_->edits, &model_->included, nullptr, &parents, nullptr});
    add(SessionRules::inspectorTag(shown->id(), shown->track.isFolder), Theme::kicker, Theme::grey);
    add(shown->track.name.empty() ? "—" : shown->track.name, TextStyle{17, QFont::Medium}, Theme::ink, 3);
    column_->addSpacing(16);
    add("NEW NAME", Theme::kicker, Theme::grey);
    add(facts.name, Theme::label, Theme::ink);
    if (!facts.changes) add("Unchanged.", Theme::small, Theme::grey);
    column_->addSpacing(16);
    add("KIND", Theme::kicker, Theme::grey);
    add(SessionRules::kindWord(s.role) +
            (s.role == TrackRole::unknown ? "" : "  " + SessionRules::percent(s.confidence)),
        Theme::label, Theme::ink);
    if (s.needsReview) add("Not certain — check it.", Theme::small, Theme::ink);
    column_->addSpacing(16);
    add("WHY", Theme::kicker, Theme::grey);
    std::vector<std::string> why;
    if (s.skippedReason) why.push_back(*s.skippedReason);
    why.insert(why.end(), s.evidence.begin(), s.evidence.end());
    if (why.empty()) add("No evidence recorded.", Theme::small, Theme::grey);
    for (const auto& line : why) add("·  " + line, Theme::small, Theme::grey, 0);
    column_->addSpacing(16);
    add("HEARD", Theme::kicker, Theme::grey);
    auto heard = model_->audioAnalyses.find(shown->id());
    if (heard != model_->audioAnalyses.end() && heard->second.role != TrackRole::unknown) {
        add(SessionRules::kindWord(heard->second.role) + "  " + SessionRules::percent(heard->second.confidence),
            Theme::label, Theme::ink);
        add(SessionRules::heardSentence(heard->second.role, s.role), Theme::small, Theme::grey, 0);
    } else {
        add(model_->listenToAudio ? "No audio on this track." : "Listening is off. Switch it on in settings.",
            Theme::small, Theme::grey, 0);
    }
    column_->addStretch(1);
}

void TrackInspectorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::inset.color());
}

// --- Page ------------------------------------------------------------------------

SessionPage::SessionPage(ScanViewModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      title_(KitLabel::title("", this)),
      details_(new KitLabel("", Theme::small, Theme::grey, this)),
      listColumn_(new QWidget(this)),
      scroll_(new QScrollArea(listColumn_)),
      rowsBox_(new QWidget),
      rowsLayout_(new QVBoxLayout(rowsBox_)),
      empty_(new KitLabel("Nothing here.", Theme::body, Theme::grey, rowsBox_)),
      questionBar_(new QWidget(listColumn_)),
      question_(new KitLabel("", Theme::small, Theme::ink, questionBar_)),
      demoBar_(new QWidget(listColumn_)),
      demoLine_(new KitLabel("", Theme::small, Theme::grey, demoBar_)),
      inspector_(new TrackInspectorView(model, this)) {
    auto* column = new QVBoxLayout(listColumn_);
    column->setContentsMargins(SessionRules::sidePadding, 12, SessionRules::sidePadding, 20);
    column->setSpacing(4);
    title_->setParent(listColumn_);
    details_->setParent(listColumn_);
    column->addWidget(title_);
    column->addWidget(details_);
    column->addSpacing(16);
    auto bar = [this](QWidget* box, KitLabel* text, std::vector<std::pair<QString, std::function<void()>>> buttons) {
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        row->addWidget(text, 1);
        for (auto& [title, act] : buttons) {
            auto* button = new StyledButton(title, TextButtonStyle{false, true}, box);
            connect(button, &QAbstractButton::clicked, this, act);
            row->addWidget(button);
        }
    };
    bar(demoBar_, demoLine_, {{"leave demo", [this] { model_.leaveDemo(); }}});
    bar(questionBar_, question_,
        {{"name them", [this] { model_.confirmLikeThis(); }},
         {"just this one", [this] { model_.update([](auto& s) { s.pendingLike.reset(); }); }}});
    column->addWidget(demoBar_);
    column->addWidget(questionBar_);
    column->addWidget(scroll_, 1);
    scroll_->setWidget(rowsBox_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->viewport()->setAutoFillBackground(false);
    rowsBox_->setAutoFillBackground(false);
    rowsLayout_->setContentsMargins(0, 6, 0, 0);
    rowsLayout_->setSpacing(0);
    rowsLayout_->addWidget(empty_);
    rowsLayout_->addStretch(1);
    connect(&model_, &ScanViewModel::changed, this, &SessionPage::refresh);
    if (model_->profiles.empty()) model_.restoreProfile();
    refresh();
}

QList<TrackRowView*> SessionPage::rows() const { return rowsBox_->findChildren<TrackRowView*>(); }

SessionRules::InspectorPlace SessionPage::inspectorPlace() const {
    const bool readable = model_->scan && !model_->scan->failure;
    return SessionRules::inspectorPlace(width(), model_->showInspector, readable);
}

void SessionPage::rebuildRows() {
    std::vector<int> tracks;
    for (const auto& r : model_.visibleRows()) tracks.push_back(r.id());
    if (tracks == shownTracks_) {
        for (auto* row : rows()) row->refresh();
        return;
    }
    shownTracks_ = tracks;
    // A row may be handling the click that changed the list.
    for (auto* row : rows()) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    int at = 1;
    for (int track : tracks) {
        auto* row = new TrackRowView(model_, track, rowsBox_);
        rowsLayout_->insertWidget(at++, row);
        // A layout shows a new child of a shown parent only on a later turn
        // of the event loop; a picture taken before then would miss it.
        row->show();
    }
    empty_->setVisible(tracks.empty());
}

void SessionPage::refresh() {
    const auto& s = model_.state();
    title_->setText(QString::fromStdString(SessionRules::projectTitle(s.scan)));
    const bool live = s.sessionDAW == DAWKind::ableton;
    details_->setText(QString::fromStdString(SessionRules::detailsLine(
        s.scan, s.sessionSummary, std::nullopt, live, 0,
        Edition::current() == Edition::Case::proTools, true)));
    const bool readable = s.scan && !s.scan->failure;
    scroll_->setVisible(readable);
    demoBar_->setVisible(readable && s.isDemo);
    demoLine_->setText(QString::fromStdString(SessionRules::demoLine(s.demoNote)));
    demoLine_->setColour(s.demoNote ? Theme::ink : Theme::grey);
    questionBar_->setVisible(s.pendingLike.has_value());
    if (s.pendingLike) question_->setText(QString::fromStdString(SessionRules::likeThisQuestion(*s.pendingLike)));
    rebuildRows();
    inspector_->refresh();
    place();
}

void SessionPage::place() {
    const auto placed = inspectorPlace();
    listColumn_->layout()->setContentsMargins(placed.sidePadding, 12, placed.sidePadding, 20);
    const int listWidth = placed.kind == SessionRules::InspectorPlace::Kind::beside ? width() - placed.width : width();
    listColumn_->setGeometry(0, 0, std::min(listWidth, SessionRules::mainColumnMaximum), height());
    inspector_->setVisible(placed.kind != SessionRules::InspectorPlace::Kind::hidden);
    inspector_->setGeometry(width() - placed.width, 0, placed.width, height());
    inspector_->raise();
    update();
}

void SessionPage::resizeEvent(QResizeEvent*) { place(); }

void SessionPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
    const auto placed = inspectorPlace();
    if (placed.shadow) {
        // The overlay's shadow, 8 points towards the leading edge.
        const int edge = width() - placed.width;
        QLinearGradient shade(edge - 32, 0, edge, 0);
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 128));
        p.fillRect(QRect(edge - 32, 0, 32, height()), shade);
    }
}

}  // namespace tavrel::app
