#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackView.h"

#include "Sources/HarrowdeskDiagnostics/Diagnostics/DiagnosticsViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackModel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"

#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tavrel::app {

namespace {

constexpr int padding = 22, rowSpacing = 14, editorMinHeight = 160, editorRadius = 8, actionSpacing = 16;
// Where typed text begins inside the field: 8 points of padding and the
// 5 the text keeps from a line's edge.
constexpr int textLeft = 13, textTop = 8;

FeedbackView::Pasteboard& pasteboardSeam() {
    static FeedbackView::Pasteboard seam;
    return seam;
}

FeedbackView::SavePanel& savePanelSeam() {
    static FeedbackView::SavePanel seam;
    return seam;
}

void putOnClipboard(const std::string& text) {
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

std::optional<std::filesystem::path> askWithDialog(const FeedbackView::SaveRequest& request, QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter("Plain text (*.txt)");
    dialog.setDefaultSuffix("txt");
    dialog.selectFile(QString::fromStdString(request.proposedName));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

// The words' field: a rounded well in the field colour with the editor over
// it, its own background hidden, and the placeholder where typing begins.
class Field final : public QWidget {
public:
    explicit Field(QWidget* parent) : QWidget(parent) {
        setMinimumHeight(editorMinHeight);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(textLeft, textTop, 8, 8);
        editor = new QPlainTextEdit(this);
        editor->setObjectName("editor");
        editor->setFrameShape(QFrame::NoFrame);
        // Lines wrap at the field's width; only a long text scrolls.
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->setFont(Theme::body.font());
        editor->document()->setDocumentMargin(0);
        editor->viewport()->setAutoFillBackground(false);
        editor->setAutoFillBackground(false);
        layout->addWidget(editor);
        placeholder = new KitLabel("What happened?", Theme::body, Theme::quiet, this);
        placeholder->setObjectName("placeholder");
        placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        restyle();
    }

    void restyle() {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Theme::ink.color());
        editor->setPalette(palette);
    }

    QPlainTextEdit* editor;
    KitLabel* placeholder;

protected:
    void resizeEvent(QResizeEvent*) override {
        placeholder->setGeometry(textLeft, textTop, width() - 2 * textLeft, placeholder->sizeHint().height());
        placeholder->raise();
    }
    void changeEvent(QEvent* event) override {
        // A change of appearance sets a new application palette.
        if (event->type() == QEvent::PaletteChange) restyle();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::fill(p, Paint::rounded(QRectF(rect()), editorRadius), Theme::well);
    }
};

}  // namespace

void FeedbackView::setPasteboard(Pasteboard pasteboard) { pasteboardSeam() = std::move(pasteboard); }
void FeedbackView::setSavePanel(SavePanel panel) { savePanelSeam() = std::move(panel); }

FeedbackView::FeedbackView(FeedbackModel& model, DiagnosticsViewModel& diagnostics, QWidget* parent)
    : QWidget(parent), model_(model), diagnostics_(diagnostics) {
    setObjectName("feedbackView");
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowSpacing);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* title = new KitLabel("send feedback", Theme::headline, Theme::ink, this);
    title->setObjectName("title");
    column->addWidget(title);

    auto* field = new Field(this);
    editor_ = field->editor;
    placeholder_ = field->placeholder;
    column->addWidget(field);
    connect(editor_, &QPlainTextEdit::textChanged, this,
            [this] { model_.setText(editor_->toPlainText().toStdString()); });

    includeSystem_ = new SwitchToggle("add versions and permissions",
                                      Binding<bool>([this] { return model_.includeSystem(); },
                                                    [this](bool on) { model_.setIncludeSystem(on); }),
                                      this);
    includeSystem_->setObjectName("includeSystem");
    column->addWidget(includeSystem_);
    includeReport_ = new SwitchToggle("add the diagnostics report (names hidden)",
                                      Binding<bool>([this] { return model_.includeReport(); },
                                                    [this](bool on) { model_.setIncludeReport(on); }),
                                      this);
    includeReport_->setObjectName("includeReport");
    column->addWidget(includeReport_);
    hint_ = new KitLabel("Run diagnostics in settings to add it.", Theme::small, Theme::grey, this);
    hint_->setObjectName("reportHint");
    column->addWidget(hint_);

    actions_ = new QWidget(this);
    actions_->setObjectName("actions");
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(actionSpacing);
    auto* copyButton = new StyledButton("copy", TextButtonStyle{.bright = true, .small = true}, actions_);
    copyButton->setObjectName("copy");
    connect(copyButton, &QAbstractButton::clicked, this, &FeedbackView::copy);
    auto* saveButton = new StyledButton("save\u2026", TextButtonStyle{.bright = false, .small = true}, actions_);
    saveButton->setObjectName("save");
    connect(saveButton, &QAbstractButton::clicked, this, &FeedbackView::save);
    saved_ = new KitLabel({}, Theme::small, Theme::grey, actions_);
    saved_->setObjectName("saved");
    row->addWidget(copyButton, 0, Qt::AlignVCenter);
    row->addWidget(saveButton, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(saved_, 0, Qt::AlignVCenter);
    column->addWidget(actions_);
    actions_->setFixedWidth(width - 2 * padding);
    field->setFixedWidth(width - 2 * padding);

    QPointer<FeedbackView> self(this);
    modelToken_ = model_.observe([self] {
        if (self) self->refresh();
    });
    diagnosticsToken_ = diagnostics_.observe([self] {
        if (self) self->refresh();
    });
    refresh();
}

FeedbackView::~FeedbackView() {
    model_.forget(modelToken_);
    diagnostics_.forget(diagnosticsToken_);
}

void FeedbackView::refresh() {
    const QString text = QString::fromStdString(model_.text());
    // Setting the same text again would move the cursor to the start.
    if (editor_->toPlainText() != text) editor_->setPlainText(text);
    placeholder_->setVisible(text.isEmpty());
    const bool hasReport = diagnostics_.reportMarkdown().has_value();
    includeReport_->setEnabled(hasReport);
    hint_->setVisible(!hasReport);
    actions_->setEnabled(model_.hasWords());
    const auto& note = model_.saved();
    saved_->setText(note ? QString::fromStdString(*note) : QString());
    saved_->setVisible(note.has_value());
    includeSystem_->update();
    includeReport_->update();
}

void FeedbackView::copy() {
    const auto& seam = pasteboardSeam();
    model_.copy(diagnostics_.reportMarkdown(), seam ? seam : Pasteboard(putOnClipboard));
}

void FeedbackView::save() {
    const SaveRequest request{std::string(FeedbackModel::proposedFileName)};
    const auto& seam = savePanelSeam();
    const auto chosen = seam ? seam(request) : askWithDialog(request, window());
    if (!chosen || chosen->empty()) return;
    model_.save(*chosen, diagnostics_.reportMarkdown());
}

void FeedbackView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

FeedbackWindow::FeedbackWindow(FeedbackModel& model, DiagnosticsViewModel& diagnostics, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("feedback");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new FeedbackView(model, diagnostics, this);
    layout->addWidget(view_);
}

void FeedbackWindow::bringForward() {
    show();
    raise();
    activateWindow();
}

}  // namespace tavrel::app
