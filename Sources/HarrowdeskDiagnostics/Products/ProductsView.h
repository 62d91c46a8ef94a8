#pragma once

#include "QVXCore/Update/Catalog.h"
#include "Sources/HarrowdeskDiagnostics/Products/HubModel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Update/ModelObservers.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace tavrel::app {

// Opens a web address in the desktop's browser; pages take it so tests can look.
using OpenAddress = std::function<void(const std::string& url)>;
OpenAddress desktopOpenAddress();

// A product's picture by slug: the installed resources' "Products", then
// the source tree's copy; read from disk each time.
std::optional<QImage> productPicture(const std::string& slug);

// A rounded panel: `fill`, corner `radius`, and a 1-point inside edge when `edge`.
class ProductPanel : public QWidget {
    Q_OBJECT
public:
    ProductPanel(ThemeColour fill, double radius, bool edge, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemeColour fill_;
    double radius_;
    bool edge_;
};

// The picture well of a catalogue row, 74 × 46.
class PictureWell final : public QWidget {
    Q_OBJECT
public:
    enum class Content { brandMark, picture, plain };
    PictureWell(const Update::CatalogProduct& product, QWidget* parent = nullptr);
    Content content() const { return content_; }
    QSize sizeHint() const override { return {74, 46}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Content content_ = Content::plain;
    QImage picture_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The maker's catalogue, one row a product; hidden while there is none.
class CatalogList final : public QWidget {
    Q_OBJECT
public:
    CatalogList(UpdateModel& update, HubModel& hub, OpenAddress open, QWidget* parent = nullptr);
    // Builds the rows again from the models.
    void rebuild();

private:
    UpdateModel& update_;
    HubModel& hub_;
    OpenAddress open_;
    QVBoxLayout* layout_;
};

// The products page: the catalogue, the hub line, the Dovetone and Snipwell
// cards and the last send. Redrawn whenever either model changes.
class ProductsView final : public QWidget {
    Q_OBJECT
public:
    enum class Look { panel, browser };
    ProductsView(HubModel& hub, UpdateModel& update, OpenAddress open = desktopOpenAddress(),
                 QWidget* parent = nullptr);
    Look look() const { return look_; }
    void setLook(Look look);
    // Builds the sections again.
    void rebuild();

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* hubLine();
    QWidget* card(const std::string& product);
    QWidget* lastSendLine();

    HubModel& hub_;
    UpdateModel& update_;
    OpenAddress open_;
    Look look_ = Look::panel;
    QVBoxLayout* layout_;
    CatalogList* catalog_ = nullptr;
    bool rebuildQueued_ = false;
    std::optional<ObserverToken> hubToken_, updateToken_;
};

}  // namespace tavrel::app
