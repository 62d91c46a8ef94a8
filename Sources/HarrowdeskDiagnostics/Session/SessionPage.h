#pragma once

#include "Sources/HarrowdeskDiagnostics/Session/SessionRules.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tavrel::app {

class CheckBox;
class EditableName;
class KitLabel;
class ScanViewModel;

// One track of the list: tick, number, name with depth and colour, the new
// name editable in place, kind and reason marks.
class TrackRowView final : public QWidget {
    Q_OBJECT
public:
    TrackRowView(ScanViewModel& model, int track, QWidget* parent = nullptr);
    void refresh();
    int track() const { return track_; }
    const SessionRules::RowFacts& facts() const { return facts_; }
    EditableName* nameField() const { return field_; }
    CheckBox* tick() const { return tick_; }
    static constexpr int height = 38;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    const ReviewRow* row() const;
    int nameColumnX() const;
    int newNameX() const;

    ScanViewModel& model_;
    int track_;
    SessionRules::RowFacts facts_;
    CheckBox* tick_;
    EditableName* field_;
};

// The side panel that explains the selected track.
class TrackInspectorView final : public QWidget {
    Q_OBJECT
public:
    explicit TrackInspectorView(ScanViewModel& model, QWidget* parent = nullptr);
    void refresh();
    // The texts shown, top to bottom, for tests.
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ScanViewModel& model_;
    QVBoxLayout* column_;
};

// The session page: header with title and details, the track list and the
// inspector placed by the page's width.
class SessionPage final : public QWidget {
    Q_OBJECT
public:
    explicit SessionPage(ScanViewModel& model, QWidget* parent = nullptr);
    void refresh();

    KitLabel* title() const { return title_; }
    KitLabel* details() const { return details_; }
    QList<TrackRowView*> rows() const;
    TrackInspectorView* inspector() const { return inspector_; }
    SessionRules::InspectorPlace inspectorPlace() const;
    QWidget* listColumn() const { return listColumn_; }
    KitLabel* question() const { return question_; }
    KitLabel* demoLine() const { return demoLine_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildRows();
    void place();

    ScanViewModel& model_;
    KitLabel* title_;
    KitLabel* details_;
    QWidget* listColumn_;
    QScrollArea* scroll_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    KitLabel* empty_;
    QWidget* questionBar_;
    KitLabel* question_;
    QWidget* demoBar_;
    KitLabel* demoLine_;
    TrackInspectorView* inspector_;
    std::vector<int> shownTracks_;
};

}  // namespace tavrel::app
