#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"

#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QVBoxLayout;

namespace tavrel::app {

class HubModel;
class UpdateModel;

// The panes of the settings page, in their order; the raw value is what
// "settingsPane" stores.
enum class SettingsPane { general, accounts, daws, products, diagnostics, about };

namespace SettingsPanes {
std::string_view rawValue(SettingsPane pane);
std::optional<SettingsPane> fromRawValue(std::string_view text);
std::string title(SettingsPane pane, Edition edition);
// Products is left out where the edition has no products page.
std::vector<SettingsPane> listed(Edition edition);
// The stored pane; general when none or when the text names no pane exactly.
SettingsPane stored();
void store(SettingsPane pane);
// The about card's closing line in the editions that have the rhyme finder.
inline constexpr const char* rhymesCredit =
    "Rhymes: the CMU Pronouncing Dictionary, \u00A9 Carnegie Mellon University, under its BSD licence.";
std::string privacyText(Edition edition);
}  // namespace SettingsPanes

// The settings page: a column of panes at its left and the chosen pane's
// title and sections to the right. The products pane holds the products
// page; the about pane names the product and holds the update line.
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    SettingsPage(UpdateModel& update, HubModel& hub, QWidget* parent = nullptr);
    SettingsPane pane() const { return pane_; }
    void choose(SettingsPane pane);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    QWidget* paneColumn();
    QWidget* content();

    UpdateModel& update_;
    HubModel& hub_;
    SettingsPane pane_;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace tavrel::app
