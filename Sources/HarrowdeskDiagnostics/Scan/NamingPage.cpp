#include "Sources/HarrowdeskDiagnostics/Scan/NamingPage.h"

#include "QVXCore/Naming/NameFormat.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"
#include "Sources/HarrowdeskDiagnostics/Theme/IconButton.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/NumberStepper.h"
#include "Sources/HarrowdeskDiagnostics/Theme/PageToolbar.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/ClearLayout.h"
#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrel::app {

namespace {
QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// One style of the list: its name over its pattern, the current one raised.
class StyleRow final : public QWidget {
public:
    StyleRow(QString name, QString pattern, bool selected, std::function<void()> action, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), pattern_(std::move(pattern)), selected_(selected),
          action_(std::move(action)) {
        setFixedHeight(46);
        setAttribute(Qt::WA_Hover);
        setObjectName("styleRow");
    }
    const QString& name() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double x = selected_ ? 0.1 : underMouse() ? 0.05 : 0;
        if (x > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(edgeTint(x).color());
            p.drawRoundedRect(QRectF(rect()), 7, 7);
        }
        p.setFont(Theme::body.withWeight(selected_ ? QFont::Medium : QFont::Normal).font());
        p.setPen((selected_ || underMouse()) ? Theme::ink.color() : Theme::grey.color());
        p.drawText(QRect(10, 7, width() - 20, 17), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(name_, Qt::ElideRight, width() - 20));
        p.setFont(Theme::mono.font());
        p.setPen(Theme::faint.color());
        p.drawText(QRect(10, 25, width() - 20, 15), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(pattern_, Qt::ElideRight, width() - 20));
    }
    void mouseReleaseEvent(QMouseEvent*) override { action_(); }

private:
    QString name_;
    QString pattern_;
    bool selected_;
    std::function<void()> action_;
};

}  // namespace

UnderlinedField::UnderlinedField(QString placeholder, bool monospaced, std::function<void(const QString&)> edited,
                                 QWidget* parent)
    : QLineEdit(parent) {
    setPlaceholderText(placeholder);
    setFrame(false);
    setFont((monospaced ? Theme::mono : Theme::body).font());
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    connect(this, &QLineEdit::textEdited, this, [edited = std::move(edited)](const QString& text) { edited(text); });
}

void UnderlinedField::show(const QString& text) {
    if (!hasFocus() && this->text() != text) setText(text);
}

void UnderlinedField::paintEvent(QPaintEvent* event) {
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Theme::ink.color());
    colours.setColor(QPalette::PlaceholderText, Theme::faint.color());
    setPalette(colours);
    QLineEdit::paintEvent(event);
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), (hasFocus() ? Theme::lineStrong : Theme::line).color());
}

NamingPage::NamingPage(ScanViewModel& model, QWidget* pageSwitch, QWidget* parent)
    : QWidget(parent), model_(model), saver_(model), styles_(new QVBoxLayout), preview_(new QVBoxLayout),
      learned_(new QVBoxLayout) {
    model_.restoreProfile();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tools = new QWidget;
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    auto tool = [&](const char* symbol, const char* help, std::function<void()> act) {
        auto* button = new IconButton(symbol, help, false, tools);
        connect(button, &QAbstractButton::clicked, this, act);
        toolRow->addWidget(button);
    };
    tool("chevron.left", "Back to settings", [this] { model_.setScreen(AppScreen::settings); });
    tool("plus", "New style, starting from this one", [this] { model_.duplicateProfile(); });
    tool("square.and.arrow.down", "Import a style someone sent you…", [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Import a naming convention someone sent you.");
        if (!file.isEmpty()) model_.importProfile(file.toStdString());
    });
    tool("square.and.arrow.up", "Export this style to send to someone…", [this] {
        const QString file = QFileDialog::getSaveFileName(this, "Share this naming convention with a collaborator.",
                                                          QString::fromStdString(model_.exportFileName()));
        if (!file.isEmpty()) model_.exportProfile(file.toStdString());
    });
    column->addWidget(new PageToolbar(nullptr, tools, pageSwitch, this));
    column->addWidget(new Rule(false, false, this));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    column->addLayout(body, 1);

    // The style list.
    auto* list = new QWidget;
    list->setFixedWidth(220);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto* titleBox = new QHBoxLayout;
    titleBox->setContentsMargins(20, 12, 20, 16);
    titleBox->addWidget(KitLabel::title("naming", list));
    listColumn->addLayout(titleBox);
    auto* stylesBox = new QWidget;
    stylesBox->setLayout(styles_);
    styles_->setContentsMargins(10, 0, 10, 0);
    styles_->setSpacing(2);
    auto* stylesScroll = new QScrollArea;
    stylesScroll->setWidget(stylesBox);
    stylesScroll->setWidgetResizable(true);
    stylesScroll->setFrameShape(QFrame::NoFrame);
    listColumn->addWidget(stylesScroll, 1);
    listColumn->addWidget(new Rule(false, false, list));
    delete_ = new StyledButton("delete this style", TextButtonStyle{false, true}, list);
    delete_->setToolTip("Built-in styles can't be deleted.");
    connect(delete_, &QAbstractButton::clicked, this, [this] { model_.deleteProfile(); });
    auto* deleteBox = new QHBoxLayout;
    deleteBox->setContentsMargins(20, 20, 20, 20);
    deleteBox->addWidget(delete_);
    deleteBox->addStretch(1);
    listColumn->addLayout(deleteBox);
    body->addWidget(list);
    body->addWidget(new Rule(false, true, this));

    auto* editorScroll = new QScrollArea;
    editorScroll->setWidget(buildEditor());
    editorScroll->setWidgetResizable(true);
    editorScroll->setFrameShape(QFrame::NoFrame);
    body->addWidget(editorScroll, 1);
    body->addWidget(new Rule(false, true, this));

    auto* previewBox = new QWidget;
    previewBox->setFixedWidth(280);
    auto* previewColumn = new QVBoxLayout(previewBox);
    previewColumn->setContentsMargins(22, 22, 22, 22);
    previewColumn->setSpacing(0);
    previewColumn->addWidget(new Tag("preview", Theme::grey, previewBox));
    previewColumn->addSpacing(10);
    previewColumn->addLayout(preview_);
    previewColumn->addStretch(1);
    body->addWidget(previewBox);

    connect(&model_, &ScanViewModel::changed, this, &NamingPage::refresh);
    refresh();
}

NamingPage::~NamingPage() {
    // The saver's last write must not redraw a page that is going.
    disconnect(&model_, nullptr, this, nullptr);
}

void NamingPage::edit(const std::function<void(NamingProfile&)>& change) {
    NamingProfile edited = model_->profile;
    change(edited);
    model_.setProfile(edited);
}

QWidget* NamingPage::buildEditor() {
    auto* editor = new QWidget;
    editor->setMaximumWidth(760);
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(28, 12, 28, 28);
    column->setSpacing(0);

    column->addWidget(new Tag("style name", Theme::grey, editor));
    column->addSpacing(6);
    name_ = new UnderlinedField("name this style", false, [this](const QString& text) {
        edit([&](NamingProfile& p) { p.name = text.toStdString(); });
    });
    name_->setFont(Theme::label.font());
    column->addWidget(name_);
    column->addSpacing(12);

    auto* patternBox = new QWidget;
    auto* patternColumn = new QVBoxLayout(patternBox);
    patternColumn->setContentsMargins(0, 0, 0, 0);
    pattern_ = new UnderlinedField("{name}", true, [this](const QString& text) {
        edit([&](NamingProfile& p) { p.format = text.toStdString(); });
    });
    patternColumn->addWidget(pattern_);
    tokenWarning_ = new KitLabel("", Theme::small, Theme::ink, patternBox);
    patternColumn->addWidget(tokenWarning_);
    auto* tokens = new QWidget;
    auto* tokenColumn = new QVBoxLayout(tokens);
    tokenColumn->setContentsMargins(0, 0, 0, 0);
    tokenColumn->setSpacing(6);
    for (const auto& token : NameFormat::placeholders()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* key = new KitLabel(q(token.placeholder), Theme::mono, Theme::ink, tokens);
        key->setFixedWidth(78);
        line->addWidget(key);
        line->addWidget(new KitLabel(q(token.description), Theme::small, Theme::grey, tokens), 1);
        tokenColumn->addLayout(line);
    }
    tokens->hide();
    auto* showTokens = new StyledButton("tokens you can use", TextButtonStyle{false, true}, patternBox);
    connect(showTokens, &QAbstractButton::clicked, this, [tokens, showTokens] {
        tokens->setVisible(!tokens->isVisible());
        showTokens->setText(tokens->isVisible() ? "hide tokens" : "tokens you can use");
    });
    patternColumn->addWidget(showTokens, 0, Qt::AlignLeft);
    patternColumn->addWidget(tokens);
    column->addWidget(new SheetSection("pattern", std::nullopt, std::nullopt, std::nullopt, false, patternBox));

    auto* writing = new QWidget;
    auto* writingColumn = new QVBoxLayout(writing);
    writingColumn->setContentsMargins(0, 0, 0, 0);
    writingColumn->setSpacing(10);
    auto choice = [&]<class T>(const char* title, T NamingProfile::*field) {
        std::vector<std::pair<T, QString>> options;
        for (T value : T::allCases()) options.emplace_back(value, QString::fromStdString(NamingStyle::label(value)));
        auto* control = new TextChoice(
            Choices::over(options, Binding<T>([this, field] { return model_->profile.*field; },
                                              [this, field](T value) { edit([&](NamingProfile& p) { p.*field = value; }); })),
            writing);
        refreshers_.push_back([control] { control->refresh(); });
        writingColumn->addWidget(new SettingRow(title, std::nullopt, control, writing));
    };
    choice("capitals", &NamingProfile::casing);
    choice("separator", &NamingProfile::separator);
    choice("duplicates", &NamingProfile::numbering);
    duplicates_ = new KitLabel("", Theme::small, Theme::ink, writing);
    auto* duplicatesLine = new QHBoxLayout;
    duplicatesLine->setContentsMargins(118, 0, 0, 0);
    duplicatesLine->addWidget(duplicates_);
    writingColumn->addLayout(duplicatesLine);
    auto* longest = new NumberStepper(
        Binding<std::int64_t>([this] { return model_->profile.maxLength; },
                              [this](std::int64_t value) { edit([&](NamingProfile& p) { p.maxLength = value; }); }),
        NamingStyle::shortestName, NamingStyle::longestName, "characters", writing);
    writingColumn->addWidget(new SettingRow("longest", std::nullopt, longest, writing));
    writingColumn->addWidget(new SwitchToggle(
        "leave names that look like ones you chose",
        Binding<bool>([this] { return model_->profile.preserveMeaningfulNames; },
                      [this](bool on) { edit([&](NamingProfile& p) { p.preserveMeaningfulNames = on; }); }),
        writing));
    column->addWidget(new SheetSection("writing", std::nullopt, std::nullopt, std::nullopt, false, writing));

    auto* roles = new QWidget;
    auto* roleColumn = new QVBoxLayout(roles);
    roleColumn->setContentsMargins(0, 0, 0, 0);
    roleColumn->setSpacing(4);
    roleColumn->addWidget(new KitLabel("Blank uses the default.", Theme::small, Theme::grey, roles));
    for (TrackRole role : TrackRole::allCases()) {
        if (role == TrackRole::unknown) continue;
        auto* line = new QHBoxLayout;
        line->setSpacing(14);
        std::string word(role.rawValue());
        std::ranges::replace(word, '_', ' ');
        auto* label = new KitLabel(QString::fromStdString(word), Theme::small, Theme::grey, roles);
        label->setFixedWidth(104);
        line->addWidget(label);
        auto* field = new UnderlinedField(q(role.title()), false, [this, role](const QString& text) {
            model_.setProfile(NamingStyle::withRoleName(model_->profile, role, text.toStdString()));
        });
        roleFields_.emplace_back(role, field);
        line->addWidget(field, 1);
        roleColumn->addLayout(line);
    }
    column->addWidget(new SheetSection("what you call each kind of track", std::nullopt, std::nullopt, std::nullopt,
                                       false, roles));

    auto* learnedBox = new QWidget;
    learnedBox->setLayout(learned_);
    learned_->setContentsMargins(0, 0, 0, 0);
    learnedSection_ = new SheetSection("learned from your corrections", std::nullopt, std::nullopt, std::nullopt,
                                       true, learnedBox);
    column->addWidget(learnedSection_);
    column->addStretch(1);
    return editor;
}

void NamingPage::refresh() {
    const auto& s = model_.state();
    const NamingProfile& style = s.profile;
    clearLayout(styles_);
    const bool listed = std::ranges::any_of(s.profiles, [&](const NamingProfile& p) { return p.id == style.id; });
    for (const auto& p : s.profiles) {
        const bool selected = listed ? p.id == style.id : QString::fromStdString(p.name).toLower() ==
                                                              QString::fromStdString(style.name).toLower();
        styles_->addWidget(new StyleRow(QString::fromStdString(p.name), QString::fromStdString(p.format), selected,
                                        [this, p] { model_.setProfile(p); }, nullptr));
    }
    styles_->addStretch(1);
    delete_->setEnabled(NamingStyle::canDelete(style, model_.profileStore().savedProfiles()));

    name_->show(QString::fromStdString(style.name));
    pattern_->show(QString::fromStdString(style.format));
    const auto warning = NamingStyle::unknownTokenLine(style.format);
    tokenWarning_->setText(QString::fromStdString(warning.value_or("")));
    tokenWarning_->setVisible(warning.has_value());
    const auto duplicates = NamingStyle::duplicatesWarning(style.numbering);
    duplicates_->setText(QString::fromStdString(duplicates.value_or("")));
    duplicates_->setVisible(duplicates.has_value());
    for (auto& [role, field] : roleFields_) {
        auto it = style.roleNames.find(std::string(role.rawValue()));
        field->show(it == style.roleNames.end() ? QString() : QString::fromStdString(it->second));
    }
    for (auto& refresher : refreshers_) refresher();

    clearLayout(learned_);
    for (const auto& [key, value] : style.dictionary) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(new KitLabel(QString::fromStdString(key), Theme::mono, Theme::grey));
        line->addWidget(new KitLabel("→", Theme::small, Theme::grey));
        line->addWidget(new KitLabel(QString::fromStdString(value), Theme::body, Theme::ink));
        line->addStretch(1);
        auto* forget = new StyledButton("forget", TextButtonStyle{false, true});
        connect(forget, &QAbstractButton::clicked, this,
                [this, key] { model_.setProfile(NamingStyle::forgetting(model_->profile, key)); });
        line->addWidget(forget);
        auto* row = new QWidget;
        row->setLayout(line);
        line->setContentsMargins(0, 0, 0, 0);
        learned_->addWidget(row);
    }
    learnedSection_->setVisible(!style.dictionary.empty());

    clearLayout(preview_);
    for (const auto& [from, to] : NamingStyle::preview(style)) {
        auto* entry = new QWidget;
        auto* entryColumn = new QVBoxLayout(entry);
        entryColumn->setContentsMargins(0, 12, 0, 12);
        entryColumn->setSpacing(4);
        entryColumn->addWidget(new KitLabel(QString::fromStdString(from), Theme::mono, Theme::grey, entry));
        entryColumn->addWidget(new KitLabel(QString::fromStdString(to), Theme::label, Theme::ink, entry));
        preview_->addWidget(entry);
        preview_->addWidget(new Rule(false, false));
    }
}

QStringList NamingPage::styleNames() const {
    QStringList names;
    for (int i = 0; i < styles_->count(); ++i)
        if (auto* row = dynamic_cast<StyleRow*>(styles_->itemAt(i)->widget())) names << row->name();
    return names;
}

QStringList NamingPage::previewLines() const {
    QStringList lines;
    for (int i = 0; i < preview_->count(); ++i)
        if (auto* entry = preview_->itemAt(i)->widget())
            for (auto* label : entry->findChildren<KitLabel*>()) lines << label->text();
    return lines;
}

void NamingPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

}  // namespace tavrel::app
