#include "Sources/HarrowdeskDiagnostics/Monitor/StemPreviewViews.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/QueuedRefresh.h"

#include "Sources/HarrowdeskDiagnostics/Listen/PlayerParts.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/StemPreviewModel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/StatusMarks.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"
#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrel::app {

namespace {

QString folderLastComponent(const std::optional<StemFolderContents>& contents) {
    if (!contents) return {};
    auto folder = contents->folder;
    if (!folder.has_filename()) folder = folder.parent_path();
    return QString::fromStdString(folder.filename().string());
}

QString seedOf(const std::optional<StemFolderContents>& contents) {
    return contents ? folderLastComponent(contents) : QStringLiteral("listen");
}

// The white capsule on the band that empties both sets.
class ClearButton final : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
        setText("clear solo & mute");
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        return {static_cast<int>(std::ceil(Paint::textSize(text(), style).width() + 24)), 28};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Paint::capsule(QRectF(rect())), QColor(255, 255, 255, 36));
        painter.setFont(style.font());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static constexpr TextStyle style{12, QFont::DemiBold};
};

// The folder's name in the footer, cut in the middle.
class FolderName final : public QWidget {
public:
    explicit FolderName(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    void setName(QString name) {
        name_ = std::move(name);
        updateGeometry();
        update();
    }
    const QString& name() const { return name_; }
    QSize sizeHint() const override {
        const QSizeF size = Paint::textSize(name_.isEmpty() ? " " : name_, style);
        return {std::min(360, static_cast<int>(std::ceil(size.width()))), static_cast<int>(std::ceil(size.height()))};
    }
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(style.font());
        painter.setPen(Theme::ink.color());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(name_, Qt::ElideMiddle, width()));
    }

private:
    static constexpr TextStyle style{11, QFont::Normal, true};
    QString name_;
};

// Rows as a plain stack when they fit, scrolling only when they do not.
class RowsScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const QWidget* rows = widget();
        return {400, rows ? rows->sizeHint().height() : 0};
    }
    QSize minimumSizeHint() const override { return {100, 58}; }
};

class SymbolView final : public QWidget {
public:
    SymbolView(std::string symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) { setFixedSize(13, 13); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, symbol_, QRectF(rect()), Theme::grey.color());
    }

private:
    std::string symbol_;
};

StemPreviewPanel::FolderChooser& folderChooser() {
    static StemPreviewPanel::FolderChooser chooser = [](const StemPreviewPanel::FolderRequest& request)
        -> std::optional<std::filesystem::path> {
        QFileDialog dialog(nullptr, request.message);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
        if (request.startingFolder) dialog.setDirectory(QString::fromStdString(request.startingFolder->string()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return std::filesystem::path(dialog.selectedFiles().front().toStdString());
    };
    return chooser;
}

}  // namespace

// The body.

QString StemPreviewBody::formatFacts(const std::optional<StemFolderContents>& contents) {
    if (!contents || contents->stems.empty()) return {};
    const auto n = contents->stems.size();
    const auto& first = contents->stems.front();
    const QString count = QString::number(n) + " stem" + (n == 1 ? "" : "s");
    QString extension;
    const auto pieces = QString::fromStdString(first.fileName).split('.', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) extension = pieces.back().toLower();
    QString sample;
    if (first.isFloat)
        sample = "32-bit float";
    else if (first.bitDepth)
        sample = QString::number(*first.bitDepth) + "-bit";
    QStringList format;
    if (!extension.isEmpty()) format << extension;
    if (!sample.isEmpty()) format << sample;
    const double rate = first.sampleRate;
    const QString kHz = std::fmod(rate, 1000) != 0 ? QString::asprintf("%.1f kHz", rate / 1000)
                                                   : QString::number(static_cast<long long>(rate / 1000)) + " kHz";
    return QStringList{count, format.join(' '), kHz}.join(QStringLiteral("  \u00B7  "));
}

std::optional<QString> StemPreviewBody::blankNote(const StemFolderContents& contents) {
    const auto n = contents.blankStems.size();
    if (n == 0) return std::nullopt;
    QStringList names;
    for (const auto& file : contents.blankStems) names << QString::fromStdString(PreviewStem::trackName(file));
    return QString::number(n) + " blank stem" + (n == 1 ? "" : "s") + " left out: " + names.join(", ") + ".";
}

std::optional<QString> StemPreviewBody::folderMixNote(const StemFolderContents& contents) {
    const auto n = contents.folderMixes.size();
    if (n == 0) return std::nullopt;
    return QString::number(n) + " folder mix" + (n == 1 ? "" : "es") + " kept apart in \u201C" +
           QString::fromUtf8(StemPreview::folderMixesName.data(),
                             static_cast<qsizetype>(StemPreview::folderMixesName.size())) +
           "\u201D, not played.";
}

double StemPreviewBody::rowHeight(std::size_t stems) { return stems < 5 ? 64 : 58; }

bool StemPreviewBody::canPlay(const StemPreviewModel& preview) {
    return preview.contents() && !preview.contents()->stems.empty() && !preview.problem();
}

StemRow::Values StemPreviewBody::makeRow(const StemPreviewModel& preview, int lane, const PreviewStem::Stem& stem) {
    const auto& contents = preview.contents();
    const std::size_t n = contents ? contents->stems.size() : 0;
    const double d = contents ? contents->duration() : 0;
    StemRow::Values v;
    v.height = rowHeight(n);
    v.stem = stem;
    v.song = seedOf(contents);
    if (auto it = preview.peaks().find(stem.url.native()); it != preview.peaks().end()) v.peaks = it->second;
    v.span = d > 0 ? std::min(stem.seconds / d, 1.0) : 1;
    v.peakDb = preview.peakDb(stem);
    v.progress = preview.progress();
    v.audible = preview.isAudible(lane);
    v.soloed = preview.soloed().contains(lane);
    v.muted = preview.muted().contains(lane);
    v.last = static_cast<std::size_t>(lane) + 1 == n;
    v.lane = lane;
    return v;
}

StemPreviewBody::StemPreviewBody(StemPreviewModel& preview, bool showFacts, QWidget* parent)
    : QWidget(parent), preview_(preview), showFacts_(showFacts) {
    setFocusPolicy(Qt::StrongFocus);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    statusBox_ = new QWidget(this);
    auto* statusLayout = new QVBoxLayout(statusBox_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(0);
    stack->addWidget(statusBox_);

    // The transport bar.
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    play_ = new PlayCircle(bar);
    play_->setFixedSize(36, 36);
    back_ = new BarIconButton("backward.end.fill", "Back to the start", bar);
    back_->setFixedSize(30, 30);
    clock_ = new TransportClock(bar);
    facts_ = new KitLabel("", Theme::small, ThemeColour{0xFFFFFF, 0.7, 0xFFFFFF, 0.7}, bar);
    clear_ = new ClearButton(bar);
    row->addWidget(play_);
    row->addWidget(back_);
    row->addSpacing(4 - 12 + 12);
    row->addWidget(clock_);
    row->addSpacing(12);
    row->addStretch(1);
    row->addWidget(facts_);
    row->addWidget(clear_);
    connect(play_, &QAbstractButton::clicked, this, [this] {
        if (canPlay(preview_)) preview_.togglePlay();
    });
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (!canPlay(preview_)) return;
        if (preview_.isPlaying())
            preview_.play(0);
        else
            preview_.setPosition(0);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        preview_.setMuted({});
        preview_.setSoloed({});
        preview_.applyLevels();
    });

    // The card's content.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    empty_ = new KitLabel("No stems in this folder.", Theme::body, Theme::grey, content);
    empty_->setContentsMargins(16, 16, 16, 16);
    contentLayout->addWidget(empty_);
    section_ = new QWidget(content);
    auto* sectionLayout = new QVBoxLayout(section_);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(0);
    auto* rulerRow = new QWidget(section_);
    auto* rulerLayout = new QHBoxLayout(rulerRow);
    rulerLayout->setContentsMargins(static_cast<int>(listenHorizontalInset + nameColumnWidth), 4,
                                    static_cast<int>(listenHorizontalInset + peakColumnWidth), 0);
    ruler_ = new TimeRuler(rulerRow);
    rulerLayout->addWidget(ruler_);
    sectionLayout->addWidget(rulerRow);
    sectionLayout->addWidget(new Rule(false, false, section_));
    auto* scroll = new RowsScroll(section_);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    scroll->viewport()->setAutoFillBackground(false);
    rowsBox_ = new QWidget;
    rowsBox_->setAutoFillBackground(false);
    auto* rowsLayout = new QVBoxLayout(rowsBox_);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addStretch(1);
    scroll->setWidget(rowsBox_);
    rowsBox_->setAutoFillBackground(false);  // setWidget turns it on
    sectionLayout->addWidget(scroll);
    contentLayout->addWidget(section_);
    playhead_ = new ListenPlayhead(section_);
    section_->installEventFilter(this);

    card_ = new PlayerCardFrame(seedOf(preview.contents()), 64, bar, content, this);
    stack->addWidget(card_);

    blank_ = new KitLabel("", Theme::small, Theme::grey, this);
    blank_->setMaxLines(0);
    mixes_ = new KitLabel("", Theme::small, Theme::grey, this);
    mixes_->setMaxLines(0);
    stack->addSpacing(0);
    stack->addWidget(blank_);
    stack->addWidget(mixes_);

    observeQueued(preview, this, [this] { refresh(); });
    refresh();
}

QAbstractButton& StemPreviewBody::backButton() const { return *back_; }
QString StemPreviewBody::factsText() const { return facts_->isVisibleTo(this) ? facts_->text() : QString(); }
QString StemPreviewBody::emptyText() const { return empty_->isVisibleTo(this) ? empty_->text() : QString(); }

QString StemPreviewBody::notesText() const {
    QStringList lines;
    for (auto* label : {blank_, mixes_})
        if (label->isVisibleTo(this)) lines << label->text();
    return lines.join('\n');
}

void StemPreviewBody::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (canPlay(preview_)) preview_.togglePlay();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool StemPreviewBody::eventFilter(QObject* watched, QEvent* event) {
    if (watched == section_ && event->type() == QEvent::Resize) placePlayhead();
    return QWidget::eventFilter(watched, event);
}

void StemPreviewBody::placePlayhead() {
    const int left = static_cast<int>(listenHorizontalInset + nameColumnWidth);
    const int right = static_cast<int>(listenHorizontalInset + peakColumnWidth);
    playhead_->setGeometry(left, 4, std::max(0, section_->width() - left - right), std::max(0, section_->height() - 4));
    playhead_->raise();
}

void StemPreviewBody::rebuildRows() {
    const auto& contents = preview_.contents();
    std::vector<std::string> paths;
    if (contents)
        for (const auto& stem : contents->stems) paths.push_back(stem.url.native());
    if (paths == rowPaths_) return;
    for (auto* row : rows_) row->deleteLater();
    rows_.clear();
    rowPaths_ = paths;
    auto* layout = static_cast<QVBoxLayout*>(rowsBox_->layout());
    for (std::size_t lane = 0; lane < paths.size(); ++lane) {
        auto* row = new StemRow(rowsBox_);
        const int i = static_cast<int>(lane);
        row->solo = [this, i] { preview_.toggleSolo(i); };
        row->mute = [this, i] { preview_.toggleMute(i); };
        row->seek = [this](double fraction) { preview_.seekFraction(fraction); };
        layout->insertWidget(static_cast<int>(lane), row);
        rows_.push_back(row);
    }
}

void StemPreviewBody::refresh() {
    // Status lines above the card.
    const std::optional<QString> problem =
        preview_.problem() ? std::optional<QString>(QString::fromStdString(*preview_.problem())) : std::nullopt;
    const auto& contents = preview_.contents();
    const std::optional<QString> slow =
        preview_.slowDrive() && contents
            ? std::optional<QString>("This drive is too slow for " + QString::number(contents->stems.size()) + " stems")
            : std::nullopt;
    if (problem != shownProblem_ || slow != shownSlow_) {
        shownProblem_ = problem;
        shownSlow_ = slow;
        auto* layout = statusBox_->layout();
        while (auto* item = layout->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        problemLine_ = nullptr;
        auto addLine = [&](StatusMark::Kind kind, const QString& text) {
            auto* line = new StatusLine(kind, text);
            auto* holder = new QWidget;
            auto* holderLayout = new QVBoxLayout(holder);
            holderLayout->setContentsMargins(0, 0, 0, 10);
            holderLayout->addWidget(line);
            layout->addWidget(holder);
            return line;
        };
        if (problem) problemLine_ = addLine(StatusMark::Kind::stopped, *problem);
        if (slow) addLine(StatusMark::Kind::info, *slow);
    }

    const bool playable = canPlay(preview_);
    play_->setPlaying(preview_.isPlaying());
    play_->setEnabled(playable);
    play_->setToolTip(preview_.isPlaying() ? "Stop  (space)" : "Play every stem together  (space)");
    back_->setEnabled(playable);
    const double duration = contents ? contents->duration() : 0;
    clock_->setTimes(preview_.position(), duration);
    const QString facts = showFacts_ ? formatFacts(contents) : QString();
    facts_->setText(facts);
    facts_->setVisible(!facts.isEmpty());
    clear_->setVisible(!preview_.muted().empty() || !preview_.soloed().empty());
    card_->setSeed(seedOf(contents));

    const bool hasStems = contents && !contents->stems.empty();
    empty_->setVisible(contents && contents->stems.empty());
    section_->setVisible(hasStems);
    rebuildRows();
    if (contents) {
        for (std::size_t lane = 0; lane < rows_.size(); ++lane)
            rows_[lane]->setValues(makeRow(preview_, static_cast<int>(lane), contents->stems[lane]));
    }
    rowsBox_->adjustSize();
    scroll_->updateGeometry();
    ruler_->setDuration(duration);
    placePlayhead();
    playhead_->setProgress(preview_.progress());

    const auto blank = contents ? blankNote(*contents) : std::nullopt;
    const auto mixes = contents ? folderMixNote(*contents) : std::nullopt;
    blank_->setText(blank.value_or(QString()));
    blank_->setVisible(blank.has_value());
    blank_->setContentsMargins(0, 10, 0, 0);
    mixes_->setText(mixes.value_or(QString()));
    mixes_->setVisible(mixes.has_value());
    mixes_->setContentsMargins(0, 10, 0, 0);
}

// The panel.

void StemPreviewPanel::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

StemPreviewPanel::StemPreviewPanel(StemPreviewModel& preview, QWidget* parent) : QWidget(parent), preview_(preview) {
    body_ = new StemPreviewBody(preview, true);
    auto* footer = new QWidget;
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView("folder", footer));
    auto* name = new FolderName(footer);
    name_ = name;
    row->addWidget(name);
    change_ = new StyledButton(QStringLiteral("change\u2026"), TextButtonStyle{false, true}, footer);
    change_->setToolTip("Listen to another folder of stems.");
    row->addWidget(change_);
    row->addStretch(1);
    finder_ = new StyledButton("show in finder", OutlineButtonStyle{}, footer);
    done_ = new StyledButton("done", OutlineButtonStyle{}, footer);
    row->addWidget(finder_);
    row->addWidget(done_);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, done_, &QAbstractButton::click);
    connect(change_, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
    connect(finder_, &QAbstractButton::clicked, this, [this] { preview_.showInFinder(); });
    connect(done_, &QAbstractButton::clicked, this, [this] {
        emit dismissed();
        if (QWidget* top = window(); top && top != this) top->close();
    });

    auto* frame = new SheetFrame("preview the stems", "All stems start together. Space plays; click a waveform to jump.",
                                 body_, {footer}, this);
    // The footer's own flexible space does the spacing.
    if (auto* footerLayout = qobject_cast<QBoxLayout*>(frame->footerRow()->layout())) {
        for (int i = footerLayout->count() - 1; i >= 0; --i)
            if (footerLayout->itemAt(i)->spacerItem()) delete footerLayout->takeAt(i);
        footerLayout->setStretchFactor(footer, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    setFixedSize(860, 620);
    observeQueued(preview, this, [this] { refresh(); });
    refresh();
}

QString StemPreviewPanel::folderName() const { return static_cast<FolderName*>(name_)->name(); }

void StemPreviewPanel::refresh() {
    static_cast<FolderName*>(name_)->setName(folderLastComponent(preview_.contents()));
    finder_->setEnabled(preview_.contents().has_value());
}

void StemPreviewPanel::chooseFolder() {
    FolderRequest request{"Preview", "A folder of stems. Nothing is changed.", std::nullopt};
    if (const auto& contents = preview_.contents()) {
        auto folder = contents->folder;
        if (!folder.has_filename()) folder = folder.parent_path();
        request.startingFolder = folder.parent_path();
    }
    if (const auto chosen = folderChooser()(request)) preview_.load(*chosen);
}

// The sheet.

StemPreviewSheet::StemPreviewSheet(std::filesystem::path folder, QWidget* parent)
    : QWidget(parent), folder_(std::move(folder)), preview_(std::make_unique<StemPreviewModel>()) {
    panel_ = new StemPreviewPanel(*preview_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
}

StemPreviewSheet::~StemPreviewSheet() { preview_->stop(); }

void StemPreviewSheet::showEvent(QShowEvent*) {
    if (!preview_->contents()) preview_->load(folder_);
}

void StemPreviewSheet::hideEvent(QHideEvent*) { preview_->stop(); }

}  // namespace tavrel::app
