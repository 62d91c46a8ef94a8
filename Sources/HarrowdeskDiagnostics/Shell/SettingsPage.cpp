#include "Sources/HarrowdeskDiagnostics/Shell/SettingsPage.h"

#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"
#include "Sources/HarrowdeskDiagnostics/Products/ProductsView.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"
#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateViews.h"
#include "Sources/HarrowdeskDiagnostics/Views/ClearLayout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrel::app {

namespace SettingsPanes {

namespace {
constexpr SettingsPane all[] = {SettingsPane::general,  SettingsPane::accounts,    SettingsPane::daws,
                                SettingsPane::products, SettingsPane::diagnostics, SettingsPane::about};
}

std::string_view rawValue(SettingsPane pane) {
    switch (pane) {
    case SettingsPane::general: return "general";
    case SettingsPane::accounts: return "accounts";
    case SettingsPane::daws: return "daws";
    case SettingsPane::products: return "products";
    case SettingsPane::diagnostics: return "diagnostics";
    case SettingsPane::about: return "about";
    }
    return "general";
}

std::optional<SettingsPane> fromRawValue(std::string_view text) {
    for (auto pane : all)
        if (rawValue(pane) == text) return pane;
    return std::nullopt;
}

std::string title(SettingsPane pane, Edition edition) {
    switch (pane) {
    case SettingsPane::general: return "general";
    case SettingsPane::accounts: return edition == Edition::Case::proTools ? "account" : "account & cloud";
    case SettingsPane::daws: return "daws & permissions";
    case SettingsPane::products: return "products";
    case SettingsPane::diagnostics: return "diagnostics";
    case SettingsPane::about: return "about";
    }
    return {};
}

std::vector<SettingsPane> listed(Edition edition) {
    std::vector<SettingsPane> panes;
    for (auto pane : all)
        if (pane != SettingsPane::products || edition.shows(AppScreen::products)) panes.push_back(pane);
    return panes;
}

SettingsPane stored() {
    const auto value = settingValue("settingsPane");
    if (!value || !value->is_string()) return SettingsPane::general;
    return fromRawValue(value->get<std::string>()).value_or(SettingsPane::general);
}

void store(SettingsPane pane) { (void)setSettingValue("settingsPane", std::string(rawValue(pane))); }

std::string privacyText(Edition edition) {
    if (edition == Edition::Case::proTools)
        return "Your stems and sessions stay on this Mac. Nothing in Pro Tools changes until you press prep or export.";
    return "Everything happens on this Mac unless you turn it on: ORVI, backup, sharing. Nothing in Logic changes "
           "until you confirm it.";
}

}  // namespace SettingsPanes

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// A rounded card under a small heading.
class SectionCard final : public QWidget {
public:
    explicit SectionCard(QWidget* body) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(12);
        layout->addWidget(body);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::fill(p, Paint::rounded(QRectF(rect()), 12), Theme::card);
        Paint::strokeInside(p, QRectF(rect()), 12, 1, Theme::line);
    }
};

QWidget* section(const std::string& heading, QWidget* body, const char* name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new KitLabel(q(heading), Theme::small, Theme::grey));
    column->addWidget(new SectionCard(body));
    return w;
}

// The product's mark above its name.
QWidget* lockup() {
    auto* w = new QWidget;
    w->setObjectName("lockup");
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (Edition::current() == Edition::Case::proTools) column->addWidget(new SlitMark(30), 0, Qt::AlignLeft);
    else column->addWidget(new LogoMark(30, Theme::ink.color()), 0, Qt::AlignLeft);
    column->addWidget(new KitLabel(q(Edition::currentProductName()), Theme::label, Theme::ink));
    return w;
}

}  // namespace

SettingsPage::SettingsPage(UpdateModel& update, HubModel& hub, QWidget* parent)
    : QWidget(parent), update_(update), hub_(hub), pane_(SettingsPanes::stored()) {
    setObjectName("settingsPage");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* holder = new QWidget;
    layout_ = new QVBoxLayout(holder);
    layout_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(holder, 1);
    rebuild();
}

void SettingsPage::choose(SettingsPane pane) {
    pane_ = pane;
    SettingsPanes::store(pane);
    // The row that was pressed goes with the page it is on; rebuild after the click.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SettingsPage::rebuild() {
    clearLayout(layout_);
    auto* both = new QWidget;
    auto* row = new QHBoxLayout(both);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(paneColumn());
    row->addWidget(new Rule(false, true));
    auto* scroll = new QScrollArea;
    scroll->setObjectName("paneScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content());
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    row->addWidget(scroll, 1);
    layout_->addWidget(both);
}

QWidget* SettingsPage::paneColumn() {
    auto* column = new QWidget;
    column->setObjectName("paneColumn");
    column->setFixedWidth(200);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->setSpacing(2);
    for (auto pane : SettingsPanes::listed(Edition::current())) {
        auto* button = new StyledButton(q(SettingsPanes::title(pane, Edition::current())),
                                        TextButtonStyle{pane == pane_, false});
        button->setObjectName(q("pane-" + std::string(SettingsPanes::rawValue(pane))));
        connect(button, &QAbstractButton::clicked, this, [this, pane] { choose(pane); });
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    layout->addStretch(1);
    return column;
}

QWidget* SettingsPage::content() {
    auto* w = new QWidget;
    w->setObjectName("paneContent");
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(32, 22, 32, 40);
    column->setSpacing(40);
    auto* title = new KitLabel(q(SettingsPanes::title(pane_, Edition::current())), Theme::headline, Theme::ink);
    title->setObjectName("paneTitle");
    column->addWidget(title);
    switch (pane_) {
    case SettingsPane::products:
        // The products page itself, without a card around it.
        column->addWidget(new ProductsView(hub_, update_), 1);
        break;
    case SettingsPane::about: {
        auto* about = new QWidget;
        auto* items = new QVBoxLayout(about);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(12);
        items->addWidget(lockup());
        items->addWidget(new UpdateSettingsLine(update_));
        if (Edition::current() != Edition::Case::proTools) {
            auto* credit = new KitLabel(SettingsPanes::rhymesCredit, Theme::small, Theme::quiet);
            credit->setObjectName("rhymesCredit");
            credit->setMaxLines(0);
            items->addWidget(credit);
        }
        column->addWidget(section("about", about, "aboutSection"));
        auto* privacy = new KitLabel(q(SettingsPanes::privacyText(Edition::current())), Theme::body, Theme::quiet);
        privacy->setObjectName("privacyText");
        privacy->setMaxLines(0);
        column->addWidget(section("privacy", privacy, "privacySection"));
        break;
    }
    default:
        column->addWidget(new KitLabel("This pane is not built yet.", Theme::body, Theme::grey));
        break;
    }
    column->addStretch(1);
    w->setMaximumWidth(32 + 800 + 32);
    return w;
}

void SettingsPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

}  // namespace tavrel::app
