#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"
#include "Sources/HarrowdeskDiagnostics/Shell/PageSwitch.h"

#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::app {

class HubModel;
class ScanViewModel;
class UpdateCard;
class UpdateModel;
class UpdateStageOverlay;

// The update and plug-in hub models the root view shows; none: the
// application's own.
struct RootModels {
    UpdateModel* update = nullptr;
    HubModel* hub = nullptr;
};

// What the application is doing to a DAW, for the drive overlay.
struct DriveStatus {
    std::string label;
    bool showsPointer = true;
    bool operator==(const DriveStatus&) const = default;
};

// The sidebar in its least form: one entry per page group that offers a
// page now, the shown page's group marked; a click opens the group.
class Sidebar final : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(ScanViewModel& scanner, QWidget* parent = nullptr);
    static constexpr int width = 212;
    // "Prep", "Session", "Export", ..., "Library", "Settings".
    static std::string name(PageGroup group);
    std::vector<PageGroup> groups() const;
    // The entry's row, in the sidebar's coordinates.
    QRect entryRect(std::size_t index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    ScanViewModel& scanner_;
};

// The segmented switch between the pages of the shown page's group.
class PageSwitchView final : public QWidget {
    Q_OBJECT
public:
    PageSwitchView(ScanViewModel& scanner, std::vector<AppScreen> parts, QWidget* parent = nullptr);
    const std::vector<AppScreen>& parts() const { return parts_; }
    // The switch for the shown page: none when its group offers one page or
    // does not hold it.
    static std::optional<std::vector<AppScreen>> partsForShownPage(AppScreen screen);

private:
    std::vector<AppScreen> parts_;
};

// The content of the main window: the sidebar, a hairline and the page of
// the scan model's screen, on the window's background.
class RootView final : public QWidget {
    Q_OBJECT
public:
    explicit RootView(ScanViewModel& scanner, QWidget* parent = nullptr, RootModels models = {});

    // First match: the scan model busy gives "ORVI is working in Logic"
    // (the edition's assistant and the session's DAW) with the pointer.
    // Exports, printing and clean-ups join with their models.
    static std::optional<DriveStatus> driveStatus(const ScanViewModel& scanner);
    // The page's name as its placeholder shows it.
    static std::string pageName(AppScreen screen);

    Sidebar& sidebar() const { return *sidebar_; }
    QWidget* page() const { return page_; }
    PageSwitchView* pageSwitch() const { return pageSwitch_; }
    // Holds the tidy's confirmation sheet while the model asks for it.
    class ApplyConfirmationHost* confirmation() const { return confirmation_; }
    // Holds the empty-tracks sheet while the model has a plan.
    class EmptyTracksSheetHost* emptyTracks() const { return emptyTracks_; }
    AppScreen shownScreen() const { return shown_; }
    // The update card in the bottom-trailing corner, and the arrival stage
    // and curtain laid over everything.
    UpdateCard* updateCard() const { return updateCard_; }
    UpdateStageOverlay* updateStage() const { return updateStage_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void showScreen();
    QWidget* makePage(AppScreen screen);

    ScanViewModel& scanner_;
    Sidebar* sidebar_;
    QWidget* pageArea_;
    QWidget* page_ = nullptr;
    PageSwitchView* pageSwitch_ = nullptr;
    class ApplyConfirmationHost* confirmation_ = nullptr;
    class EmptyTracksSheetHost* emptyTracks_ = nullptr;
    AppScreen shown_;
    // The drive status handed to the overlay under the owner "app".
    std::optional<DriveStatus> driving_;
    void showDriving();
    bool appeared_ = false;
    // The update's layers and the settings page (RootViewUpdate.cpp).
    RootModels models_;
    UpdateCard* updateCard_ = nullptr;
    UpdateStageOverlay* updateStage_ = nullptr;
    UpdateModel& updateModel() const;
    HubModel& hubModel() const;
    void addUpdateLayers();
    void placeUpdateLayers();
    // Hands the open session's key and tempo to the plug-in hub as they change.
    void followSessionForHub();
    std::optional<std::pair<std::optional<std::string>, std::optional<double>>> hubSession_;
    QWidget* makeSettingsPage(QWidget* parent);
    // A page being built may change the model (it loads what it shows).
    bool buildingPage_ = false;
};

// The developer snapshot of the window: a PNG of it and, beside it, three
// "x=… y=… hit=… content=…" probe lines in a .txt file.
namespace WindowSnapshot {
// Whether it wrote the picture.
bool write(QWidget& window, const std::string& pngPath);
// "~" at the start is the home folder.
std::string expandTilde(const std::string& path);
}  // namespace WindowSnapshot

}  // namespace tavrel::app
