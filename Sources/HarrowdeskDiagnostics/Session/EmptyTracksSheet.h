#pragma once

#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"
#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "QVXCore/DAW/DAWKind.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanValues.h"

namespace tavrel::app {

class CheckBox;
class KitLabel;
class ScanViewModel;
class StyledButton;

// What the empty-tracks sheet says and counts, as plain functions.
namespace EmptyTracksText {
inline constexpr const char* title = "delete empty tracks";
inline constexpr int width = 560;
inline constexpr int height = 520;
inline constexpr const char* noneFound = "No empty tracks.";
inline constexpr const char* rowHelp = "Tick to delete this track.";
inline constexpr const char* busLabel = "may be a bus";
inline constexpr const char* busHelp = "Named like a bus, so left unticked. Tick it if it's really unused.";
// "Logic", "Live", "Pro Tools".
std::string dawName(DAWKind daw);
std::string summary(DAWKind daw);
// "<DAW>'s Undo puts deleted tracks back."
std::string footer(DAWKind daw);
// At least two digits: 07, 123.
std::string numberText(int track);
// The name, or "—" for an empty one.
std::string shownName(const std::string& name);
// "<chosen> of <total> will be deleted".
std::string countLine(std::size_t chosen, std::size_t total);
std::string headerHelp(bool allTicked);
std::string deleteTitle(std::size_t chosen);
std::string deleteHelp(DAWKind daw);
// The ticked candidates' numbers, in plan order; numbers of no candidate
// count nowhere.
std::vector<int> ticked(const EmptyPlan& plan, const std::set<int>& chosen);
// A blocked plan never deletes, whatever is ticked.
bool canDelete(const EmptyPlan& plan, const std::set<int>& chosen);
// The header box: all ticked unticks every candidate (others stay),
// otherwise every candidate is ticked.
std::set<int> headerTick(const EmptyPlan& plan, std::set<int> chosen);
}  // namespace EmptyTracksText

// One candidate: its box, number, name, and the bus note and detail at
// the right end.
class EmptyTrackRow final : public QWidget {
    Q_OBJECT
public:
    EmptyTrackRow(ScanViewModel& model, EmptyTracks::Candidate candidate, std::optional<std::string> detail,
                  QWidget* parent = nullptr);
    void refresh();
    int number() const { return candidate_.number; }
    CheckBox* box() const { return box_; }
    QString numberText() const;
    QString nameText() const;
    // "may be a bus" and the detail; empty when not shown.
    QString busText() const;
    QString detailText() const;

private:
    ScanViewModel& model_;
    EmptyTracks::Candidate candidate_;
    CheckBox* box_;
    KitLabel* number_;
    KitLabel* name_;
    KitLabel* bus_ = nullptr;
    KitLabel* detail_ = nullptr;
};

// The sheet over the page for one plan: the candidates to tick, or the
// blocker, or "No empty tracks.", then "cancel" and "delete n". It changes
// only the model's ticks; delete hands over to the model, which closes it.
class EmptyTracksSheet final : public QWidget {
    Q_OBJECT
public:
    EmptyTracksSheet(ScanViewModel& model, EmptyPlan plan, std::function<void()> dismiss, QWidget* parent = nullptr);
    void refresh();
    const EmptyPlan& plan() const { return plan_; }
    QString summaryText() const;
    // The blocker or "No empty tracks."; empty while candidates show.
    QString messageText() const;
    QString countText() const;
    QString footerText() const;
    CheckBox* headerBox() const { return header_; }
    QList<EmptyTrackRow*> rows() const;
    StyledButton* cancelButton() const { return cancel_; }
    StyledButton* deleteButton() const { return delete_; }

protected:
    void keyPressEvent(QKeyEvent*) override;

private:
    ScanViewModel& model_;
    EmptyPlan plan_;
    std::function<void()> dismiss_;
    class SheetFrame* frame_ = nullptr;
    KitLabel* message_ = nullptr;
    CheckBox* header_ = nullptr;
    KitLabel* count_ = nullptr;
    KitLabel* footer_ = nullptr;
    StyledButton* cancel_ = nullptr;
    StyledButton* delete_ = nullptr;
};

// Dims the window and holds the sheet in its middle while the model holds
// a plan; a new plan gets a new sheet, and dismissing clears the plan.
class EmptyTracksSheetHost final : public SheetHost {
    Q_OBJECT
public:
    EmptyTracksSheetHost(ScanViewModel& model, QWidget* parent);
    EmptyTracksSheet* sheet() const { return static_cast<EmptyTracksSheet*>(shown()); }
    void refresh();

private:
    ScanViewModel& model_;
};

}  // namespace tavrel::app
