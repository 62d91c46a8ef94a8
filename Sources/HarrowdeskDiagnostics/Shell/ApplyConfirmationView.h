#pragma once

#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Organise/SessionBoard.h"

class QVBoxLayout;

namespace tavrel::app {

class EditableName;
class KitLabel;
class ScanViewModel;
class StyledButton;

// What the confirmation sheet says, as plain functions.
namespace ApplyConfirmation {
inline constexpr const char* title = "tidy this set";
inline constexpr int width = 700;
inline constexpr int height = 600;
// "No names change." or the check sentence, then the colour sentence.
std::string summary(int renames, int colours);
// The clashing names before " would be the name of more than one track.";
// none without a clash.
std::optional<std::string> clashLine(const std::vector<std::string>& names);
inline constexpr const char* clashDetail = "Same-named stems overwrite each other. Change one, or rename anyway.";
// "<DAW>'s Undo covers this."
std::string footer(DAWKind daw);
std::string tidyHelp(DAWKind daw);
// The track number with two digits at least.
std::string numberText(int track);
// The regions switch's title and subtitle; none for Pro Tools.
std::optional<std::pair<std::string, std::string>> regionsSwitch(DAWKind daw);
// "tidy" may be pressed.
bool canTidy(const SessionBoard& plan, bool canChangeSession);
// The numbers listed: every plan row that renames, ascending.
std::vector<int> shownNumbers(const SessionBoard& plan);
}  // namespace ApplyConfirmation

// One listed track: number, present name, arrow, the name to write
// (editable) and "skipped" when it would not change.
class ConfirmRow final : public QWidget {
    Q_OBJECT
public:
    ConfirmRow(ScanViewModel& model, int track, bool compact = false, QWidget* parent = nullptr);
    void refresh();
    int track() const { return track_; }
    QString numberText() const;
    QString currentName() const { return current_; }
    QString name() const { return name_; }
    bool changes() const { return changes_; }
    bool edited() const { return edited_; }
    EditableName* field() const { return field_; }
    bool showsSkipped() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    ScanViewModel& model_;
    int track_;
    bool compact_;
    QString current_;
    QString name_;
    bool changes_ = false;
    bool edited_ = false;
    EditableName* field_;
};

// The sheet over the page: the names a tidy is about to write, each
// correctable in place, then "cancel" or "tidy". `dismiss` closes it.
class ApplyConfirmationView final : public QWidget {
    Q_OBJECT
public:
    ApplyConfirmationView(ScanViewModel& model, std::function<void()> dismiss, QWidget* parent = nullptr);
    void refresh();
    const std::vector<int>& shown() const { return shown_; }
    QList<ConfirmRow*> rows() const;
    QString summaryText() const;
    // The clash line's text and detail; empty while no name clashes.
    QString clashText() const;
    QString clashDetailText() const;
    QString footerText() const;
    bool hasRegionsSwitch() const;
    StyledButton* cancelButton() const { return cancel_; }
    StyledButton* tidyButton() const { return tidy_; }

protected:
    void keyPressEvent(QKeyEvent*) override;

private:
    ScanViewModel& model_;
    std::function<void()> dismiss_;
    std::vector<int> shown_;
    class SheetFrame* frame_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QWidget* switchBlock_ = nullptr;
    QWidget* clashHolder_ = nullptr;
    QVBoxLayout* clashLayout_ = nullptr;
    QString clash_;
    KitLabel* footer_ = nullptr;
    StyledButton* cancel_ = nullptr;
    StyledButton* tidy_ = nullptr;
};

// Dims the window and holds the confirmation sheet in its middle while the
// model asks for it.
class ApplyConfirmationHost final : public SheetHost {
    Q_OBJECT
public:
    ApplyConfirmationHost(ScanViewModel& model, QWidget* parent);
    ApplyConfirmationView* sheet() const { return static_cast<ApplyConfirmationView*>(shown()); }
    void refresh();

private:
    ScanViewModel& model_;
};

}  // namespace tavrel::app
