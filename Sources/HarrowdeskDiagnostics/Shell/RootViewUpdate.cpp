// The root view's part of the self-update and the products: the update card
// in the bottom-trailing corner, the arrival stage and curtain over the whole
// content, and the settings page with the products and about panes.
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"

#include "Sources/HarrowdeskDiagnostics/Products/HubModel.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/SettingsPage.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateStage.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateViews.h"

#include <QEvent>

namespace tavrel::app {

namespace {

// Keeps the layers placed as the root view and the card change size.
class UpdateLayersPlacer final : public QObject {
public:
    UpdateLayersPlacer(std::function<void()> place, QObject* parent) : QObject(parent), place_(std::move(place)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place_();
        return false;
    }

private:
    std::function<void()> place_;
};

}  // namespace

UpdateModel& RootView::updateModel() const { return models_.update ? *models_.update : UpdateModel::shared(); }

HubModel& RootView::hubModel() const { return models_.hub ? *models_.hub : HubModel::instance(); }

void RootView::addUpdateLayers() {
    auto& update = updateModel();
    updateCard_ = new UpdateCard(update, driveStatus(scanner_).has_value(), this);
    updateStage_ = new UpdateStageOverlay(update, this);
    auto* placer = new UpdateLayersPlacer([this] { placeUpdateLayers(); }, this);
    installEventFilter(placer);
    updateCard_->installEventFilter(placer);
    // "restart now" waits while the application works in a DAW.
    connect(&scanner_, &ScanViewModel::changed, updateCard_, [this] {
        const bool busy = driveStatus(scanner_).has_value();
        updateModel().busy = busy;
        updateCard_->setBusy(busy);
    });
    placeUpdateLayers();
}

void RootView::placeUpdateLayers() {
    if (!updateCard_ || !updateStage_) return;
    const QSize card = updateCard_->size();
    updateCard_->move(width() - 20 - card.width(), height() - 20 - card.height());
    updateCard_->raise();
    updateStage_->setGeometry(rect());
    updateStage_->raise();
}

void RootView::followSessionForHub() {
    const auto hand = [this] {
        const auto& summary = scanner_.state().sessionSummary;
        std::pair<std::optional<std::string>, std::optional<double>> values;
        if (summary) values = {summary->key, summary->tempo};
        // Both values go each time, and only when one of them changed.
        if (hubSession_ == values) return;
        hubSession_ = values;
        hubModel().setSession(values.first, values.second);
    };
    connect(&scanner_, &ScanViewModel::changed, this, hand);
    hand();
}

QWidget* RootView::makeSettingsPage(QWidget* parent) { return new SettingsPage(updateModel(), hubModel(), parent); }

}  // namespace tavrel::app
