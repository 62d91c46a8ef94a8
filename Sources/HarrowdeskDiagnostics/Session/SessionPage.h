#pragma once

#include <QWidget>
#include <functional>

#include "Sources/HarrowdeskDiagnostics/Session/SessionRules.h"
#include "Sources/HarrowdeskDiagnostics/Theme/PageToolbar.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace tavrel::app {

class CheckBox;
class EditableName;
class IconButton;
class KitLabel;
class OpenProjectsList;
class OpenProjectsWatcher;
class ProjectTitleMenu;
class ScanViewModel;
class Segmented;
class SessionPicture;
class SessionActions;
class SessionNotes;
class StyledButton;
class Tag;
class TidyPartBar;
class WrappedName;

// What the page hands each row beside the model.
struct RowContext {
    int position = 0;  // in the visible list
    bool showsKind = true;
    bool showsDestination = false;
    bool result = false;
    std::optional<std::pair<std::string, std::string>> written;
    const std::optional<SessionRules::Board>* board = nullptr;
};

// One track of the list: tick (or, after a tidy, whether its name was
// written), number, name with depth and colour, the new name editable in
// place, kind, destination and reason marks.
class TrackRowView final : public QWidget {
    Q_OBJECT
public:
    TrackRowView(ScanViewModel& model, int track, QWidget* parent = nullptr);
    void setContext(RowContext context);
    void refresh();
    int track() const { return track_; }
    const SessionRules::RowFacts& facts() const { return facts_; }
    const RowContext& context() const { return context_; }
    EditableName* nameField() const { return field_; }
    CheckBox* tick() const { return tick_; }
    // The marks shown in the two reason places.
    std::optional<SessionRules::Mark> firstMark() const;
    std::optional<SessionRules::Mark> secondMark() const;
    // The help sentence of what lies under a point of the row, if any.
    QString helpAt(QPoint point) const;
    static constexpr int height = 38;

    // Column geometry, from the left and right edges.
    struct Columns {
        int tick, preview, number, name, nameWidth, newName, newNameWidth, kind, destination, marks;
    };
    static Columns columnsFor(int width, bool showsKind, bool showsDestination, bool result);

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    const ReviewRow* row() const;
    Columns columns() const;
    QRect disclosureRect() const;
    QRect firstMarkRect() const;
    QRect secondMarkRect() const;

    ScanViewModel& model_;
    int track_;
    RowContext context_;
    SessionRules::RowFacts facts_;
    CheckBox* tick_;
    EditableName* field_;
    bool hover_ = false;
};

// The side panel that explains the selected track.
class TrackInspectorView final : public QWidget {
    Q_OBJECT
public:
    explicit TrackInspectorView(ScanViewModel& model, QWidget* parent = nullptr);
    void refresh();
    // The texts shown, top to bottom, for tests.
    QStringList lines() const { return lines_; }
    EditableName* nameField() const { return field_; }
    QList<StyledButton*> buttons() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ScanViewModel& model_;
    QVBoxLayout* column_;
    QWidget* empty_;
    QWidget* shown_;
    Tag* trackTag_;
    WrappedName* currentName_;
    EditableName* field_;
    StyledButton* include_;
    StyledButton* keep_;
    KitLabel* unchanged_;
    KitLabel* kindWord_;
    QHBoxLayout* confidence_;
    KitLabel* notCertain_;
    QVBoxLayout* why_;
    QWidget* heardRow_;
    KitLabel* heardWord_;
    KitLabel* heardPercent_;
    KitLabel* heardSentence_;
    QStringList lines_;
    std::optional<int> fieldTrack_;
};

// The word of what runs, in a capsule beside the page switch; absent when
// nothing runs.
class StatusCapsule final : public QWidget, public MaybeView {
    Q_OBJECT
public:
    explicit StatusCapsule(QWidget* parent = nullptr);
    // The assistant's pill wins over the status word.
    void set(std::optional<std::string> pill, std::optional<std::string> word);
    bool isAbsent() const override { return !pill_ && !word_; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<std::string> pill_;
    std::optional<std::string> word_;
};

// A message card: a symbol (a still dot while work runs) and a text.
class BannerView final : public QWidget {
    Q_OBJECT
public:
    explicit BannerView(QWidget* parent = nullptr);
    void set(const SessionRules::Banner& banner);
    KitLabel* text() const { return text_; }
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    bool working_ = false;
    KitLabel* text_;
};

// Three numbered steps, or the projects open in the DAWs.
class StartCard final : public QWidget {
    Q_OBJECT
public:
    StartCard(ScanViewModel& model, OpenProjectsWatcher& watcher, std::function<void()> allowAccessibility,
              QWidget* parent = nullptr);
    void refresh();
    OpenProjectsList* projectsList() const { return list_; }
    QWidget* tiles() const { return tiles_; }
    KitLabel* note() const { return note_; }

private:
    OpenProjectsWatcher& watcher_;
    OpenProjectsList* list_;
    QWidget* tiles_;
    KitLabel* note_;
};

// The session page: the top row (status capsule and toolbar), the project
// header, the part switch, the banner, the track list or the start card,
// and the inspector placed by the page's width.
class SessionPage final : public QWidget {
    Q_OBJECT
public:
    explicit SessionPage(ScanViewModel& model, QWidget* pageSwitch = nullptr, QWidget* parent = nullptr);
    ~SessionPage() override;
    void refresh();
    // Whether this process may use the accessibility interface; asked of the
    // platform at construction.
    void setAccessibilityOn(bool on);

    KitLabel* title() const { return title_; }
    ProjectTitleMenu* titleMenu() const { return titleMenu_; }
    // The title shown, plain or as the menu.
    QString titleText() const;
    KitLabel* details() const { return details_; }
    SessionPicture* picture() const { return picture_; }
    StatusCapsule* capsule() const { return capsule_; }
    IconButton* scanButton() const { return scanButton_; }
    IconButton* libraryButton() const { return libraryButton_; }
    IconButton* inspectorButton() const { return inspectorButton_; }
    Segmented* partSwitch() const { return partSwitch_; }
    QWidget* keyTempo() const { return keyTempo_; }
    QStringList keyTempoLines() const;
    BannerView* banner() const { return banner_; }
    StartCard* startCard() const { return startCard_; }
    QList<TrackRowView*> rows() const;
    TrackRowView* rowFor(int track) const;
    TrackInspectorView* inspector() const { return inspector_; }
    SessionRules::InspectorPlace inspectorPlace() const;
    QWidget* listColumn() const { return listColumn_; }
    KitLabel* question() const { return question_; }
    KitLabel* demoLine() const { return demoLine_; }
    SessionActions* actions() const { return actions_; }
    SessionNotes* notes() const { return notes_; }
    TidyPartBar* tidyBar() const { return tidyBar_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildRows();
    void place();
    void useWatcher(bool use);

    ScanViewModel& model_;
    bool accessibilityOn_;
    bool watching_ = false;
    QWidget* topRow_;
    StatusCapsule* capsule_;
    IconButton* scanButton_;
    IconButton* libraryButton_ = nullptr;
    IconButton* inspectorButton_;
    QWidget* body_;
    QWidget* listColumn_;
    SessionPicture* picture_;
    KitLabel* title_;
    ProjectTitleMenu* titleMenu_;
    KitLabel* details_;
    Segmented* partSwitch_;
    QWidget* keyTempo_;
    QVBoxLayout* keyTempoLines_;
    BannerView* banner_;
    QScrollArea* scroll_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    KitLabel* empty_;
    QWidget* questionBar_;
    KitLabel* question_;
    QWidget* demoBar_;
    KitLabel* demoLine_;
    StartCard* startCard_;
    TrackInspectorView* inspector_;
    QWidget* shadow_;
    QSpacerItem* switchGap_;
    QSpacerItem* bannerGap_;
    QSpacerItem* demoGap_;
    QSpacerItem* questionGap_;
    std::vector<int> shownTracks_;
    SessionActions* actions_;
    SessionNotes* notes_;
    TidyPartBar* tidyBar_;
    QSpacerItem* barGap_;
    std::optional<SessionRules::Board> board_;
};

}  // namespace tavrel::app
