#pragma once

#include "QVXCore/Monitor/StemFolder.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/StemRows.h"

#include <QAbstractButton>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace tavrel::app {

class BarIconButton;
class KitLabel;
class ListenPlayhead;
class PlayCircle;
class PlayerCardFrame;
class StemPreviewModel;
class StyledButton;
class TimeRuler;
class TransportClock;

// The player of a folder of stems: status lines, the player card with its
// transport bar, the stem rows under a ruler and playhead, and notes on the
// files that are not played.
class StemPreviewBody final : public QWidget {
    Q_OBJECT
public:
    StemPreviewBody(StemPreviewModel& preview, bool showFacts, QWidget* parent = nullptr);

    static constexpr double nameColumnWidth = 186;
    static constexpr double peakColumnWidth = 56;

    // "12 stems  ·  wav 24-bit  ·  48 kHz"; empty without stems.
    static QString formatFacts(const std::optional<StemFolderContents>& contents);
    // "2 blank stems left out: Kick, Snare."; none without blank stems.
    static std::optional<QString> blankNote(const StemFolderContents& contents);
    static std::optional<QString> folderMixNote(const StemFolderContents& contents);
    static double rowHeight(std::size_t stems);
    static StemRow::Values makeRow(const StemPreviewModel& preview, int lane, const PreviewStem::Stem& stem);
    // Play, back to the start and the space bar work.
    static bool canPlay(const StemPreviewModel& preview);

    PlayCircle& playCircle() const { return *play_; }
    QAbstractButton& backButton() const;
    QAbstractButton* clearButton() const { return clear_; }
    TransportClock& clock() const { return *clock_; }
    PlayerCardFrame& card() const { return *card_; }
    QString factsText() const;
    QString emptyText() const;
    std::vector<StemRow*> rows() const { return rows_; }
    QWidget* problemLine() const { return problemLine_; }
    QString notesText() const;
    // Brings every view in step with the model now.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRows();
    void placePlayhead();
    StemPreviewModel& preview_;
    bool showFacts_;
    QWidget* statusBox_;
    QWidget* problemLine_ = nullptr;
    std::optional<QString> shownProblem_;
    std::optional<QString> shownSlow_;
    PlayCircle* play_;
    BarIconButton* back_;
    TransportClock* clock_;
    KitLabel* facts_;
    QAbstractButton* clear_;
    PlayerCardFrame* card_;
    KitLabel* empty_;
    QWidget* section_;
    TimeRuler* ruler_;
    QWidget* rowsBox_;
    QWidget* scroll_;
    ListenPlayhead* playhead_;
    KitLabel* blank_;
    KitLabel* mixes_;
    std::vector<StemRow*> rows_;
    std::vector<std::string> rowPaths_;
};

// The stem preview window's content: title, summary, the body and a footer
// with the folder's name, "change…", "show in finder" and "done".
class StemPreviewPanel final : public QWidget {
    Q_OBJECT
public:
    struct FolderRequest {
        QString prompt;
        QString message;
        std::optional<std::filesystem::path> startingFolder;
    };
    // The shell's folder chooser; none when the user cancels.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(const FolderRequest&)>;
    static void setFolderChooser(FolderChooser chooser);

    explicit StemPreviewPanel(StemPreviewModel& preview, QWidget* parent = nullptr);
    void chooseFolder();
    StemPreviewBody& body() const { return *body_; }
    QString folderName() const;
    StyledButton& changeButton() const { return *change_; }
    StyledButton& finderButton() const { return *finder_; }
    StyledButton& doneButton() const { return *done_; }

signals:
    void dismissed();

private:
    void refresh();
    StemPreviewModel& preview_;
    StemPreviewBody* body_;
    QWidget* name_;
    StyledButton* change_;
    StyledButton* finder_;
    StyledButton* done_;
};

// The sheet for one folder: owns a fresh model while shown, loads the
// folder on first show and stops playback when it goes away.
class StemPreviewSheet final : public QWidget {
    Q_OBJECT
public:
    explicit StemPreviewSheet(std::filesystem::path folder, QWidget* parent = nullptr);
    ~StemPreviewSheet() override;
    StemPreviewModel& preview() const { return *preview_; }
    StemPreviewPanel& panel() const { return *panel_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    std::filesystem::path folder_;
    std::unique_ptr<StemPreviewModel> preview_;
    StemPreviewPanel* panel_;
};

}  // namespace tavrel::app
