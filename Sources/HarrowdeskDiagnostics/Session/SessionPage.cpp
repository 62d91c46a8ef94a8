#include "Sources/HarrowdeskDiagnostics/Session/SessionPage.h"

#include "Sources/HarrowdeskDiagnostics/Session/TidyViews.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include "Platform/Accessibility/AXSystem.h"
#include "QVXCore/Logic/RenamePlanner.h"
#include "QVXCore/Naming/NameCompletion.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectViews.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"
#include "Sources/HarrowdeskDiagnostics/Theme/IconButton.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/StatusMarks.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/EditableName.h"

namespace tavrel::app {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }

QColor trackColour(std::optional<int> rgb) {
    if (!rgb) return Qt::transparent;
    return QColor((*rgb >> 16) & 0xFF, (*rgb >> 8) & 0xFF, *rgb & 0xFF);
}

bool proToolsEdition() { return Edition::current() == Edition::Case::proTools; }

void select(ScanViewModel& model, int track) {
    model.update([track](auto& s) { s.selectedTrack = track; });
}

void showDetails(ScanViewModel& model, int track) {
    select(model, track);
    model.setShowInspector(true);
}

// The final names of the other rows that are not folders, for completions.
std::vector<std::string> otherNames(const ScanViewModel& model, int track) {
    std::vector<std::string> names;
    for (const auto& r : model->rows) {
        if (r.id() == track || r.track.isFolder) continue;
        names.push_back(RenamePlanner::cleanName(RenamePlanner::Row(r.id(), r.track.name, r.suggestion.suggestedName),
                                                 model->edits));
    }
    return names;
}

// One system symbol drawn in a theme colour.
class SymbolView final : public QWidget {
public:
    SymbolView(std::string symbol, double size, ThemeColour colour, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), colour_(colour) {
        setFixedSize(int(size), int(size));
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

}  // namespace

// A name that may hold no spaces: wraps anywhere, at most `lines` lines,
// the last cut with an ellipsis.
class WrappedName final : public QWidget {
public:
    WrappedName(TextStyle style, int lines, QWidget* parent) : QWidget(parent), style_(style), lines_(lines) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setText(QString text) {
        text_ = std::move(text);
        updateGeometry();
        update();
    }
    QStringList linesAt(int width) const {
        QTextLayout layout(text_, style_.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            lines << text_.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (lines.size() > lines_) {
            const QString rest = QStringList(lines.mid(lines_ - 1)).join("");
            lines = lines.mid(0, lines_ - 1);
            lines << QFontMetrics(style_.font()).elidedText(rest, Qt::ElideRight, std::max(1, width));
        }
        return lines;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return int(std::ceil(QFontMetricsF(style_.font()).height() * std::max<qsizetype>(1, linesAt(width).size())));
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        double y = 0;
        for (const auto& line : linesAt(width())) {
            Paint::text(p, {0, y}, line, style_, Theme::ink);
            y += QFontMetricsF(style_.font()).height();
        }
    }

private:
    TextStyle style_;
    int lines_;
    QString text_;
};

namespace {

// Calls back when resized, so the page places what lies in it.
class PlacingArea final : public QWidget {
public:
    PlacingArea(std::function<void()> place, QWidget* parent) : QWidget(parent), place_(std::move(place)) {}

protected:
    void resizeEvent(QResizeEvent*) override { place_(); }

private:
    std::function<void()> place_;
};

// A soft rounded card behind a bar's content.
class TintedBar final : public QWidget {
public:
    explicit TintedBar(double strength, QWidget* parent) : QWidget(parent), strength_(strength) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::fill(p, Paint::rounded(QRectF(rect()), 8), edgeTint(strength_));
    }

private:
    double strength_;
};

// The shade an overlaid inspector casts towards the leading edge.
class ShadowEdge final : public QWidget {
public:
    explicit ShadowEdge(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient shade(0, 0, width(), 0);
        // A blur of 24 points reaches its half strength only at the edge.
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(0.5, QColor(0, 0, 0, 10));
        shade.setColorAt(0.8, QColor(0, 0, 0, 36));
        shade.setColorAt(1, QColor(0, 0, 0, 64));
        p.fillRect(rect(), shade);
    }
};

// One numbered step of the start card.
class StartTileView final : public QWidget {
public:
    StartTileView(SessionRules::StartTile tile, QWidget* parent) : QWidget(parent), tile_(std::move(tile)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Three tiles and their gaps fill the card's 980 points.
    QSize sizeHint() const override { return {316, 44 + 32}; }
    QSize minimumSizeHint() const override { return {200, 44 + 32}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        const TextStyle number{15, QFont::DemiBold, false, true};
        const QString step = QString::number(tile_.step);
        const QSizeF stepSize = Paint::textSize(step, number);
        Paint::text(p, {0, mid - stepSize.height() / 2}, step, number, Theme::faint);
        const QRectF square(stepSize.width() + 14, mid - 22, 44, 44);
        Paint::fill(p, Paint::rounded(square, 11), ThemeColour{0xFFFFFF, 0.06, 0x000000, 0.051});
        Symbols::paint(p, tile_.symbol, square.adjusted(12, 12, -12, -12), Theme::grey.color());
        const TextStyle title{15, QFont::Medium};
        const QString text = q(tile_.title);
        Paint::text(p, {square.right() + 14, mid - Paint::textSize(text, title).height() / 2}, text, title,
                    Theme::grey);
    }

private:
    SessionRules::StartTile tile_;
};
}  // namespace

// --- Row -----------------------------------------------------------------------

TrackRowView::TrackRowView(ScanViewModel& model, int track, QWidget* parent)
    : QWidget(parent), model_(model), track_(track), tick_(new CheckBox(this)), field_(nullptr) {
    setFixedHeight(height);
    setAttribute(Qt::WA_Hover);
    connect(tick_, &QAbstractButton::clicked, this,
            [this] { model_.setIncluded(track_, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    field_ = new EditableName(EditableName::Fields{}, false, platform::clock(), this);
    refresh();
}

void TrackRowView::setContext(RowContext context) {
    context_ = std::move(context);
    refresh();
    resizeEvent(nullptr);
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
    SessionRules::RowInputs inputs{&model_->edits, &model_->included, &model_->closedFolders, &parents, &folders};
    inputs.reveal = &model_->nameReveal;
    inputs.position = context_.position;
    inputs.board = context_.board;
    facts_ = SessionRules::rowFacts(*r, inputs);
    tick_->setState(facts_.touchable && facts_.included, facts_.touchable);
    tick_->setVisible(!context_.result);
    EditableName::Fields fields;
    fields.original = (facts_.changes || facts_.edited) ? q(facts_.name) : QString();
    fields.isEdited = facts_.edited;
    fields.unchanged = !facts_.after.renames;
    fields.placeholder = "same name";
    fields.onCommit = [this](const QString& text) { model_.learnLikeThis(track_, text.toStdString(), true); };
    fields.onFocus = [this] { select(model_, track_); };
    if (facts_.reveal && facts_.reveal->suggestion)
        fields.reveal = EditableName::Reveal{facts_.reveal->start, facts_.reveal->delay + 0.12};
    fields.options = model_.suggestion(*r);
    fields.onPick = [this](const NameOption& option) { model_.chooseKind(option.name, option.role, track_); };
    fields.completions = [this, options = fields.options] {
        return NameCompletion::vocabulary(model_->profile, options, otherNames(model_, track_));
    };
    field_->setFields(std::move(fields));
    field_->setVisible(!context_.result);
    update();
}

std::optional<SessionRules::Mark> TrackRowView::firstMark() const {
    const ReviewRow* r = row();
    return SessionRules::firstMark(facts_.edited, r && r->suggestion.needsReview);
}

std::optional<SessionRules::Mark> TrackRowView::secondMark() const {
    const ReviewRow* r = row();
    if (!r) return std::nullopt;
    std::optional<TrackRole> heard;
    if (auto it = model_->audioAnalyses.find(track_); it != model_->audioAnalyses.end()) heard = it->second.role;
    return SessionRules::secondMark(model_.orviDecisionStands(track_), heard, r->suggestion.role, proToolsEdition());
}

TrackRowView::Columns TrackRowView::columnsFor(int width, bool showsKind, bool showsDestination, bool result) {
    Columns c{};
    int x = 10;
    c.tick = x;
    x += 16 + 12;
    c.preview = x;
    x += 22 + 12;
    c.number = x;
    x += 20 + 12;
    c.name = x;
    int right = width - 10;
    c.marks = right - 40;
    right = c.marks - 12;
    c.destination = -1;
    c.kind = -1;
    if (showsDestination) {
        c.destination = right - 104;
        right = c.destination - 12;
    }
    if (showsKind) {
        c.kind = right - 78;
        right = c.kind - 12;
    }
    const int remaining = std::max(0, right - c.name);
    if (result) {
        c.nameWidth = remaining;
        c.newName = -1;
        c.newNameWidth = 0;
    } else {
        c.nameWidth = std::max(0, (remaining - 12) / 2);
        c.newName = c.name + c.nameWidth + 12;
        c.newNameWidth = std::max(0, right - c.newName);
    }
    return c;
}

TrackRowView::Columns TrackRowView::columns() const {
    return columnsFor(width(), context_.showsKind, context_.showsDestination, context_.result);
}

QRect TrackRowView::disclosureRect() const {
    return QRect(columns().name + facts_.depth * 16, (height - 16) / 2, 12, 16);
}

QRect TrackRowView::secondMarkRect() const {
    const auto c = columns();
    return QRect(c.marks + 40 - 12, (height - 12) / 2, 12, 12);
}

QRect TrackRowView::firstMarkRect() const {
    QRect box = secondMarkRect();
    if (secondMark()) box.translate(-12 - 7, 0);
    return box;
}

QString TrackRowView::helpAt(QPoint point) const {
    if (facts_.folderClosed && disclosureRect().contains(point))
        return *facts_.folderClosed ? "Open — option-click opens every bus" : "Close — option-click closes every bus";
    if (auto mark = firstMark(); mark && firstMarkRect().contains(point)) return q(mark->help);
    if (auto mark = secondMark(); mark && secondMarkRect().contains(point)) return q(mark->help);
    const auto c = columns();
    if (c.destination >= 0 && facts_.after.group && facts_.after.bounce &&
        QRect(c.destination, 0, 104, height).contains(point))
        return SessionRules::bouncedHelp;
    return {};
}

bool TrackRowView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString text = helpAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(e);
}

void TrackRowView::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void TrackRowView::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void TrackRowView::resizeEvent(QResizeEvent*) {
    const auto c = columns();
    tick_->setGeometry(c.tick - 4, (height - 24) / 2, 24, 24);
    if (c.newName < 0) return;
    const int x = c.newName + 9 + 8 + 8 + 8;
    const int fieldHeight = std::min(height, field_->sizeHint().height());
    field_->setGeometry(x, (height - fieldHeight) / 2, std::max(40, c.newName + c.newNameWidth - x), fieldHeight);
}

void TrackRowView::paintEvent(QPaintEvent*) {
    const ReviewRow* r = row();
    if (!r) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto c = columns();
    const bool result = context_.result;
    const auto& after = facts_.after;
    const QRectF box = QRectF(rect()).adjusted(0.5, 1, -0.5, -1);
    const std::optional<int> shownColour = (result && after.colour) ? after.colour : r->track.color;
    if (r->track.isFolder) {
        QColor wash = shownColour ? trackColour(shownColour) : Theme::ink.color();
        wash.setAlphaF(shownColour ? 0.2 : 0.07);
        p.setBrush(wash);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, 7, 7);
    }
    const bool selected = model_->selectedTrack == track_;
    const double tint = selected ? 0.09 : hover_ ? 0.04 : model_->orviReading.contains(track_) ? 0.035 : 0;
    if (tint > 0) {
        p.setBrush(edgeTint(tint).color());
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, 7, 7);
    }
    const int mid = height / 2;
    // Result mode: a green check where a name was written.
    if (result && context_.written)
        Symbols::paint(p, "checkmark", QRectF(c.tick + 3, mid - 5, 10, 10), Theme::green.color());
    // Number.
    p.setFont(Theme::mono.font());
    p.setPen(Theme::faint.color());
    p.drawText(QRect(c.number, 0, 20, height), Qt::AlignVCenter | Qt::AlignLeft, QString::asprintf("%02d", track_));
    // Name column: indent, disclosure, colour bar, folder mark, name.
    int x = c.name + facts_.depth * 16;
    if (facts_.folderClosed) {
        p.save();
        p.translate(x + 6, mid);
        if (!*facts_.folderClosed) p.rotate(90);
        Symbols::paint(p, "chevron.right", QRectF(-4.5, -4.5, 9, 9), Theme::grey.color());
        p.restore();
    }
    x += 12 + 7;
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour(shownColour));
    p.drawRoundedRect(QRectF(x, mid - 8, 3, 16), 1.5, 1.5);
    x += 3 + 7;
    if (r->track.isFolder) {
        Symbols::paint(p, "folder.fill", QRectF(x, mid - 6, 12, 12),
                       shownColour ? trackColour(shownColour) : Theme::grey.color());
        x += 12 + 7;
    }
    const int nameRight = c.name + c.nameWidth;
    const int room = std::max(0, nameRight - x);
    if (result && context_.written) {
        p.setFont(Theme::label.font());
        p.setPen(Theme::ink.color());
        p.drawText(QRect(x, mid - 17, room, 18), Qt::AlignBottom | Qt::AlignLeft,
                   p.fontMetrics().elidedText(q(context_.written->second), Qt::ElideRight, room));
        p.setFont(TextStyle{11}.font());
        p.setPen(Theme::faint.color());
        p.drawText(QRect(x, mid + 1, room, 15), Qt::AlignTop | Qt::AlignLeft,
                   p.fontMetrics().elidedText(q(context_.written->first), Qt::ElideMiddle, room));
    } else {
        const TextStyle nameStyle = r->track.isFolder ? Theme::label : Theme::body;
        p.setFont(nameStyle.font());
        p.setPen((result || r->track.isFolder || !after.renames) ? Theme::ink.color() : Theme::grey.color());
        p.drawText(QRect(x, 0, room, height), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(q(r->track.name), Qt::ElideMiddle, room));
    }
    // Arrow and colour dot.
    if (!result) {
        int nx = c.newName;
        Symbols::paint(p, "arrow.right", QRectF(nx, mid - 4.5, 9, 9),
                       (SessionRules::planChanges(after) ? Theme::grey : Theme::faint).color());
        nx += 9 + 8;
        const std::optional<int> dot = after.colour ? after.colour : r->track.color;
        if (dot) {
            p.setPen(Qt::NoPen);
            p.setBrush(trackColour(dot));
        } else {
            p.setPen(QPen(Theme::faint.color(), 1));
            p.setBrush(Qt::NoBrush);
        }
        p.drawEllipse(QRectF(nx + 0.5, mid - 3.5, 7, 7));
    }
    // Kind.
    p.setFont(Theme::small.font());
    if (c.kind >= 0) {
        p.setPen(r->suggestion.role == TrackRole::unknown ? Theme::faint.color() : Theme::grey.color());
        p.drawText(QRect(c.kind, 0, 78, height), Qt::AlignVCenter | Qt::AlignLeft, q(facts_.kind));
    }
    // Destination.
    if (c.destination >= 0) {
        const auto where = SessionRules::destination(after, model_->groupKind);
        if (!where.symbol.empty()) {
            int dx = c.destination;
            Symbols::paint(p, where.symbol, QRectF(dx, mid - 5, 10, 10), Theme::grey.color());
            dx += 10 + 5;
            p.setPen(Theme::grey.color());
            const int textRoom = c.destination + 104 - dx - (where.bounceMark ? 15 : 0);
            const QString text = p.fontMetrics().elidedText(q(where.text), Qt::ElideRight, std::max(0, textRoom));
            p.drawText(QRect(dx, 0, textRoom, height), Qt::AlignVCenter | Qt::AlignLeft, text);
            if (where.bounceMark)
                Symbols::paint(p, "waveform", QRectF(dx + p.fontMetrics().horizontalAdvance(text) + 5, mid - 5, 10, 10),
                               Theme::grey.color());
        }
    }
    // Reason marks.
    if (auto mark = firstMark()) Symbols::paint(p, mark->symbol, firstMarkRect(), Theme::grey.color());
    if (auto mark = secondMark()) Symbols::paint(p, mark->symbol, secondMarkRect(), Theme::grey.color());
}

void TrackRowView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->pos();
    if (facts_.folderClosed && disclosureRect().adjusted(-2, -10, 2, 10).contains(at)) {
        if (QGuiApplication::keyboardModifiers() & Qt::AltModifier)
            model_.setAllFoldersClosed(!*facts_.folderClosed);
        else
            model_.toggleFolder(track_);
        return;
    }
    if (!facts_.edited && firstMark() && firstMarkRect().adjusted(-4, -10, 4, 10).contains(at)) {
        showDetails(model_, track_);
        return;
    }
    select(model_, track_);
}

void TrackRowView::contextMenuEvent(QContextMenuEvent*) {
    MenuEntries entries;
    for (const auto& title : SessionRules::contextEntries(facts_)) {
        if (title.empty()) {
            entries.emplace_back(std::nullopt);
            continue;
        }
        std::function<void()> act;
        if (title == "Use Suggestion")
            act = [this] { model_.clearEdit(track_); };
        else if (title == "Keep Current Name")
            act = [this] { model_.keepCurrentName(track_); };
        else if (title == "Copy New Name")
            act = [this] { QGuiApplication::clipboard()->setText(q(facts_.name)); };
        else if (title == "Show Details")
            act = [this] { showDetails(model_, track_); };
        else
            act = [this] { model_.setIncluded(track_, false); };
        entries.emplace_back(MenuChoice{q(title), false, true, std::nullopt, act});
    }
    popUpChoiceMenu(entries);
}

// --- Inspector -------------------------------------------------------------------

TrackInspectorView::TrackInspectorView(ScanViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    empty_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(24, 24, 24, 24);
    emptyColumn->setSpacing(10);
    emptyColumn->addWidget(new SymbolView("sidebar.right", 22, Theme::faint, empty_));
    emptyColumn->addWidget(new KitLabel("Select a track to see why.", Theme::small, Theme::grey, empty_));
    emptyColumn->addStretch(1);
    column_->addWidget(empty_, 1);

    shown_ = new QWidget(this);
    auto* c = new QVBoxLayout(shown_);
    c->setContentsMargins(22, 22, 22, 22);
    c->setSpacing(6);
    trackTag_ = new Tag("", Theme::grey, shown_);
    currentName_ = new WrappedName(TextStyle{17, QFont::Medium}, 3, shown_);
    c->addWidget(trackTag_);
    c->addWidget(currentName_);
    auto section = [&](const QString& title) {
        c->addSpacing(24 - 6);
        c->addWidget(new Tag(title, Theme::grey, shown_));
        c->addSpacing(4);
    };
    section("new name");
    field_ = new EditableName(EditableName::Fields{}, false, platform::clock(), shown_);
    c->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    include_ = new StyledButton("include", TextButtonStyle{true, true}, shown_);
    keep_ = new StyledButton("keep current name", TextButtonStyle{false, true}, shown_);
    unchanged_ = new KitLabel("Unchanged.", Theme::small, Theme::grey, shown_);
    buttons->addWidget(include_);
    buttons->addWidget(keep_);
    buttons->addWidget(unchanged_);
    buttons->addStretch(1);
    c->addLayout(buttons);
    connect(include_, &QAbstractButton::clicked, this, [this] {
        if (model_->selectedTrack) model_.setIncluded(*model_->selectedTrack, false);
    });
    connect(keep_, &QAbstractButton::clicked, this, [this] {
        if (model_->selectedTrack) model_.keepCurrentName(*model_->selectedTrack);
    });
    section("kind");
    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(10);
    kindWord_ = new KitLabel("", Theme::label, Theme::ink, shown_);
    kindRow->addWidget(kindWord_);
    kindRow->addStretch(1);
    confidence_ = new QHBoxLayout;
    confidence_->setSpacing(10);
    kindRow->addLayout(confidence_);
    c->addLayout(kindRow);
    notCertain_ = new KitLabel("Not certain — check it.", Theme::small, Theme::ink, shown_);
    c->addWidget(notCertain_);
    section("why");
    why_ = new QVBoxLayout;
    why_->setSpacing(4);
    c->addLayout(why_);
    section("heard");
    heardRow_ = new QWidget(shown_);
    auto* heard = new QHBoxLayout(heardRow_);
    heard->setContentsMargins(0, 0, 0, 0);
    heard->setSpacing(10);
    heard->addWidget(new SymbolView("ear", 11, Theme::ink, heardRow_));
    heardWord_ = new KitLabel("", Theme::label, Theme::ink, heardRow_);
    heardPercent_ = new KitLabel("", Theme::mono, Theme::grey, heardRow_);
    heard->addWidget(heardWord_);
    heard->addStretch(1);
    heard->addWidget(heardPercent_);
    c->addWidget(heardRow_);
    heardSentence_ = new KitLabel("", Theme::small, Theme::grey, shown_);
    heardSentence_->setMaxLines(0);
    c->addWidget(heardSentence_);
    c->addStretch(1);
    column_->addWidget(shown_, 1);
    refresh();
}

QList<StyledButton*> TrackInspectorView::buttons() const {
    QList<StyledButton*> shown;
    for (auto* button : {include_, keep_})
        if (!button->isHidden()) shown << button;
    return shown;
}

void TrackInspectorView::refresh() {
    lines_.clear();
    const ReviewRow* row = nullptr;
    if (model_->selectedTrack)
        for (const auto& r : model_->rows)
            if (r.id() == *model_->selectedTrack) {
                row = &r;
                break;
            }
    empty_->setVisible(!row);
    shown_->setVisible(row);
    if (!row) {
        lines_ << "Select a track to see why.";
        return;
    }
    const int track = row->id();
    const auto& s = row->suggestion;
    const RenamePlanner::Row plannerRow(track, row->track.name, s.suggestedName);
    const bool edited = model_->edits.contains(track);
    const bool renames = RenamePlanner::willChange(plannerRow, model_->edits);
    const std::string finalName = RenamePlanner::cleanName(plannerRow, model_->edits);

    auto note = [this](const std::string& text) { lines_ << q(text); };
    const std::string tag = SessionRules::inspectorTag(track, row->track.isFolder);
    trackTag_->setText(q(tag));
    note(tag);
    const std::string current = row->track.name.empty() ? "—" : row->track.name;
    currentName_->setText(q(current));
    note(current);

    EditableName::Fields fields;
    fields.original = q(finalName);
    fields.isEdited = edited;
    fields.unchanged = !renames;
    fields.placeholder = "name";
    fields.onCommit = [this, track](const QString& text) { model_.learnLikeThis(track, text.toStdString(), true); };
    if (edited) fields.onRevert = [this, track] { model_.clearEdit(track); };
    fields.options = model_.suggestion(*row);
    fields.onPick = [this, track](const NameOption& option) { model_.chooseKind(option.name, option.role, track); };
    fields.completions = [this, track, options = fields.options] {
        return NameCompletion::vocabulary(model_->profile, options, otherNames(model_, track));
    };
    field_->setFields(std::move(fields));
    note(finalName);
    fieldTrack_ = track;

    include_->setText(model_->included.contains(track) ? "leave out" : "include");
    include_->setVisible(renames);
    keep_->setVisible(renames);
    unchanged_->setVisible(!renames);
    if (renames) {
        note(include_->text().toStdString());
        note("keep current name");
    } else {
        note("Unchanged.");
    }

    const std::string word = SessionRules::kindWord(s.role);
    kindWord_->setText(q(word));
    note(word);
    while (auto* item = confidence_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (s.role != TrackRole::unknown) {
        confidence_->addWidget(new ConfidenceBar(s.confidence, true, shown_), 0, Qt::AlignVCenter);
        const std::string percent = SessionRules::percent(s.confidence);
        confidence_->addWidget(new KitLabel(q(percent), Theme::mono, Theme::grey, shown_));
        note(percent);
    }
    notCertain_->setVisible(s.needsReview);
    if (s.needsReview) note("Not certain — check it.");

    while (auto* item = why_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    std::vector<std::string> why;
    if (s.skippedReason) why.push_back(*s.skippedReason);
    why.insert(why.end(), s.evidence.begin(), s.evidence.end());
    if (why.empty()) why_->addWidget(new KitLabel("No evidence recorded.", Theme::small, Theme::grey, shown_));
    if (why.empty()) note("No evidence recorded.");
    for (const auto& line : why) {
        auto* label = new KitLabel(q("·  " + line), Theme::small, Theme::grey, shown_);
        label->setMaxLines(0);
        why_->addWidget(label);
        note(line);
    }

    auto heard = model_->audioAnalyses.find(track);
    const bool heardKind = heard != model_->audioAnalyses.end() && heard->second.role != TrackRole::unknown;
    heardRow_->setVisible(heardKind);
    if (heardKind) {
        const auto heardWord = SessionRules::kindWord(heard->second.role);
        heardWord_->setText(q(heardWord));
        heardPercent_->setText(q(SessionRules::percent(heard->second.confidence)));
        note(heardWord);
        note(SessionRules::percent(heard->second.confidence));
        heardSentence_->setText(q(SessionRules::heardSentence(heard->second.role, s.role)));
    } else {
        heardSentence_->setText(model_->listenToAudio ? "No audio on this track."
                                                      : "Listening is off. Switch it on in settings.");
    }
    note(heardSentence_->text().toStdString());
}

void TrackInspectorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::inset.color());
}

// --- Capsule and banner ---------------------------------------------------------------

StatusCapsule::StatusCapsule(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusCapsule::set(std::optional<std::string> pill, std::optional<std::string> word) {
    if (pill == pill_ && word == word_) return;
    pill_ = std::move(pill);
    word_ = std::move(word);
    setVisible(!isAbsent());
    updateGeometry();
    update();
}

QString StatusCapsule::text() const { return q(pill_ ? *pill_ : word_.value_or("")); }

QSize StatusCapsule::sizeHint() const {
    if (isAbsent()) return {0, 0};
    const TextStyle style = pill_ ? TextStyle{12, QFont::Medium} : Theme::small;
    const QSizeF size = Paint::textSize(text(), style);
    return {int(std::ceil(size.width())) + 12 + 8 + 24, int(std::ceil(size.height())) + 10};
}

void StatusCapsule::paintEvent(QPaintEvent*) {
    if (isAbsent()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    Paint::fill(p, Paint::capsule(box), ThemeColour{0xFFFFFF, 0.07, 0x000000, 0.0595});
    const double mid = box.height() / 2;
    if (pill_) {
        Symbols::paint(p, "sparkle", QRectF(12, mid - 5.5, 11, 11), Theme::ink.color());
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::ink.color());
        p.drawEllipse(QPointF(18, mid), 3, 3);
    }
    const TextStyle style = pill_ ? TextStyle{12, QFont::Medium} : Theme::small;
    Paint::text(p, {12 + 12 + 8, mid - Paint::textSize(text(), style).height() / 2}, text(), style,
                pill_ ? Theme::ink : Theme::grey);
}

BannerView::BannerView(QWidget* parent) : QWidget(parent), text_(new KitLabel("", Theme::body, Theme::ink, this)) {
    text_->setMaxLines(0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16 + 13 + 14, 12, 16, 12);
    row->addWidget(text_, 1);
    row->addSpacing(12);
}

void BannerView::set(const SessionRules::Banner& banner) {
    symbol_ = banner.symbol;
    working_ = banner.working;
    text_->setText(q(banner.text));
    update();
}

void BannerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    Paint::fill(p, Paint::rounded(box, 12), Theme::card);
    Paint::strokeInside(p, box, 12, 1, Theme::lineStrong);
    const double mid = box.height() / 2;
    if (working_) {
        // The pulsing dot, drawn still until motion arrives.
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::ink.color());
        p.drawEllipse(QPointF(16 + 6.5, mid), 4, 4);
    } else {
        Symbols::paint(p, symbol_, QRectF(16, mid - 6.5, 13, 13), Theme::ink.color());
    }
}

// --- Start card --------------------------------------------------------------------

StartCard::StartCard(ScanViewModel& model, OpenProjectsWatcher& watcher, std::function<void()> allowAccessibility,
                     QWidget* parent)
    : QWidget(parent),
      watcher_(watcher),
      list_(new OpenProjectsList(watcher, model, std::move(allowAccessibility), this)),
      tiles_(new QWidget(this)),
      note_(new KitLabel("", Theme::small, Theme::ink, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* row = new QHBoxLayout(tiles_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (const auto& tile : SessionRules::startTiles()) row->addWidget(new StartTileView(tile, tiles_), 1);
    tiles_->setMaximumWidth(980);
    list_->setMaximumWidth(640);
    column->addWidget(list_, 0, Qt::AlignHCenter);
    column->addWidget(tiles_, 0, Qt::AlignHCenter);
    column->addWidget(note_, 0, Qt::AlignHCenter);
    note_->setMaxLines(0);
    connect(&watcher_, &OpenProjectsWatcher::changed, this, &StartCard::refresh);
    refresh();
}

void StartCard::refresh() {
    const bool some = !watcher_.projects().empty();
    list_->setVisible(some);
    tiles_->setVisible(!some);
    note_->setVisible(!some && watcher_.note().has_value());
    note_->setText(q(watcher_.note().value_or("")));
}

// --- Page ------------------------------------------------------------------------

SessionPage::SessionPage(ScanViewModel& model, QWidget* pageSwitch, QWidget* parent)
    : QWidget(parent),
      model_(model),
      accessibilityOn_(platform::accessibility().isProcessTrusted()),
      capsule_(new StatusCapsule),
      scanButton_(new IconButton("arrow.clockwise", SessionRules::scanHelp)),
      inspectorButton_(new IconButton("sidebar.right", "")),
      body_(new PlacingArea([this] { place(); }, this)),
      listColumn_(new QWidget(body_)),
      picture_(new SessionPicture(std::nullopt, 6, std::nullopt, std::nullopt, listColumn_)),
      title_(KitLabel::title("", listColumn_)),
      titleMenu_(new ProjectTitleMenu("", model, OpenProjectsWatcher::shared(), listColumn_)),
      details_(new KitLabel("", Theme::small, Theme::grey, listColumn_)),
      partSwitch_(nullptr),
      keyTempo_(new QWidget(listColumn_)),
      keyTempoLines_(new QVBoxLayout(keyTempo_)),
      banner_(new BannerView(listColumn_)),
      scroll_(new QScrollArea(listColumn_)),
      rowsBox_(new QWidget),
      rowsLayout_(new QVBoxLayout(rowsBox_)),
      empty_(new KitLabel("Nothing here.", Theme::small, Theme::grey, rowsBox_)),
      questionBar_(new TintedBar(0.04, listColumn_)),
      question_(new KitLabel("", Theme::small, Theme::ink, questionBar_)),
      demoBar_(new TintedBar(0.04, listColumn_)),
      demoLine_(new KitLabel("", Theme::small, Theme::grey, demoBar_)),
      startCard_(new StartCard(
          model, OpenProjectsWatcher::shared(), [] {}, listColumn_)),
      inspector_(new TrackInspectorView(model, body_)),
      shadow_(new ShadowEdge(body_)),
      switchGap_(new QSpacerItem(0, 16)),
      bannerGap_(new QSpacerItem(0, 16)),
      demoGap_(new QSpacerItem(0, 18)),
      questionGap_(new QSpacerItem(0, 10)),
      actions_(new SessionActions(model, OpenProjectsWatcher::shared(), listColumn_)),
      notes_(new SessionNotes(model, listColumn_)),
      tidyBar_(new TidyPartBar(model, listColumn_)),
      barGap_(new QSpacerItem(0, 10)) {
    // Top row: the status capsule, then the toolbar.
    auto* tools = new QWidget;
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(4);
    toolRow->addWidget(scanButton_);
    connect(scanButton_, &QAbstractButton::clicked, this, [this] { model_.scanWhatIsOpen(std::nullopt); });
    if (Edition::current().shows(AppScreen::library)) {
        libraryButton_ = new IconButton("rectangle.stack", SessionRules::libraryHelp);
        toolRow->addWidget(libraryButton_);
        connect(libraryButton_, &QAbstractButton::clicked, this, [this] { model_.setScreen(AppScreen::library); });
    }
    toolRow->addWidget(inspectorButton_);
    connect(inspectorButton_, &QAbstractButton::clicked, this,
            [this] { model_.setShowInspector(!model_->showInspector); });
    topRow_ = new PageToolbar(capsule_, tools, pageSwitch, this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(topRow_);
    page->addWidget(new Rule(false, false, this));
    page->addWidget(body_, 1);

    auto* column = new QVBoxLayout(listColumn_);
    column->setContentsMargins(SessionRules::sidePadding, 4 + 12, SessionRules::sidePadding, 20);
    column->setSpacing(0);
    // Project header: picture, title block, flexible space.
    auto* header = new QHBoxLayout;
    header->setSpacing(20);
    picture_->setToolTip(SessionRules::pictureHelp);
    header->addWidget(picture_);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    titleBlock->addWidget(title_);
    titleBlock->addWidget(titleMenu_);
    titleBlock->addWidget(details_);
    header->addLayout(titleBlock, 1);
    header->addSpacing(16);
    header->addWidget(actions_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addItem(switchGap_);
    auto* switchRow = new QHBoxLayout;
    switchRow->setObjectName("partSwitchRow");
    switchRow->addStretch(1);
    column->addLayout(switchRow);
    keyTempoLines_->setContentsMargins(0, 14, 0, 0);
    keyTempoLines_->setSpacing(6);
    column->addWidget(keyTempo_, 1);
    column->addItem(bannerGap_);
    column->addWidget(banner_);
    column->addWidget(notes_);
    auto bar = [this](QWidget* box, KitLabel* text, std::string symbol,
                      std::vector<std::pair<QString, std::function<void()>>> buttons) {
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        if (!symbol.empty()) row->addWidget(new SymbolView(symbol, 12, Theme::grey, box));
        row->addWidget(text, 1);
        row->addSpacing(8);
        for (auto& [title, act] : buttons) {
            auto* button = new StyledButton(title, TextButtonStyle{false, true}, box);
            connect(button, &QAbstractButton::clicked, this, act);
            row->addWidget(button);
        }
    };
    bar(demoBar_, demoLine_, "play.rectangle", {{"leave demo", [this] { model_.leaveDemo(); }}});
    bar(questionBar_, question_, "",
        {{"name them", [this] { model_.confirmLikeThis(); }},
         {"just this one", [this] { model_.update([](auto& s) { s.pendingLike.reset(); }); }}});
    column->addItem(demoGap_);
    column->addWidget(demoBar_);
    column->addItem(questionGap_);
    column->addWidget(questionBar_);
    column->addSpacing(12);
    column->addWidget(tidyBar_);
    column->addItem(barGap_);
    column->addWidget(scroll_, 1);
    // Centred, with at least 32 points above and below.
    auto* startArea = new QWidget(listColumn_);
    startArea->setObjectName("startArea");
    auto* startHolder = new QVBoxLayout(startArea);
    startHolder->setContentsMargins(0, 32, 0, 32);
    startHolder->addStretch(1);
    startCard_->setParent(startArea);
    startHolder->addWidget(startCard_);
    startHolder->addStretch(1);
    column->addWidget(startArea, 1);
    scroll_->setWidget(rowsBox_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->viewport()->setAutoFillBackground(false);
    rowsBox_->setAutoFillBackground(false);
    rowsLayout_->setContentsMargins(0, 6, 0, 0);
    rowsLayout_->setSpacing(0);
    empty_->setContentsMargins(0, 24, 0, 0);
    rowsLayout_->addWidget(empty_);
    rowsLayout_->addStretch(1);
    connect(&model_, &ScanViewModel::changed, this, &SessionPage::refresh);
    connect(&OpenProjectsWatcher::shared(), &OpenProjectsWatcher::changed, this, &SessionPage::refresh);
    if (model_->profiles.empty()) model_.restoreProfile();
    refresh();
}

SessionPage::~SessionPage() { useWatcher(false); }

void SessionPage::setAccessibilityOn(bool on) {
    accessibilityOn_ = on;
    refresh();
}

void SessionPage::useWatcher(bool use) {
    if (use == watching_) return;
    watching_ = use;
    if (use)
        OpenProjectsWatcher::shared().addUser(SessionRules::watcherUser);
    else
        OpenProjectsWatcher::shared().removeUser(SessionRules::watcherUser);
}

QString SessionPage::titleText() const { return titleMenu_->isHidden() ? title_->text() : titleMenu_->text(); }

QStringList SessionPage::keyTempoLines() const {
    QStringList lines;
    for (auto* label : keyTempo_->findChildren<KitLabel*>()) lines << label->text();
    return lines;
}

QList<TrackRowView*> SessionPage::rows() const { return rowsBox_->findChildren<TrackRowView*>(); }

TrackRowView* SessionPage::rowFor(int track) const {
    for (auto* row : rows())
        if (row->track() == track) return row;
    return nullptr;
}

SessionRules::InspectorPlace SessionPage::inspectorPlace() const {
    const bool readable = model_->scan && !model_->scan->failure;
    return SessionRules::inspectorPlace(width(), model_->showInspector, readable);
}

void SessionPage::rebuildRows() {
    std::vector<int> tracks;
    for (const auto& r : model_.visibleRows()) tracks.push_back(r.id());
    if (tracks != shownTracks_) {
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
    // What every row needs from the page: the tidy plan's row for it.
    const auto plan = model_.tidyPlan();
    SessionRules::Board rowsOfPlan;
    for (const auto& [number, row] : plan.rows)
        rowsOfPlan.emplace(number, SessionRules::BoardRow{number, row.renames, row.colour, row.group, row.bounce,
                                                          row.touchable});
    board_ = std::move(rowsOfPlan);
    const auto& board = board_;
    const bool result = SessionRules::canTidyAgain(model_->lastRun, plan.changeCount());
    const auto written = SessionRules::lastRunChanges(model_->lastRun);
    int position = 0;
    for (int track : tracks) {
        auto* row = rowFor(track);
        if (!row) continue;
        RowContext context;
        context.position = position++;
        context.showsKind = !model_->showInspector;
        context.showsDestination = SessionRules::showsDestination(board);
        context.result = result;
        if (auto it = written.find(track); it != written.end()) context.written = it->second;
        context.board = &board;
        row->setContext(std::move(context));
    }
}

void SessionPage::refresh() {
    const auto& s = model_.state();
    auto& watcher = OpenProjectsWatcher::shared();
    const bool readable = s.scan && !s.scan->failure;
    const bool proTools = proToolsEdition();

    // Top row.
    std::optional<std::string> pill;
    if (!s.orviReading.empty()) pill = SessionRules::assistantPill(int(s.orviReading.size()), proTools);
    capsule_->set(pill, SessionRules::statusWord({s.isScanning, s.audioProgress, s.applyProgress, s.isColouring,
                                                  s.isBouncing, s.isPreparing, s.isPlanning}));
    scanButton_->setEnabled(!s.isScanning);
    inspectorButton_->setActive(s.showInspector);
    inspectorButton_->setToolTip(q(SessionRules::inspectorHelp(s.showInspector)));
    inspectorButton_->setAccessibleName(IconButton::spokenLabel(inspectorButton_->toolTip()));

    // Header.
    const QString title = q(SessionRules::projectTitle(s.scan));
    title_->setText(title);
    title_->setVisible(!s.scan);
    titleMenu_->setTitle(title);
    titleMenu_->setVisible(s.scan.has_value());
    const bool live = s.sessionDAW == DAWKind::ableton;
    const bool singleDAW = Edition::current().dawScope().onlyDAW().has_value();
    details_->setText(
        q(SessionRules::detailsLine(s.scan, s.sessionSummary, model_.currentKey(), live, int(watcher.projects().size()),
                                    singleDAW, Edition::current().shows(AppScreen::library))));
    details_->setMaxLines(readable ? 1 : 2);
    const bool picture = s.scan && s.scan->projectName;
    picture_->setVisible(picture);
    if (picture) {
        const auto type = SessionRules::pictureFileType(s.scan->projectURL);
        picture_->set(std::nullopt, q(SessionRules::pictureLabel(s.sessionDAW)),
                      type ? std::optional<QString>(q(*type)) : std::nullopt);
    }

    // Part switch; key and tempo as plain lines until their own view exists.
    const bool switchShown = SessionRules::showsPartSwitch(readable, proTools);
    const std::int64_t count = s.scan ? std::int64_t(s.scan->tracks.size()) : 0;
    if (switchShown && (!partSwitch_ || partSwitch_->property("count").toLongLong() != count)) {
        if (partSwitch_) partSwitch_->deleteLater();
        Binding<SessionPart> part([this] { return model_->sessionPart; },
                                  [this](SessionPart value) { model_.setSessionPart(value); });
        partSwitch_ = new Segmented(
            Choices::over<SessionPart>(
                {{SessionPart::tracks, "tracks", count}, {SessionPart::keyTempo, "key & tempo", std::nullopt}}, part),
            false, listColumn_);
        partSwitch_->setProperty("count", qlonglong(count));
        partSwitch_->setProperty("anchor", "session.parts");
        listColumn_->findChild<QHBoxLayout*>("partSwitchRow")->insertWidget(0, partSwitch_);
    }
    if (partSwitch_) {
        partSwitch_->setVisible(switchShown);
        partSwitch_->update();
    }
    const bool keyTempo = readable && !proTools && s.sessionPart == SessionPart::keyTempo;
    keyTempo_->setVisible(keyTempo);
    while (auto* item = keyTempoLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (keyTempo)
        for (const auto& line : SessionRules::keyTempoLines(s.sessionSummary, model_.currentKey()))
            keyTempoLines_->addWidget(new KitLabel(q(line), Theme::label, Theme::ink, keyTempo_));
    keyTempoLines_->addStretch(1);

    // Banner.
    SessionRules::BannerInputs in;
    in.sessionDAW = s.sessionDAW;
    in.accessibilityOn = accessibilityOn_;
    in.hasScan = s.scan.has_value();
    in.readable = readable;
    in.logicProjectOpen =
        std::ranges::any_of(watcher.projects(), [](const auto& p) { return p.daw == DAWKind::logic; });
    in.productName = Edition::currentProductName();
    in.liveNote = model_.liveBridgeNote();
    in.liveWorking = s.liveBridge.kind == LiveBridgeState::Kind::unknown || s.isConnectingLive;
    const auto shownBanner = keyTempo ? std::nullopt : SessionRules::banner(in);
    banner_->setVisible(shownBanner.has_value());
    if (shownBanner) banner_->set(*shownBanner);

    // Track area, or the start card.
    const bool tracks = readable && !keyTempo;
    scroll_->setVisible(tracks);
    demoBar_->setVisible(tracks && s.isDemo);
    demoLine_->setText(q(SessionRules::demoLine(s.demoNote)));
    demoLine_->setColour(s.demoNote ? Theme::ink : Theme::grey);
    questionBar_->setVisible(tracks && s.pendingLike.has_value());
    if (s.pendingLike) question_->setText(q(SessionRules::likeThisQuestion(*s.pendingLike)));
    // A gap shows only above what shows.
    auto gap = [](QSpacerItem* item, int height) {
        item->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    };
    gap(switchGap_, switchShown ? 16 : 0);
    gap(bannerGap_, shownBanner ? 16 : 0);
    gap(demoGap_, tracks && s.isDemo ? 18 : 0);
    gap(questionGap_, tracks && s.pendingLike ? 10 : 0);
    listColumn_->layout()->invalidate();
    // The bar and its panel give way to the last run's result.
    const bool bar = tracks && !SessionRules::canTidyAgain(s.lastRun, model_.tidyPlan().changeCount());
    const bool barWasHidden = tidyBar_->isHidden();
    tidyBar_->setVisible(bar);
    // While shown the bar follows the model itself.
    if (bar && barWasHidden) tidyBar_->refresh();
    gap(barGap_, bar ? 10 : 0);
    actions_->setVisible(readable);
    if (readable) actions_->refresh(accessibilityOn_);
    std::vector<RenamePlanner::Row> planned;
    for (const auto& r : s.rows) planned.emplace_back(r.id(), r.track.name, r.suggestion.suggestedName);
    TidyRules::NoteFacts facts;
    facts.clashes = RenamePlanner::clashingNames(planned, s.edits, s.included);
    facts.openedHere = s.scan && s.scan->projectURL &&
                       std::ranges::any_of(s.openedHere, [&](const std::string& path) {
                           return isScannedProject(model_, std::filesystem::path(path)).value_or(false);
                       });
    facts.productName = Edition::currentProductName();
    if (s.pendingLike) facts.likeThisQuestion = SessionRules::likeThisQuestion(*s.pendingLike);
    notes_->refresh(facts);
    startCard_->parentWidget()->setVisible(!readable);
    startCard_->setVisible(!readable);
    useWatcher(!readable);
    rebuildRows();
    inspector_->refresh();
    place();
}

void SessionPage::place() {
    const auto placed = inspectorPlace();
    listColumn_->layout()->setContentsMargins(placed.sidePadding, 4 + 12, placed.sidePadding, 20);
    const QSize area = body_->size();
    const bool beside = placed.kind == SessionRules::InspectorPlace::Kind::beside;
    const int listWidth = beside ? area.width() - placed.width : area.width();
    listColumn_->setGeometry(0, 0, std::min(listWidth, SessionRules::mainColumnMaximum), area.height());
    inspector_->setVisible(placed.kind != SessionRules::InspectorPlace::Kind::hidden);
    inspector_->setGeometry(area.width() - placed.width, 0, placed.width, area.height());
    // The overlay's shadow lies over the list: black at half strength over
    // 24 points, 8 points towards the leading edge.
    shadow_->setVisible(placed.shadow);
    shadow_->setGeometry(area.width() - placed.width - 32, 0, 32, area.height());
    shadow_->raise();
    inspector_->raise();
    update();
}

void SessionPage::resizeEvent(QResizeEvent*) { place(); }

void SessionPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

}  // namespace tavrel::app
