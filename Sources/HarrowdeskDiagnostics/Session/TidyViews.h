#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "Sources/HarrowdeskDiagnostics/Session/TidyRules.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace tavrel::app {

class CheckBox;
class KindColourPicker;
class KitLabel;
class OpenProjectsWatcher;
class ScanViewModel;
class StyledButton;

// Shows the file selected in the desktop's file manager, else opens its folder.
bool revealInFileManager(const std::filesystem::path& file);

// One part of tidy: a capsule that switches the part on or off, with its
// count, and a chevron that opens the part's options.
class PlanChip final : public QWidget {
    Q_OBJECT
public:
    explicit PlanChip(TidyRules::Chip chip, bool open, QWidget* parent = nullptr);
    const TidyRules::Chip& chip() const { return chip_; }
    bool isOpen() const { return open_; }
    QRect toggleRect() const;
    QRect optionsRect() const;
    QString countText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggled();
    void optionsClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    TidyRules::Chip chip_;
    bool open_;
};

// A framed panel around one part's options.
class OptionsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPanel(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The bar above the track list: tick-all, a chip per part, "order" and the
// naming style; and under it the open part's options.
class TidyPartBar final : public QWidget {
    Q_OBJECT
public:
    explicit TidyPartBar(ScanViewModel& model, QWidget* parent = nullptr);
    void refresh();
    std::optional<TidyPart> options() const { return options_; }
    void setOptions(std::optional<TidyPart> part);
    CheckBox* tickAllBox() const { return tickAll_; }
    QList<PlanChip*> chips() const;
    PlanChip* chip(TidyPart part) const;
    StyledButton* orderButton() const { return order_; }
    class MenuLink* styleMenu() const { return style_; }
    MenuEntries styleEntries() const;
    QWidget* panel() const { return panel_; }
    TidyRules::Arrangement arrangement() const { return arrangement_; }
    // The texts shown in the open panel, top to bottom.
    QStringList panelTexts() const;
    QList<QLineEdit*> groupFields() const;
    KindColourPicker* colourPicker() const;
    // As narrow as the chips alone.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuildChips();
    void rebuildPanel();
    void arrange();
    QWidget* groupsPanel(const SessionBoard& plan);
    QWidget* printOptions();

    ScanViewModel& model_;
    std::optional<TidyPart> options_;
    ScanViewModel::Inclusion shownInclusion_ = ScanViewModel::Inclusion::none;
    CheckBox* tickAll_;
    QWidget* chipRow_;
    QHBoxLayout* chipLayout_;
    StyledButton* order_;
    KitLabel* caption_;
    class MenuLink* style_;
    QWidget* secondRow_;
    QWidget* panel_ = nullptr;
    QVBoxLayout* column_;
    QHBoxLayout* firstRow_;
    QHBoxLayout* secondLayout_;
    TidyRules::Arrangement arrangement_ = TidyRules::Arrangement::wide;
    bool placed_ = false;
    std::vector<TidyRules::Chip> shownChips_;
    std::string shownPanelKey_;
};

// The one-go tidy's result: its summary, details, the ways back as text
// buttons, a check action and dismiss.
class PrepResultLine final : public QWidget {
    Q_OBJECT
public:
    PrepResultLine(ScanViewModel& model, QWidget* parent = nullptr);
    QList<StyledButton*> buttons() const;
    QString summary() const;
};

// A finished operation's line: a title, detail lines and ways back.
class OperationResultLine final : public QWidget {
    Q_OBJECT
public:
    OperationResultLine(QString title, bool halted, QStringList details, QList<QWidget*> ways,
                        QWidget* parent = nullptr);
};

// The notes under the project header, each with its buttons.
class SessionNotes final : public QWidget {
    Q_OBJECT
public:
    SessionNotes(ScanViewModel& model, QWidget* parent = nullptr);
    void refresh(const TidyRules::NoteFacts& facts);
    const std::vector<TidyRules::Note>& shown() const { return shown_; }
    QStringList texts() const;
    // The buttons of one note, by title.
    QList<StyledButton*> buttonsOf(TidyRules::NoteId id) const;

private:
    QWidget* buttonsFor(const TidyRules::Note& note);
    ScanViewModel& model_;
    QVBoxLayout* column_;
    std::vector<TidyRules::Note> shown_;
    std::map<TidyRules::NoteId, QWidget*> lines_;
};

// The row beside the title: switch, close, missing plug-ins, more and the
// tidy button.
class SessionActions final : public QWidget {
    Q_OBJECT
public:
    SessionActions(ScanViewModel& model, OpenProjectsWatcher& watcher, QWidget* parent = nullptr);
    void refresh(bool accessibilityOn);
    StyledButton* switchButton() const { return switch_; }
    StyledButton* closeButton() const { return close_; }
    StyledButton* missingButton() const { return missing_; }
    class MenuButton* moreButton() const { return more_; }
    StyledButton* tidyButton() const { return tidy_; }
    MenuEntries switchEntries() const;
    MenuEntries moreEntries() const;
    void closeSession();

private:
    ScanViewModel& model_;
    OpenProjectsWatcher& watcher_;
    StyledButton* switch_;
    StyledButton* close_;
    StyledButton* missing_;
    class MenuButton* more_;
    StyledButton* tidy_;
};

}  // namespace tavrel::app
