#include "Sources/HarrowdeskDiagnostics/Products/ProductsView.h"

#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"
#include "Sources/HarrowdeskDiagnostics/Products/ProductsText.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/StatusMarks.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"
#include "Sources/HarrowdeskDiagnostics/Views/ClearLayout.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tavrel::app {

namespace {

using Update::CatalogProduct;
namespace Text = ProductsText;

constexpr TextStyle nameFont{14, QFont::Medium};
constexpr TextStyle cardNameFont{20, QFont::DemiBold, false, false, -0.3};

QString q(const std::string& text) { return QString::fromStdString(text); }

KitLabel* label(const std::string& text, TextStyle style, ThemeColour colour, const char* name = nullptr) {
    auto* l = new KitLabel(q(text), style, colour);
    if (name) l->setObjectName(name);
    return l;
}

// One line cut with an ellipsis where it does not fit (end or middle).
class ElidedLabel final : public QWidget {
public:
    ElidedLabel(QString text, TextStyle style, ThemeColour colour, Qt::TextElideMode mode)
        : text_(std::move(text)), style_(style), colour_(colour), mode_(mode) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(0);
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(style_.font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), themeLineHeight(style_.font())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(style_.font());
        p.setPen(colour_.color());
        const QString shown = QFontMetricsF(style_.font()).elidedText(text_, mode_, width());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString text_;
    TextStyle style_;
    ThemeColour colour_;
    Qt::TextElideMode mode_;
};

QHBoxLayout* row(QWidget* owner, int spacing, Qt::Alignment align = Qt::AlignVCenter) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(align);
    return layout;
}

QWidget* hbox(int spacing, std::initializer_list<QWidget*> parts) {
    auto* w = new QWidget;
    auto* layout = row(w, spacing);
    for (auto* part : parts) layout->addWidget(part, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return w;
}

QWidget* indented(QWidget* inner, int indent) {
    auto* w = new QWidget;
    auto* layout = row(w, 0);
    layout->addSpacing(indent);
    layout->addWidget(inner, 1);
    return w;
}

// At most its maximum width, aligned to the leading edge.
QWidget* leading(QWidget* inner) {
    auto* w = new QWidget;
    auto* layout = row(w, 0);
    layout->addWidget(inner, 1);
    layout->addStretch(0);
    return w;
}

void openIfWeb(const OpenAddress& open, const std::string& url) {
    if (open && Text::isWebAddress(url)) open(url);
}

// The product's controls: update or download, buy, the page link.
QWidget* actionsRow(const CatalogProduct& product, UpdateModel& update, HubModel& hub, const OpenAddress& open) {
    const auto actions = Text::actions(product, Text::UpdateFacts::of(update), hub.installed);
    auto* w = new QWidget;
    auto* layout = row(w, 12);
    if (actions.main != Text::Actions::Main::none) {
        auto* button = new StyledButton(actions.main == Text::Actions::Main::download ? "download" : "update",
                                        OutlineButtonStyle{true, false});
        button->setObjectName(q((actions.main == Text::Actions::Main::download ? "download-" : "update-") +
                                product.slug));
        if (!actions.mainHelp.empty()) button->setToolTip(q(actions.mainHelp));
        if (actions.mainRunsUpdate) {
            UpdateModel* model = &update;
            QObject::connect(button, &QAbstractButton::clicked, [model] { Text::runUpdateFlow(*model); });
        } else if (actions.mainURL) {
            QObject::connect(button, &QAbstractButton::clicked, [open, url = *actions.mainURL] { openIfWeb(open, url); });
        }
        layout->addWidget(button);
    }
    if (actions.buy) {
        auto* button = new StyledButton("buy", PrimaryButtonStyle{false});
        button->setObjectName(q("buy-" + product.slug));
        button->setToolTip(Text::buyHelp);
        QObject::connect(button, &QAbstractButton::clicked, [open, url = *actions.buy] { openIfWeb(open, url); });
        layout->addWidget(button);
    }
    if (actions.page) {
        auto* button = new StyledButton("", TextButtonStyle{false, true});
        button->setLeadingSymbol("arrow.up.right");
        button->setObjectName(q("page-" + product.slug));
        button->setToolTip(q(actions.pageHelp));
        QObject::connect(button, &QAbstractButton::clicked, [open, url = *actions.page] { openIfWeb(open, url); });
        layout->addWidget(button);
    }
    w->setVisible(layout->count() > 0);
    return w;
}

QWidget* productRow(const CatalogProduct& product, UpdateModel& update, HubModel& hub, const OpenAddress& open) {
    auto* w = new QWidget;
    w->setObjectName(q("productRow-" + product.slug));
    auto* layout = row(w, 16);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(new PictureWell(product), 0, Qt::AlignVCenter);

    auto* text = new QWidget;
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    std::vector<QWidget*> first;
    first.push_back(label(tavrel::Text::lowercased(product.name), nameFont, Theme::ink, "name"));
    first.push_back(label(std::string(Update::rawText(product.kind)), Theme::small, Theme::quiet, "kind"));
    if (product.price) first.push_back(label(*product.price, Theme::small, Theme::ink, "price"));
    auto* firstLine = new QWidget;
    auto* firstLayout = row(firstLine, 8, Qt::AlignBaseline);
    for (auto* part : first) firstLayout->addWidget(part, 0, Qt::AlignBottom);
    firstLayout->addStretch(1);
    column->addWidget(firstLine);
    if (product.tagline) {
        auto* tagline = new ElidedLabel(q(*product.tagline), Theme::small, Theme::grey, Qt::ElideRight);
        tagline->setObjectName("tagline");
        column->addWidget(tagline);
    }
    // The name line keeps its width; the tagline gives way to the status.
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    text->setMinimumWidth(firstLine->sizeHint().width());
    layout->addWidget(text, 1, Qt::AlignVCenter);
    auto* status = label(Text::statusLine(product, Text::UpdateFacts::of(update), hub.installed), Theme::small,
                         Theme::grey);
    status->setObjectName(q("status-" + product.slug));
    status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    status->setMinimumWidth(status->sizeHint().width());
    layout->addWidget(status, 0, Qt::AlignVCenter);
    layout->addWidget(actionsRow(product, update, hub, open), 0, Qt::AlignVCenter);
    return w;
}

}  // namespace

OpenAddress desktopOpenAddress() {
    return [](const std::string& url) { QDesktopServices::openUrl(QUrl(q(url))); };
}

std::optional<QImage> productPicture(const std::string& slug) {
    for (const auto& path : Text::pictureCandidates(slug, Places::resources(), TAVREL_SOURCE_ROOT)) {
        QImage image(q(path.string()));
        if (!image.isNull()) return image;
    }
    return std::nullopt;
}

// MARK: Panel and well

ProductPanel::ProductPanel(ThemeColour fill, double radius, bool edge, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius), edge_(edge) {
    setMaximumWidth(800);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ProductPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Paint::fill(p, Paint::rounded(QRectF(rect()), radius_), fill_);
    if (edge_) Paint::strokeInside(p, QRectF(rect()), radius_, 1, Theme::line);
}

PictureWell::PictureWell(const CatalogProduct& product, QWidget* parent) : QWidget(parent) {
    setFixedSize(74, 46);
    setObjectName("well");
    if (product.kind == CatalogProduct::Kind::app) {
        content_ = Content::brandMark;
        return;
    }
    if (auto picture = productPicture(product.slug)) {
        content_ = Content::picture;
        picture_ = *picture;
        return;
    }
    if (!product.image || !Text::isWebAddress(*product.image)) return;
    // A remote picture: fetched and decoded away from the main thread.
    auto* network = new QNetworkAccessManager(this);
    auto* reply = network->get(QNetworkRequest(QUrl(q(*product.image))));
    QPointer<PictureWell> self(this);
    QObject::connect(reply, &QNetworkReply::finished, this, [self, reply] {
        reply->deleteLater();
        if (!self || reply->error() != QNetworkReply::NoError) return;
        const QByteArray bytes = reply->read(8 << 20);
        QThreadPool::globalInstance()->start([self, bytes] {
            QImage image = QImage::fromData(bytes);
            if (image.isNull()) return;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, image] {
                if (!self) return;
                self->picture_ = image;
                self->content_ = Content::picture;
                self->update();
            });
        });
    });
}

void PictureWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    const auto shape = Paint::rounded(box, 6);
    p.setClipPath(shape);
    Paint::fill(p, shape, Theme::raised);
    if (content_ == Content::brandMark) {
        const double height = 22, width = height * Marks::logoAspect();
        const QRectF mark(box.center().x() - width / 2, box.center().y() - height / 2, width, height);
        p.fillPath(Marks::fitted(Marks::logoPath(), mark), Theme::ink.color());
    } else if (content_ == Content::picture && !picture_.isNull()) {
        const QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                           scaled.width(), scaled.height()),
                    picture_);
    }
    p.setClipping(false);
    Paint::strokeInside(p, box, 6, 1, Theme::line);
}

// MARK: Catalogue list

CatalogList::CatalogList(UpdateModel& update, HubModel& hub, OpenAddress open, QWidget* parent)
    : QWidget(parent), update_(update), hub_(hub), open_(std::move(open)) {
    setObjectName("catalogList");
    setMaximumWidth(800);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    rebuild();
}

void CatalogList::rebuild() {
    clearLayout(layout_);
    const bool any = update_.catalog && !update_.catalog->products.empty();
    if (!any) {
        hide();
        return;
    }
    if (isHidden() && parentWidget()) show();
    auto* panel = new ProductPanel(Theme::card, 12, true);
    panel->setObjectName("catalogPanel");
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    bool first = true;
    for (const auto& product : update_.catalog->products) {
        if (!first) rows->addWidget(indented(new Rule(), static_cast<int>(Text::hairlineIndent)));
        first = false;
        rows->addWidget(productRow(product, update_, hub_, open_));
    }
    layout_->addWidget(leading(panel));
}

// MARK: The page

ProductsView::ProductsView(HubModel& hub, UpdateModel& update, OpenAddress open, QWidget* parent)
    : QWidget(parent), hub_(hub), update_(update), open_(std::move(open)) {
    setObjectName("productsView");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto later = [this] {
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    };
    hubToken_.emplace(hub_.observers, later);
    updateToken_.emplace(update_.observers, later);
    rebuild();
}

void ProductsView::setLook(Look look) {
    if (look_ == look) return;
    look_ = look;
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void ProductsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

void ProductsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update_.loadCatalog();
}

void ProductsView::rebuild() {
    rebuildQueued_ = false;
    clearLayout(layout_);
    catalog_ = new CatalogList(update_, hub_, open_);
    layout_->addWidget(leading(catalog_));
    if (update_.catalog && !update_.catalog->products.empty()) layout_->addSpacing(30);
    layout_->addWidget(hubLine());
    layout_->addSpacing(26);
    layout_->addWidget(leading(card("Dovetone")));
    layout_->addSpacing(18);
    layout_->addWidget(leading(card("Snipwell")));
    if (hub_.lastSend) {
        layout_->addSpacing(20);
        layout_->addWidget(lastSendLine());
    }
    layout_->addStretch(1);
}

QWidget* ProductsView::hubLine() {
    auto* line = hbox(10, {new StatusDot(hub_.isRunning), label(Text::hubLine(hub_), Theme::small, Theme::ink, "hubText")});
    line->setObjectName("hubLine");
    line->setToolTip("Only your user can reach the hub. Nothing leaves this Mac.");
    return line;
}

QWidget* ProductsView::card(const std::string& product) {
    const bool dovetone = product == "Dovetone";
    const auto* entry = Text::installedEntry(hub_, product);
    const auto clients = Text::instances(hub_, product);

    auto* panel = new ProductPanel(Theme::card, 12, false);
    panel->setObjectName(dovetone ? "dovetoneCard" : "snipwellCard");
    auto* body = new QVBoxLayout(panel);
    body->setContentsMargins(18, 18, 18, 18);
    body->setSpacing(14);

    // The header: name, kind, what is installed, and where it is open.
    auto* header = new QWidget;
    auto* headerLayout = row(header, 10);
    headerLayout->addWidget(label(tavrel::Text::lowercased(product), cardNameFont, Theme::ink), 0, Qt::AlignBottom);
    headerLayout->addWidget(label(dovetone ? "granular" : "clipper", Theme::small, Theme::grey), 0, Qt::AlignBottom);
    if (entry) headerLayout->addWidget(label(Text::installedDetail(entry), Theme::small, Theme::grey), 0, Qt::AlignBottom);
    headerLayout->addStretch(1);
    auto* open = hbox(6, {new StatusDot(!clients.empty()),
                          label(Text::openStatus(entry, clients.size()), Theme::small, Theme::grey, "openStatus")});
    delete open->layout()->takeAt(open->layout()->count() - 1);  // no stretch after the words
    headerLayout->addWidget(open, 0, Qt::AlignVCenter);
    body->addWidget(header);

    const std::string slug = dovetone ? (look_ == Look::panel ? "dovetone" : "dovetone-tavrel") : "snipwell";
    if (auto picture = productPicture(slug)) {
        auto* shown = new QWidget;
        shown->setObjectName("picture");
        shown->setAccessibleName(dovetone ? (look_ == Look::panel ? "Dovetone's panel"
                                                                  : "Dovetone's library browser, showing Tavrel's sounds")
                                          : "Snipwell's panel");
        const QSize size = picture->size().scaled(QSize(760, 320), Qt::KeepAspectRatio);
        shown->setFixedSize(size);
        auto image = std::make_shared<QImage>(*picture);
        struct Painter : QObject {
            std::shared_ptr<QImage> image;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() != QEvent::Paint) return false;
                auto* w = static_cast<QWidget*>(o);
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.setClipPath(Paint::rounded(QRectF(w->rect()), 8));
                p.drawImage(QRectF(w->rect()), *image);
                return true;
            }
        };
        auto* painter = new Painter;
        painter->image = image;
        painter->setParent(shown);
        shown->installEventFilter(painter);
        body->addWidget(shown, 0, Qt::AlignHCenter);
    }

    if (dovetone) {
        auto choices = Choices::over<Look>({{Look::panel, "the panel"}, {Look::browser, "your sounds in its browser"}},
                                           Binding<Look>([this] { return look_; }, [this](Look l) { setLook(l); }));
        auto* choice = new TextChoice(std::move(choices));
        choice->setObjectName("lookChoice");
        body->addWidget(choice, 0, Qt::AlignLeft);
        for (const auto& client : clients) {
            auto* loaded = new ElidedLabel(q(Text::dovetoneLoaded(client)), Theme::small, Theme::grey, Qt::ElideMiddle);
            loaded->setObjectName("loaded");
            auto* line = new QWidget;
            auto* l = row(line, 8);
            l->addWidget(label(Text::dovetoneWhere(client), Theme::small, Theme::ink));
            l->addWidget(loaded, 1);
            line->setObjectName(q("dovetoneRow-" + client.id));
            body->addWidget(line);
        }
    } else {
        const auto now = platform::clock().now();
        for (const auto& client : clients) {
            auto* rowWidget = new QWidget;
            rowWidget->setObjectName(q("snipwellRow-" + client.id));
            auto* column = new QVBoxLayout(rowWidget);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(3);
            column->addWidget(hbox(8, {label(Text::snipwellWhere(client), Theme::small, Theme::ink),
                                       label(Text::clipSettingsLine(client.state), Theme::small, Theme::grey)}));
            if (auto offer = Text::offerLine(client))
                column->addWidget(indented(label(*offer, Theme::small, Theme::grey, "offer"), 9));
            auto meters = Text::freshMeters(client, now);
            column->addWidget(indented(label(meters.value_or(Text::idleMeters), Theme::small,
                                             meters ? Theme::ink : Theme::grey, "meters"),
                                       9));
            body->addWidget(rowWidget);
        }
        if (!hub_.usuals.byRole.empty()) {
            auto* usuals = new QWidget;
            usuals->setObjectName("usuals");
            auto* column = new QVBoxLayout(usuals);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            column->addWidget(label("your usuals", Theme::small, Theme::ink));
            for (const auto& line : Text::usualRows(hub_.usuals)) column->addWidget(label(line, Theme::small, Theme::grey));
            auto* note = label(Text::usualsNote, Theme::small, Theme::grey);
            note->setMaxLines(0);
            column->addWidget(note);
            body->addWidget(usuals);
        }
    }
    auto* hint = label(dovetone ? (clients.empty() ? "Open Dovetone on a track to send sounds."
                                                   : "In sounds, right-click a one-shot \u203A Send to Dovetone.")
                                : (clients.empty() ? "Put Snipwell on a track to see it here."
                                                   : "Only numbers, never audio."),
                       Theme::small, Theme::grey, "hint");
    hint->setMaxLines(0);
    body->addWidget(hint);
    return panel;
}

QWidget* ProductsView::lastSendLine() {
    auto* ok = new StyledButton("ok", TextButtonStyle{false, true});
    ok->setObjectName("lastSendOk");
    HubModel* hub = &hub_;
    QObject::connect(ok, &QAbstractButton::clicked, [hub] { hub->clearLastSend(); });
    auto* line = new StatusLine(hub_.lastSend->ok ? StatusMark::Kind::done : StatusMark::Kind::stopped,
                                q(hub_.lastSend->text), {}, ok);
    line->setObjectName("lastSend");
    // As wide as the cards above, so "ok" ends where they do.
    line->setMaximumWidth(800);
    return leading(line);
}

}  // namespace tavrel::app
