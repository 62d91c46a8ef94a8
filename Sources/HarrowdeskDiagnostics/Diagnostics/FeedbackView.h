#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QPlainTextEdit;

namespace tavrel::app {

class DiagnosticsViewModel;
class FeedbackModel;
class KitLabel;
class StyledButton;
class SwitchToggle;

// The feedback window's content: the title, the words, the two switches,
// the hint while there is no report, and the copy and save row with the last
// note. 520 points wide, as tall as its rows. Controls carry object names
// ("editor", "placeholder", "includeSystem", "includeReport", "reportHint",
// "actions", "copy", "save", "saved").
class FeedbackView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 520;

    struct SaveRequest {
        std::string proposedName;
    };
    using Pasteboard = std::function<void(const std::string&)>;
    using SavePanel = std::function<std::optional<std::filesystem::path>(const SaveRequest&)>;
    // Seams for tests; none puts back the desktop clipboard and the file dialog.
    static void setPasteboard(Pasteboard pasteboard);
    static void setSavePanel(SavePanel panel);

    FeedbackView(FeedbackModel& model, DiagnosticsViewModel& diagnostics, QWidget* parent = nullptr);
    ~FeedbackView() override;

    // The message with the diagnostics model's report, on the pasteboard.
    void copy();
    // Asks where, then writes the message there.
    void save();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    FeedbackModel& model_;
    DiagnosticsViewModel& diagnostics_;
    int modelToken_;
    int diagnosticsToken_;
    QPlainTextEdit* editor_;
    KitLabel* placeholder_;
    SwitchToggle* includeSystem_;
    SwitchToggle* includeReport_;
    KitLabel* hint_;
    QWidget* actions_;
    KitLabel* saved_;
};

// The single "Send Feedback" window (identifier "feedback"), sized to its
// content. Closing only hides it, so it comes back as it was.
class FeedbackWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* title = "Send Feedback";
    FeedbackWindow(FeedbackModel& model, DiagnosticsViewModel& diagnostics, QWidget* parent = nullptr);
    FeedbackView& view() const { return *view_; }
    // Shows it, or brings it to the front.
    void bringForward();

private:
    FeedbackView* view_;
};

}  // namespace tavrel::app
